/*
 * Builds a location-style dot as a small tree of layers and afterwards only changes those layers
 * in place. The halo hangs directly on the view's layer, while the cone, the white disc and the
 * coloured disc share a container, so the pop-in can scale these three together and leave the halo
 * to fade in by itself. The coloured disc carries its own endless pulse, independent of the
 * pop-in. Heading and map rotation are kept apart but reach the cone as one summed angle.
 */
#include "Classes/Annotations/OVPulsingAnnotationView.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Graphics/ImageContext.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Animation/AnimationGroup.h"
#include "Platform/UI/Animation/BasicAnimation.h"
#include "Platform/UI/Animation/KeyframeAnimation.h"
#include "Platform/UI/Animation/TimingFunction.h"
#include "Platform/UI/Animation/Transaction.h"
#include "controls/Categories/ViewSafeAreaInsets.h"

#include <limits>

namespace {

const graphics::Color kDefaultColor = graphics::Color::rgba(0, 0.478, 1, 1);

// One run takes 1.5 seconds up and, through autoreverse, 1.5 seconds back, so a full beat lasts 3
// seconds. Scale and opacity sit in one group to stay in step.
std::shared_ptr<ui::Animation> makePulse() {
    auto scale = ui::BasicAnimation::animationWithKeyPath("transform.scale.xy");
    scale->setFromValue(0.8);
    scale->setToValue(1.0);
    scale->setDuration(1.5);
    auto opacity = ui::BasicAnimation::animationWithKeyPath("opacity");
    opacity->setFromValue(0.8);
    opacity->setToValue(1.0);
    opacity->setDuration(1.5);
    auto pulse = std::make_shared<ui::AnimationGroup>();
    pulse->setAnimations({scale, opacity});
    pulse->setDuration(1.5);
    pulse->setRepeatCount(std::numeric_limits<double>::infinity());
    pulse->setAutoreverses(true);
    pulse->setRemovedOnCompletion(false);
    pulse->setFillMode(ui::FillMode::Both);
    pulse->setSpeed(1);
    pulse->setTimingFunction(ui::TimingFunction::functionWithName(ui::TimingFunctionName::Default));
    return pulse;
}

} // namespace

OVPulsingAnnotationView::OVPulsingAnnotationView(OVAnnotationPtr annotation, std::string reuseIdentifier)
    : OVAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    const double scale = graphics::Screen::main()->scale();
    setBounds({0, 0, 22, 22});
    // Has to match the colour given to the layers below, because setAnnotationColor returns early
    // when asked for the colour stored here.
    annotationColor_ = kDefaultColor;

    colorHaloLayer_ = std::make_shared<ui::Layer>();
    // Zero size keeps the halo invisible until setHaloWidth gives it one. It is added before the
    // container, so it lies behind everything else.
    colorHaloLayer_->setBounds({0, 0, 0, 0});
    colorHaloLayer_->setPosition({11, 11});
    colorHaloLayer_->setContentsScale(scale);
    colorHaloLayer_->setBackgroundColor(kDefaultColor);
    colorHaloLayer_->setCornerRadius(0);
    colorHaloLayer_->setOpacity(0.2);
    layer()->addSublayer(colorHaloLayer_);

    containerLayer_ = std::make_shared<ui::Layer>();
    // Scaling works about the anchor point, so the centre makes the pop-in grow from the middle of
    // the dot.
    containerLayer_->setAnchorPoint({0.5, 0.5});
    containerLayer_->setFrame(layer()->bounds());
    layer()->addSublayer(containerLayer_);

    headingLayer_ = std::make_shared<OVHeadingLayer>();
    // The negative inset enlarges the 22-point square by 30 on each side, to 82, giving the cone
    // room outside the disc. Being the container's first sublayer, it is covered by the discs
    // where they overlap.
    headingLayer_->setBounds(bounds().insetBy(-30, -30));
    headingLayer_->setPosition({11, 11});
    headingLayer_->setColor(kDefaultColor);
    containerLayer_->addSublayer(headingLayer_);

    whiteDotLayer_ = std::make_shared<ui::Layer>();
    whiteDotLayer_->setBounds(safeBounds(*this));
    whiteDotLayer_->setContents(
        circleImageWithColor(graphics::Color::white(), static_cast<float>(bounds().size.height)));
    whiteDotLayer_->setPosition({11, 11});
    // Centred contents are not stretched to the bounds, so the contents scale must match the scale
    // the image was rendered at for the disc to show at 22 points.
    whiteDotLayer_->setContentsGravity(ui::ContentsGravity::Center);
    whiteDotLayer_->setContentsScale(scale);
    whiteDotLayer_->setShadowColor(graphics::Color::black());
    whiteDotLayer_->setShadowOffset({0, 2});
    whiteDotLayer_->setShadowRadius(3);
    whiteDotLayer_->setShadowOpacity(0.3);
    // Caches the disc and its soft shadow as a bitmap. Without the screen's scale on the next line
    // that bitmap would look blurred on a high-density display.
    whiteDotLayer_->setShouldRasterize(true);
    whiteDotLayer_->setRasterizationScale(scale);
    containerLayer_->addSublayer(whiteDotLayer_);

    // 22 - 6 = 16 leaves a white ring 3 points wide. At the pulse's smallest scale of 0.8 the disc
    // is 12.8 points across and the ring widens to 4.6.
    const double diameter = bounds().size.width - 6;
    colorDotLayer_ = std::make_shared<ui::Layer>();
    colorDotLayer_->setBounds({0, 0, diameter, diameter});
    colorDotLayer_->setBackgroundColor(kDefaultColor);
    colorDotLayer_->setCornerRadius(diameter / 2);
    colorDotLayer_->setPosition({11, 11});

    // The pulse is attached in a later turn of the main queue (animations
    // are main-thread objects here, so it is built there too); the block
    // keeps the dot alive until then.
    ui::LayerPtr dot = colorDotLayer_;
    foundation::DispatchQueue::main()->async([dot] { dot->addAnimation(makePulse(), "pulse"); });
    containerLayer_->addSublayer(colorDotLayer_);
}

