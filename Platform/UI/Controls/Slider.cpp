/*
 * Holds a value in a range and shows it with three layers. updateLayers is the one path from state
 * to picture: value, range, colour and layout changes end there, and it places both track parts
 * and the thumb anew. A drag runs the other way, turning finger movement into a value for
 * setValue, so clamping and placement work the same for code and for touch.
 */
#include "Platform/UI/Controls/Slider.h"

#include "Platform/UI/Animation/Transaction.h"

#include <algorithm>

namespace ui {

namespace {

constexpr graphics::Color kDefaultMaximumTrackTint = graphics::Color::rgba(182.0 / 255, 182.0 / 255, 182.0 / 255);

} // namespace

Slider::Slider() : Slider(graphics::Rect{}) {}

Slider::Slider(const graphics::Rect& frame) : Control(frame) { build(); }

void Slider::build() {
    minimumTrack_->setName("minimumTrack");
    maximumTrack_->setName("maximumTrack");
    Transaction::begin();
    Transaction::setDisableActions(true);
    minimumTrack_->setCornerRadius(TrackHeight / 2);
    maximumTrack_->setCornerRadius(TrackHeight / 2);
    Transaction::commit();
    // Later sublayers lie on top, so the thumb, added last, covers the point where the two track
    // parts meet.
    layer()->addSublayer(maximumTrack_);
    layer()->addSublayer(minimumTrack_);
    layer()->addSublayer(thumb_);
    // During construction the virtual geometry methods resolve to Slider's own; a subclass's
    // overrides count from the next update.
    updateLayers(false);
}

// ---- Value

void Slider::setValue(float value, bool animated) {
    const float newValue = clamped(value);
    if (newValue == value_) return;
    value_ = newValue;
    updateLayers(animated);
}

void Slider::setMinimumValue(float minimum) {
    minimumValue_ = minimum;
    // Raised before the value is clamped, because std::clamp needs a lower bound that is not above
    // the upper one. In a range of 0 to 1, a minimum of 5 makes the maximum and the value 5 too.
    maximumValue_ = std::max(maximumValue_, minimum);
    value_ = clamped(value_);
    updateLayers(false);
}

void Slider::setMaximumValue(float maximum) {
    maximumValue_ = maximum;
    minimumValue_ = std::min(minimumValue_, maximum);
    value_ = clamped(value_);
    updateLayers(false);
}

float Slider::clamped(float value) const { return std::clamp(value, minimumValue_, maximumValue_); }

// ---- Appearance

void Slider::setMinimumTrackTintColor(std::optional<graphics::Color> color) {
    minimumTrackTintColor_ = color;
    updateLayers(false);
}

void Slider::setMaximumTrackTintColor(std::optional<graphics::Color> color) {
    maximumTrackTintColor_ = color;
    updateLayers(false);
}

void Slider::setThumbTintColor(std::optional<graphics::Color> color) {
    thumbTintColor_ = color;
    updateLayers(false);
}

void Slider::tintColorDidChange() {
    Control::tintColorDidChange();
    updateLayers(false);
}

// ---- Geometry

graphics::Rect Slider::trackRectForBounds(const graphics::Rect& bounds) const {
    return {bounds.minX(), bounds.midY() - TrackHeight / 2, bounds.width(), TrackHeight};
}

graphics::Rect Slider::thumbRectForBounds(const graphics::Rect&, const graphics::Rect& trackRect, float value) const {
    const double range = double(maximumValue_) - double(minimumValue_);
    // An empty range puts the thumb at the left end instead of dividing by zero. On a track 228
    // wide the travel is 200, so 0.25 in a range of 0 to 1 puts the thumb at 50 to 78.
    const double fraction = range > 0 ? (double(value) - double(minimumValue_)) / range : 0;
    const double travel = std::max(0.0, trackRect.width() - ThumbDiameter);
    return {trackRect.minX() + fraction * travel, trackRect.midY() - ThumbDiameter / 2, ThumbDiameter, ThumbDiameter};
}

graphics::Size Slider::sizeThatFits(graphics::Size size) const { return {size.width, Height}; }

graphics::Size Slider::intrinsicContentSize() const { return {NoIntrinsicMetric, Height}; }

void Slider::layoutSubviews() {
    Control::layoutSubviews();
    updateLayers(false);
}

void Slider::updateLayers(bool animated) {
    const graphics::Rect track = trackRectForBounds(bounds());
    const graphics::Rect thumb = thumbRectForBounds(bounds(), track, value_);
    // The track parts meet under the thumb's centre: a thumb at 50 to 78 on a 228-point track
    // splits it into 64 and 164.
    const double split = thumb.midX();
    Transaction::begin();
    if (animated) {
        Transaction::setAnimationDuration(AnimationDuration);
    } else {
        Transaction::setDisableActions(true);
    }
    minimumTrack_->setFrame({track.minX(), track.minY(), std::max(0.0, split - track.minX()), track.height()});
    maximumTrack_->setFrame({split, track.minY(), std::max(0.0, track.maxX() - split), track.height()});
    minimumTrack_->setBackgroundColor(minimumTrackTintColor_.value_or(tintColor()));
    maximumTrack_->setBackgroundColor(maximumTrackTintColor_.value_or(kDefaultMaximumTrackTint));
    thumb_->setFrame(thumb);
    thumb_->setBackgroundColor(thumbTintColor_.value_or(graphics::Color::white()));
    Transaction::commit();
}

// ---- Tracking

bool Slider::beginTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>&) {
    const graphics::Rect thumb = thumbRectForBounds(bounds(), trackRectForBounds(bounds()), value_);
    const graphics::Point location = touch->locationInView(this);
    // The negative inset enlarges the thumb's rectangle: from 50 to 78 it grows to 40 to 88.
    if (!thumb.insetBy(-ThumbTouchSlop, -ThumbTouchSlop).containsPoint(location)) return false;
    dragStartX_ = location.x;
    dragStartValue_ = value_;
    return true;
}

bool Slider::continueTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>&) {
    dragTo(*touch);
    return true;
}

void Slider::endTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>& event) {
    Control::endTrackingWithTouch(touch, event);
    // The final position is applied before finishDrag compares values, so the last movement
    // counts.
    dragTo(*touch);
    finishDrag();
}

void Slider::cancelTrackingWithEvent(const std::shared_ptr<Event>& event) {
    Control::cancelTrackingWithEvent(event);
    // A cancelled drag keeps the value reached so far; it does not go back to the start.
    finishDrag();
}

void Slider::dragTo(const Touch& touch) {
    const double travel = trackRectForBounds(bounds()).width() - ThumbDiameter;
    if (travel <= 0) return;
    const double range = double(maximumValue_) - double(minimumValue_);
    const double moved = touch.locationInView(this).x - dragStartX_;
    const float previous = value_;
    // Works from the start of the drag, not from the last move, so a finger that overshoots an end
    // must come back before the thumb moves. With 200 points of travel, moving 50 from 0.25 gives
    // 0.5.
    setValue(float(double(dragStartValue_) + moved / travel * range));
    if (continuous_ && value_ != previous) sendActionsForControlEvents(ControlEventValueChanged);
}

void Slider::finishDrag() {
    // Compares with the value at the start, so a drag that returns there reports nothing.
    if (!continuous_ && value_ != dragStartValue_) sendActionsForControlEvents(ControlEventValueChanged);
}

} // namespace ui
