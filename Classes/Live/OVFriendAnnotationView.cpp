/*
 * Builds the round badge that marks a friend on the map and fills it from an OVFriend. create()
 * runs the steps in order: the constructor checks the annotation's kind, buildSubviews() makes the
 * disc, label and picture inside one container, applyAnnotation() fills them and setSelected()
 * sizes the container. A reused view gets its next friend through setAnnotation(), which refills
 * the same subviews. Name and picture are read only at those moments; the code here does not watch
 * the friend for changes.
 */
#include "Classes/Live/OVFriendAnnotationView.h"

#include "Classes/Live/OVFriend.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Screen.h"
#include "controls/Categories/ViewSafeAreaInsets.h"

#include <typeinfo>

namespace {

constexpr double kLineWidth = 3;
constexpr double kShadowOpacity = 0.3;
constexpr double kFontSize = 26;
constexpr double kPictureBorderGrey = 0.7;

graphics::Font monogramFont() {
    if (auto font = graphics::Font::fontWithName("HelveticaNeue-Light", kFontSize)) return *font;
    return graphics::Font::systemFont(kFontSize, graphics::FontWeight::Light);
}

} // namespace

OVFriendAnnotationView::OVFriendAnnotationView(OVAnnotationPtr annotation, std::string reuseIdentifier)
    : OVAnnotationView(annotation, std::move(reuseIdentifier)) {
    applyAnnotation(annotation); // the kind only: the badge is not built yet
    setBounds({0, 0, Size, Size});
}

std::shared_ptr<OVFriendAnnotationView> OVFriendAnnotationView::create(OVAnnotationPtr annotation,
                                                                       std::string reuseIdentifier) {
    // Plain new, because std::make_shared cannot reach the private constructor.
    std::shared_ptr<OVFriendAnnotationView> view(new OVFriendAnnotationView(annotation, std::move(reuseIdentifier)));
    view->buildSubviews();
    // The constructor's call returned before filling anything, as there was no label yet; this one
    // shows the friend.
    view->applyAnnotation(annotation);
    view->setSelected(false, false);
    return view;
}

void OVFriendAnnotationView::buildSubviews() {
    const graphics::Rect frame = bounds();
    container_ = std::make_shared<ui::View>(frame);
    addSubview(container_);

    const graphics::Rect dotBounds = safeBounds(*this);
    dotLayer_ = std::make_shared<ui::ShapeLayer>();
    dotLayer_->setBounds(dotBounds);
    dotLayer_->setPosition({Size / 2, Size / 2});
    dotLayer_->setPath(graphics::Path::withEllipseInRect(dotBounds));
    dotLayer_->setLineWidth(kLineWidth);
    dotLayer_->setStrokeColor(graphics::Color::white());
    dotLayer_->setFillColor(color_);
    dotLayer_->setShadowOpacity(kShadowOpacity);
    dotLayer_->setShadowOffset({0, 2});
    // The order of adding is the stacking order: disc, then monogram, then picture, so a shown
    // picture covers the monogram.
    container_->layer()->addSublayer(dotLayer_);

    label_ = std::make_shared<ui::Label>(frame);
    label_->setFont(monogramFont());
    label_->setTextAlignment(graphics::TextAlignment::Center);
    label_->setTextColor(graphics::Color::white());
    container_->addSubview(label_);

    profileImageView_ = std::make_shared<OVURLImageView>();
    profileImageView_->setFrame(frame);
    profileImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    profileImageView_->setClipsToBounds(true);
    profileImageView_->setDisableAutoSizeAdjustment(true);
    // Two device pixels whatever the screen: 1 point at scale 2, about 0.67 at scale 3.
    profileImageView_->layer()->setBorderWidth(2 / graphics::Screen::main()->scale());
    profileImageView_->layer()->setBorderColor(graphics::Color::white(kPictureBorderGrey));
    // Half of 56 is 28, which makes the square view a circle; clipping, set above, cuts the
    // picture to it.
    profileImageView_->layer()->setCornerRadius(Size / 2);
    container_->addSubview(profileImageView_);
}

void OVFriendAnnotationView::setAnnotation(OVAnnotationPtr annotation) {
    OVAnnotationView::setAnnotation(annotation);
    applyAnnotation(annotation);
    setNeedsDisplay();
}

void OVFriendAnnotationView::applyAnnotation(const OVAnnotationPtr& annotation) {
    // The cast also fails for a null annotation, so a view cannot be emptied with nullptr: that
    // throws too, naming the class "nil".
    const auto person = std::dynamic_pointer_cast<OVFriend>(annotation);
    if (!person) {
        const OVAnnotation* given = annotation.get();
        const std::string kind = given ? typeid(*given).name() : "nil";
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "OVFriendAnnotationView was given an annotation of class " + kind +
                                        " - should be OVFriend.");
    }
    if (!label_) return; // before the badge is built
    // Text and picture are set even when the friend has none, so a reused view keeps nothing of
    // the previous friend.
    label_->setText(person->monogram());
    profileImageView_->setImageURL(person->imageURL());
    profileImageView_->setHidden(!person->imageURL());
}

void OVFriendAnnotationView::setSelected(bool selected, bool animated) {
    OVAnnotationView::setSelected(selected, animated);
    // The container is bounced, not the view itself, and it is null until buildSubviews() has run.
    if (container_) bounceView(*container_, selected, animated);
}

graphics::Size OVFriendAnnotationView::sizeThatFits(graphics::Size) const { return {Size, Size}; }

void OVFriendAnnotationView::setColor(const graphics::Color& color) {
    if (color == color_) return;
    color_ = color;
    dotLayer_->setFillColor(color_);
}