// An empty colour is handed to the three layers as it is; it does not bring back the default.
void OVPulsingAnnotationView::setAnnotationColor(std::optional<graphics::Color> color) {
    if (color == annotationColor_) return;
    annotationColor_ = color;
    headingLayer_->setColor(color);
    colorDotLayer_->setBackgroundColor(color);
    colorHaloLayer_->setBackgroundColor(color);
}

void OVPulsingAnnotationView::setHaloWidth(double width) {
    // Runs before the comparison, so going from 10 to 20 counts as no change: both mean 0. A width
    // of exactly 40 is kept.
    if (width < 40) width = 0;
    if (width == haloWidth()) return;
    // Size and corner radius change in the same one-second transaction, with the radius at half
    // the width, so the halo stays round while it grows or shrinks.
    ui::Transaction::begin();
    ui::Transaction::setAnimationDuration(1.0);
    colorHaloLayer_->setBounds({0, 0, width, width});
    colorHaloLayer_->setCornerRadius(width / 2);
    ui::Transaction::commit();
}

void OVPulsingAnnotationView::setHeading(double heading) {
    if (heading == heading_) return;
    heading_ = heading;
    // The cone gets the sum, so setHeading and setRotationAngle each resend it with the other's
    // last value: a heading of 90 with a rotation of -30 gives 60.
    headingLayer_->setAngle(heading_ + rotationAngle_);
}

void OVPulsingAnnotationView::setRotationAngle(double angle) {
    if (angle == rotationAngle_) return;
    rotationAngle_ = angle;
    headingLayer_->setAngle(heading_ + rotationAngle_);
}

void OVPulsingAnnotationView::setHeadingAccuracy(double accuracy) {
    if (accuracy == headingAccuracy_) return;
    headingAccuracy_ = accuracy;
    headingLayer_->setAccuracy(accuracy);
}

void OVPulsingAnnotationView::willMoveToSuperview(const ui::ViewPtr& newSuperview) {
    OVAnnotationView::willMoveToSuperview(newSuperview);
    // A null superview means the view is being removed. That does not use up the pop-in, which
    // stays due for the next insertion.
    if (!newSuperview || !shouldPopIn_) return;
    auto popIn = std::make_shared<ui::KeyframeAnimation>("transform.scale");
    // The six values span five steps of 0.1 seconds: overshoot to 1.25, then ever smaller swings.
    // Ending at 1.0, the container's own scale, avoids a jump when the animation is removed.
    popIn->setValues({0.05, 1.25, 0.8, 1.1, 0.9, 1.0});
    popIn->setDuration(0.5);
    const auto easeInOut = ui::TimingFunction::functionWithName(ui::TimingFunctionName::EaseInEaseOut);
    popIn->setTimingFunctions(std::vector<ui::TimingFunction>(6, easeInOut));
    containerLayer_->addAnimation(popIn, "popIn");
    auto fadeIn = ui::BasicAnimation::animationWithKeyPath("opacity");
    fadeIn->setFromValue(0.0);
    // Equals the halo's lasting opacity set in the constructor; the two must change together, or
    // the halo would jump when the fade ends.
    fadeIn->setToValue(0.2);
    fadeIn->setDuration(0.5);
    colorHaloLayer_->addAnimation(fadeIn, "fadeIn");
    // Later insertions appear without animation until setShouldPopIn(true) arms it again.
    shouldPopIn_ = false;
}

// The circle fills its square image edge to edge, so the height is also the diameter.
graphics::ImagePtr OVPulsingAnnotationView::circleImageWithColor(const graphics::Color& color, float height) {
    const double size = height;
    return graphics::ImageContext::render({size, size}, [&](graphics::Context& context) {
        context.setFillColor(color);
        context.fillEllipse({0, 0, size, size});
    });
}
