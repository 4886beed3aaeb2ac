/*
 * Draws an on/off control from a track layer and a thumb layer, and flips it when a tracked touch
 * lifts inside. The setters store their value and then call applyState, which works out the
 * track's colours and the thumb's place afresh from the stored fields, so the order of setter
 * calls does not matter. Only the touch path sends an action.
 */
#include "Platform/UI/Controls/Switch.h"

#include "Platform/UI/Animation/Transaction.h"

namespace ui {

namespace {

// The platform's default on colour.
constexpr graphics::Color kDefaultOnTint = graphics::Color::rgba(76.0 / 255, 217.0 / 255, 100.0 / 255);
// Off, the track is a light grey fill with a darker edge, so that it shows on
// white and on the grey of grouped forms alike.
constexpr graphics::Color kOffTrackColor = graphics::Color::white(0.9);
constexpr graphics::Color kOffBorderColor = graphics::Color::white(0.75);
constexpr double kOffBorderWidth = 1;

// Keeps the origin and drops the size: a 100 × 100 frame at (10, 20) becomes 51 × 31 at (10, 20).
graphics::Rect fixedFrame(const graphics::Rect& frame) { return {frame.origin, {Switch::Width, Switch::Height}}; }

} // namespace

Switch::Switch() : Switch(graphics::Rect{}) {}

Switch::Switch(const graphics::Rect& frame) : Control(fixedFrame(frame)) { build(); }

void Switch::build() {
    track_->setName("track");
    Transaction::begin();
    Transaction::setDisableActions(true);
    track_->setFrame({0, 0, Width, Height});
    track_->setCornerRadius(Height / 2);
    Transaction::commit();
    layer()->addSublayer(track_);
    layer()->addSublayer(thumb_);
    applyState(false);
}

void Switch::setOn(bool on, bool animated) {
    // A repeated value leaves the layers untouched.
    if (on == on_) return;
    on_ = on;
    applyState(animated);
}

void Switch::setOnTintColor(std::optional<graphics::Color> color) {
    onTintColor_ = color;
    applyState(false);
}

void Switch::setThumbTintColor(std::optional<graphics::Color> color) {
    thumbTintColor_ = color;
    applyState(false);
}

graphics::Rect Switch::thumbFrameForState(bool on) {
    // On, x is 51 - 2 - 27 = 22; off, it is 2. The y is (31 - 27) / 2 = 2 for both.
    const double x = on ? Width - ThumbInset - ThumbDiameter : ThumbInset;
    return {x, (Height - ThumbDiameter) / 2, ThumbDiameter, ThumbDiameter};
}

graphics::Size Switch::sizeThatFits(graphics::Size) const { return {Width, Height}; }

graphics::Size Switch::intrinsicContentSize() const { return {Width, Height}; }

void Switch::endTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>& event) {
    Control::endTrackingWithTouch(touch, event);
    if (!isTouchInside()) return;
    // The state flips before the action goes out, so a handler that reads isOn() gets the new
    // value.
    setOn(!on_, true);
    sendActionsForControlEvents(ControlEventValueChanged);
}

void Switch::applyState(bool animated) {
    const graphics::Color onColor = onTintColor_.value_or(kDefaultOnTint);
    Transaction::begin();
    if (animated) {
        Transaction::setAnimationDuration(AnimationDuration);
    } else {
        Transaction::setDisableActions(true);
    }
    track_->setBackgroundColor(on_ ? onColor : kOffTrackColor);
    track_->setBorderColor(on_ ? onColor : kOffBorderColor);
    track_->setBorderWidth(on_ ? 0 : kOffBorderWidth);
    thumb_->setBackgroundColor(thumbTintColor_.value_or(graphics::Color::white()));
    // The centre is (35.5, 15.5) when on and (15.5, 15.5) when off.
    thumb_->setPosition(thumbFrameForState(on_).center());
    Transaction::commit();
}

} // namespace ui
