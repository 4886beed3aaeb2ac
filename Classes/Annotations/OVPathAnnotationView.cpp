/*
 * Stacks a white disc, a coloured dot and a check mark in a container layer, and switches their
 * look when the point is walked. The container takes the scaling, which leaves the view's own
 * transform to mapOffsetFromScreenOffset. setDragState settles the drag state that setCenter reads
 * to decide whether to lift the marker.
 */
#include "Classes/Annotations/OVPathAnnotationView.h"

#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Graphics/ImageContext.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Layers/Transform3D.h"
#include "controls/Categories/ImageTinting.h"
#include "controls/Categories/ViewSafeAreaInsets.h"

namespace {

const graphics::Color kUnwalkedColor = graphics::Color::rgba(251 / 255.0, 51 / 255.0, 7 / 255.0, 1);
const graphics::Color kWalkedColor = graphics::Color::rgba(44 / 255.0, 108 / 255.0, 179 / 255.0, 1);

} // namespace

OVPathAnnotationView::OVPathAnnotationView(OVAnnotationPtr annotation, std::string reuseIdentifier)
    : OVAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    const double scale = graphics::Screen::main()->scale();
    setBounds({0, 0, 22, 22});
    setDraggable(true);
    const double w = bounds().size.width;
    const graphics::Point middle{bounds().midX(), bounds().midY()};

    containerLayer_ = std::make_shared<ui::Layer>();
    containerLayer_->setAnchorPoint({0.5, 0.5});
    containerLayer_->setFrame(layer()->bounds());
    layer()->addSublayer(containerLayer_);

    whiteDotLayer_ = std::make_shared<ui::Layer>();
    whiteDotLayer_->setBounds(safeBounds(*this));
    whiteDotLayer_->setContents(
        circleImageWithColor(graphics::Color::white(), static_cast<float>(bounds().size.height)));
    whiteDotLayer_->setPosition(middle);
    // Centre gravity keeps the disc image at its own size when the layer's bounds differ from it.
    whiteDotLayer_->setContentsGravity(ui::ContentsGravity::Center);
    whiteDotLayer_->setContentsScale(scale);
    whiteDotLayer_->setRasterizationScale(scale);
    whiteDotLayer_->setShouldRasterize(true);
    whiteDotLayer_->setShadowColor(graphics::Color::black());
    whiteDotLayer_->setShadowOffset({0, 2});
    whiteDotLayer_->setShadowRadius(3);
    whiteDotLayer_->setShadowOpacity(0.3);

    colorDotLayer_ = std::make_shared<ui::Layer>();
    // In a view 22 wide the dot is 16 wide with a radius of 8, which makes it a circle and leaves
    // a white ring of 3 points.
    colorDotLayer_->setBounds({0, 0, w - 6, w - 6});
    colorDotLayer_->setCornerRadius((w - 6) / 2);
    colorDotLayer_->setBackgroundColor(kUnwalkedColor);
    colorDotLayer_->setPosition(middle);

    checkmarkLayer_ = std::make_shared<ui::Layer>();
    // Without the image the layer stays empty; it is still created, because setWalked uses it
    // unconditionally.
    if (graphics::ImagePtr checkmark = OVResources::imageNamed("IconCheckmark")) {
        checkmarkLayer_->setContents(tintWithColor(*checkmark, graphics::Color::white()));
    }
    checkmarkLayer_->setBounds({0, 0, w - 14, w - 14});
    checkmarkLayer_->setPosition(middle);
    checkmarkLayer_->setHidden(true);

    containerLayer_->addSublayer(whiteDotLayer_);
    containerLayer_->addSublayer(colorDotLayer_);
    containerLayer_->addSublayer(checkmarkLayer_);
}

void OVPathAnnotationView::setWalked(bool walked) {
    // The constructor sets up the unwalked look itself, matching walked_ = false, so this early
    // return holds from the start.
    if (walked == walked_) return;
    walked_ = walked;
    colorDotLayer_->setBackgroundColor(walked ? kWalkedColor : kUnwalkedColor);
    setDraggable(!walked);
    // The stack grows from 22 to 33 points, while the view's bounds stay at 22.
    containerLayer_->setTransform(walked ? ui::Transform3D::makeScale(1.5, 1.5, 1) : ui::Transform3D());
    checkmarkLayer_->setHidden(!walked);
}

void OVPathAnnotationView::setDragState(OVAnnotationViewDragState state, bool animated) {
    OVAnnotationView::setDragState(state, animated);
    if (state == OVAnnotationViewDragStateStarting) {
        // The base class sees Starting and then Dragging at once, without animation; from here on
        // setCenter lifts the marker.
        OVAnnotationView::setDragState(OVAnnotationViewDragStateDragging, false);
    } else if (state == OVAnnotationViewDragStateCanceling || state == OVAnnotationViewDragStateEnding) {
        // Back at None the lift ends, so a later setCenter uses the centre as given.
        OVAnnotationView::setDragState(OVAnnotationViewDragStateNone, false);
    }
}

graphics::Size OVPathAnnotationView::mapOffsetFromScreenOffset(graphics::Point offset) const {
    const graphics::Point mapped = transform().apply(offset);
    return {mapped.x, mapped.y};
}

void OVPathAnnotationView::setCenter(graphics::Point center) {
    // With an identity transform a centre of (100, 200) becomes (100, 150) during a drag; in a
    // view scaled by 2 the lift is 100.
    if (dragState() == OVAnnotationViewDragStateDragging) center.y -= mapOffsetFromScreenOffset({0, 50}).height;
    OVAnnotationView::setCenter(center);
}

graphics::ImagePtr OVPathAnnotationView::circleImageWithColor(const graphics::Color& color, float height) {
    const double size = height;
    return graphics::ImageContext::render({size, size}, [&](graphics::Context& context) {
        context.setFillColor(color);
        context.fillEllipse({0, 0, size, size});
    });
}
