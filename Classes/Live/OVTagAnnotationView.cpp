/*
 * Shows a tag on the map as a pin or, once loaded, as its round picture. create() builds the view
 * in steps, because linking subviews and the delegate needs a view already owned by a shared
 * pointer. From then on the picture view's state drives the look: applyAnnotation gives it the
 * tag's URL, a finished load requests a layout, and layoutSubviews chooses the size and which of
 * the two images is visible.
 */
#include "Classes/Live/OVTagAnnotationView.h"

#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Foundation/ClassName.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Graphics/Screen.h"
#include "controls/Categories/ViewSafeAreaInsets.h"

#include <typeinfo>

namespace {

const graphics::Color kBadgeFill{159 / 255.0, 213 / 255.0, 200 / 255.0, 1};
constexpr double kBadgeSide = 11;
constexpr double kBadgeInset = 8;

// A null annotation also fails the cast and is reported as "nil"; the test on the pointer keeps
// typeid from being applied to a null one.
void checkIsTag(const OVAnnotationPtr& annotation) {
    if (dynamic_cast<const OVTag*>(annotation.get())) return;
    const OVAnnotation* given = annotation.get();
    const std::string kind = given ? foundation::bareClassName(typeid(*given)) : "nil";
    throw foundation::Exception(foundation::InternalInconsistencyException,
                                "OVTagAnnotationView was given an annotation of class " + kind + " - should be OVTag.");
}

} // namespace

std::shared_ptr<OVTagAnnotationView> OVTagAnnotationView::create(OVAnnotationPtr annotation,
                                                                 std::string reuseIdentifier) {
    // The constructor is protected, so make_shared cannot reach it. The annotation is copied, not
    // moved, because applyAnnotation needs it again below.
    auto view = std::shared_ptr<OVTagAnnotationView>(new OVTagAnnotationView(annotation, std::move(reuseIdentifier)));
    view->addSubviews();
    // Set before applyAnnotation hands over the URL, so that the delegate is in place when loading
    // starts.
    view->imageView_->setDelegate(view->weakSelf<OVTagAnnotationView>());
    view->applyAnnotation(annotation);
    // Must follow addSubviews, since setSelected reads imageView_.
    view->setSelected(false, false);
    return view;
}

OVTagAnnotationView::OVTagAnnotationView(OVAnnotationPtr annotation, std::string reuseIdentifier)
    : OVAnnotationView(annotation, std::move(reuseIdentifier)) {
    checkIsTag(annotation);
}

void OVTagAnnotationView::addSubviews() {
    container_ = std::make_shared<ui::View>(bounds());
    addSubview(container_);

    iconView_ = std::make_shared<ui::ImageView>(OVResources::imageNamed("IconAssetPin"));
    container_->addSubview(iconView_);

    imageView_ = std::make_shared<OVURLImageView>();
    imageView_->setFrame(pictureFrame());
    // Dividing by the screen scale makes the rim 4 pixels wide on every screen: 2 points at scale
    // 2.
    imageView_->layer()->setBorderWidth(4 / graphics::Screen::main()->scale());
    imageView_->setHidden(true);
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    imageView_->setDisableAutoSizeAdjustment(true);
    // Half of the 60-point side, 30, turns the square into a circle; clipping cuts the picture to
    // it.
    imageView_->layer()->setCornerRadius(kPictureSide / 2);
    imageView_->layer()->setBorderColor(graphics::Color::white());
    container_->addSubview(imageView_);

    badgeLayer_ = std::make_shared<ui::ShapeLayer>();
    // Provisional: layoutSubviews sets the final bounds, position and path.
    badgeLayer_->setBounds(safeBounds(*this));
    badgeLayer_->setLineWidth(1);
    badgeLayer_->setStrokeColor(graphics::Color::white());
    badgeLayer_->setFillColor(kBadgeFill);
    badgeLayer_->setShadowOpacity(0.3);
    badgeLayer_->setShadowOffset({0, 2});
    container_->layer()->addSublayer(badgeLayer_);
}

void OVTagAnnotationView::setAnnotation(OVAnnotationPtr annotation) {
    // The base class goes first because applyAnnotation reads the tag back through
    // annotationAsTag().
    OVAnnotationView::setAnnotation(annotation);
    applyAnnotation(annotation);
    setNeedsDisplay();
}

void OVTagAnnotationView::applyAnnotation(const OVAnnotationPtr& annotation) {
    checkIsTag(annotation);
    imageView_->setImageURL(annotationAsTag()->imageURL());
    // A reused view must not carry over the badge of its former annotation; whoever wants the
    // badge shows it again after this call.
    badgeLayer_->setHidden(true);
}

OVTagPtr OVTagAnnotationView::annotationAsTag() const { return std::dynamic_pointer_cast<OVTag>(annotation()); }

void OVTagAnnotationView::setSelected(bool selected, bool animated) {
    OVAnnotationView::setSelected(selected, animated);
    // Only the container bounces, so the view's own frame is left to the map. A marker still
    // showing the pin stays still.
    if (imageView_->image()) bounceView(*container_, selected, animated);
}

// The hidden picture view waits at the picture's size, not the pin's: its
// picture is decoded for the size it has when the data arrives.
graphics::Rect OVTagAnnotationView::pictureFrame() { return {0, 0, kPictureSide, kPictureSide}; }

double OVTagAnnotationView::side() const { return imageView_->image() ? kPictureSide : kPinSide; }

void OVTagAnnotationView::layoutSubviews() {
    const double s = side();
    // Set before safeBounds is read, so that the subviews are laid out in the new size.
    setBounds({0, 0, s, s});
    const graphics::Rect inside = safeBounds(*this);
    container_->setFrame(inside);
    iconView_->setFrame(inside);

    const bool showsPicture = imageView_->imageURL() && imageView_->image();
    // While hidden, the picture view returns to the 60-point square instead of shrinking to the
    // 36-point pin.
    imageView_->setFrame(showsPicture ? inside : pictureFrame());
    iconView_->setHidden(showsPicture);
    imageView_->setHidden(!showsPicture);

    // With a picture this is (52, 8), with the pin (28, 8), so the badge keeps its distance from
    // the top right corner.
    badgeLayer_->setPosition({s - kBadgeInset, kBadgeInset});
    badgeLayer_->setBounds({0, 0, kBadgeSide, kBadgeSide});
    badgeLayer_->setPath(graphics::Path::withEllipseInRect({0, 0, kBadgeSide, kBadgeSide}));
}

// Ignores the proposed size and uses the same side() as layoutSubviews, so both agree.
graphics::Size OVTagAnnotationView::sizeThatFits(graphics::Size) const { return {side(), side()}; }

void OVTagAnnotationView::URLImageViewDidLoadImage(OVURLImageView&) {
    // Held weakly because the marker may be released before the queued block runs; the block then
    // does nothing.
    std::weak_ptr<OVTagAnnotationView> weakSelf = this->weakSelf<OVTagAnnotationView>();
    foundation::DispatchQueue::main()->async([weakSelf] {
        if (const auto self = weakSelf.lock()) self->setNeedsLayout();
    });
}
