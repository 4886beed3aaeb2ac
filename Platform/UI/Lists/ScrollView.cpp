/*
 * Turns touches, calls and zooming into content offsets, which are the origin of the view's
 * bounds. Offsets are written through applyContentOffset, which also moves the indicators and
 * refresh controls and tells the delegate. Releases and animated calls describe a motion in
 * motion_, which a repeating timer steps until finishMotion reports its end. stopMotion ends
 * whatever runs, and the serial it raises lets a step notice that a delegate call stopped or
 * replaced its motion. The limits for offsets come from the content size, the bounds and the
 * adjusted inset.
 */
#include "Platform/UI/Lists/ScrollView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controls/RefreshControl.h"
#include "Platform/UI/Lists/ScrollViewDelayedTouchesGestureRecognizer.h"
#include "Platform/UI/Lists/ScrollViewPanGestureRecognizer.h"
#include "Platform/UI/Lists/ScrollViewPinchGestureRecognizer.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

using graphics::Point;
using graphics::Rect;
using graphics::Size;

namespace {

constexpr double kFrameInterval = 1.0 / 60;
// The indicators fade once the content has come to rest.
constexpr double kIndicatorFadeDelay = 0.5;
constexpr double kIndicatorFadeDuration = 0.25;

double now() { return foundation::Clock::current()->uptime(); }

// How far content goes past an edge when the finger is `distance` past
// it; always less than `dimension`.
double rubberBand(double distance, double dimension) {
    if (dimension <= 0) return 0;
    // When the finger's distance times the coefficient equals the dimension, the content stands
    // half the dimension past the edge; each further step of the finger adds less.
    return (1 - 1 / (distance * ScrollView::RubberBandCoefficient / dimension + 1)) * dimension;
}

// The inverse: how far past the edge the finger is when content stands
// `distance` past it.
double fingerDistance(double distance, double dimension) {
    if (dimension <= 0) return 0;
    // The formula below divides by zero at the dimension itself, and an offset set by a call is
    // not clamped and may lie even farther out, so the distance is held just short of it.
    distance = std::min(distance, dimension * 0.999);
    return dimension / ScrollView::RubberBandCoefficient * distance / (dimension - distance);
}

// One axis of a drag: `offset` moved by `step`, resisted beyond the range.
double dragAlong(double offset, double step, double minimum, double maximum, double dimension, bool bounces) {
    if (!bounces) return std::clamp(offset + step, minimum, maximum);
    // The step belongs to the finger, not to the resisted content. The offset is therefore turned
    // back into the finger's place, moved there, and resisted again, so that dragging out and back
    // by the same distance returns the content to where it was, however many steps that took.
    // Within the range the two places are the same.
    double finger = offset;
    if (offset < minimum) finger = minimum - fingerDistance(minimum - offset, dimension);
    if (offset > maximum) finger = maximum + fingerDistance(offset - maximum, dimension);
    finger += step;
    if (finger < minimum) return minimum - rubberBand(minimum - finger, dimension);
    if (finger > maximum) return maximum + rubberBand(finger - maximum, dimension);
    return finger;
}

// The page boundary (multiples of `page`) a release at `offset` with
// `velocity` (points per second) ends on: the one nearest where the speed
// would carry the content decaying at `rate`, no farther than the pages on
// either side of the offset.
double pageAlong(double offset, double velocity, double page, double rate) {
    // Bounds without a length have no pages, and dividing by them would spoil the offset.
    if (page <= 0) return offset;
    const double position = offset / page;
    const double carried = ScrollAxisMotion::projection(offset, velocity, rate) / page;
    // At offset 250 with pages of 100 the position is 2.5, so the result is 200 or 300 even if the
    // speed would carry the content to 700. The 1e-9 makes an offset a rounding error away from a
    // boundary count as standing on it: 2.9999999999 gives 3 for both limits instead of 2 and 3.
    return std::clamp(std::round(carried), std::floor(position + 1e-9), std::ceil(position - 1e-9)) * page;
}

// NaN fails the comparison, so it is refused along with zero, negative and infinite values.
bool isPositiveFinite(double value) { return value > 0 && std::isfinite(value); }

ViewPtr makeIndicator() {
    auto indicator = std::make_shared<View>();
    // Keeps the indicator from taking touches meant for the content beneath it.
    indicator->setUserInteractionEnabled(false);
    indicator->setBackgroundColor(graphics::Color::rgba(0, 0, 0, 0.35));
    indicator->layer()->setCornerRadius(ScrollView::IndicatorThickness / 2);
    return indicator;
}

} // namespace

ScrollView::ScrollView()
    : pan_(std::make_shared<ScrollViewPanGestureRecognizer>(*this)),
      delayedTouches_(std::make_shared<ScrollViewDelayedTouchesGestureRecognizer>()) {
    // Content usually reaches beyond the bounds and would otherwise be drawn over neighbouring
    // views.
    setClipsToBounds(true);
    addGestureRecognizer(pan_);
    addGestureRecognizer(delayedTouches_);
}

ScrollView::~ScrollView() {
    // The recognizers are shared and may outlive the view, so their pointers back to it must be
    // cleared here.
    pan_->scrollView_ = nullptr;
    if (pinch_) pinch_->scrollView_ = nullptr;
    if (motionTimer_) motionTimer_->invalidate();
}

std::shared_ptr<PanGestureRecognizer> ScrollView::panGestureRecognizer() const { return pan_; }

std::shared_ptr<PinchGestureRecognizer> ScrollView::pinchGestureRecognizer() const {
    // The recognizer is kept once made, even while the limits leave no room to zoom; it is
    // reported only while they do.
    return maximumZoomScale_ > minimumZoomScale_ ? pinch_ : nullptr;
}

// ---- Content

void ScrollView::setContentSize(graphics::Size size) {
    foundation::assertMainThread();
    if (size == contentSize_) return;
    contentSize_ = size;
    // The size can decide whether an axis scrolls, and with it whether the safe area counts
    // towards the inset. The content offset stays as it is, even if the new size puts it out of
    // range.
    updateAdjustedContentInset();
    setNeedsLayout();
}

void ScrollView::setContentOffset(graphics::Point offset) {
    foundation::assertMainThread();
    // Without this the next frame of a running motion would overwrite the offset.
    stopMotion();
    applyContentOffset(offset);
}

void ScrollView::setContentOffset(graphics::Point offset, bool animated) {
    if (!animated) return setContentOffset(offset);
    foundation::assertMainThread();
    // There is nothing to animate, so a running motion stops here and no end of an animation is
    // reported.
    if (offset == contentOffset()) return stopMotion();
    startAnimation(MotionKind::ScrollAnimation, offset, zoomScale_, TimingFunctionName::EaseInEaseOut);
}

// Unlike setContentOffset this leaves a running motion alone, so the frame steps can use it. The
// delegate is called last, when bounds, indicators and refresh controls agree, and not at all for
// an unchanged offset. It may scroll or stop the motion from inside the call.
void ScrollView::applyContentOffset(graphics::Point offset) {
    const Rect oldBounds = bounds();
    if (oldBounds.origin == offset) return;
    setBounds({offset, oldBounds.size});
    placeIndicators();
    updateRefreshControls();
    if (auto delegate = lockedDelegate()) delegate->scrollViewDidScroll(*this);
}

void ScrollView::setContentInset(const graphics::EdgeInsets& inset) {
    foundation::assertMainThread();
    if (inset == contentInset_) return;
    contentInset_ = inset;
    updateAdjustedContentInset();
}

graphics::EdgeInsets ScrollView::adjustedContentInset() const { return adjustedContentInset_; }

void ScrollView::setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior behavior) {
    adjustmentBehavior_ = behavior;
    updateAdjustedContentInset();
}

void ScrollView::adjustedContentInsetDidChange() {
    if (auto delegate = lockedDelegate()) delegate->scrollViewDidChangeAdjustedContentInset(*this);
}

void ScrollView::safeAreaInsetsDidChange() { updateAdjustedContentInset(); }

// Called when something the inset depends on has changed; an unchanged result ends here, so
// callers need not check first. The new inset is stored before the subviews and the delegate hear
// of it, because safeAreaInsetsForSubviews reads the stored value.
void ScrollView::updateAdjustedContentInset() {
    const graphics::EdgeInsets adjusted = computeAdjustedContentInset();
    if (adjusted == adjustedContentInset_) return;
    adjustedContentInset_ = adjusted;
    subviewsSafeAreaInsetsMayHaveChanged();
    adjustedContentInsetDidChange();
}

graphics::EdgeInsets ScrollView::safeAreaInsetsForSubviews() const {
    const graphics::EdgeInsets safe = safeAreaInsets();
    const graphics::EdgeInsets& adjusted = adjustedContentInset_;
    // Subviews get only the part of the safe area that the adjustment has not made up for. If a
    // safe area of 44 at the top was added to the inset, they get 0; if it was not, they get the
    // full 44.
    auto uncovered = [](double unsafe, double adjustment) { return std::max(0.0, unsafe - adjustment); };
    return {uncovered(safe.top, adjusted.top - contentInset_.top),
            uncovered(safe.left, adjusted.left - contentInset_.left),
            uncovered(safe.bottom, adjusted.bottom - contentInset_.bottom),
            uncovered(safe.right, adjusted.right - contentInset_.right)};
}

graphics::EdgeInsets ScrollView::computeAdjustedContentInset() const {
    graphics::EdgeInsets inset = contentInset_;
    const graphics::EdgeInsets safe = safeAreaInsets();
    const Size size = bounds().size;
    bool vertical = false;
    bool horizontal = false;
    switch (adjustmentBehavior_) {
    case ScrollViewContentInsetAdjustmentBehavior::Never: break;
    case ScrollViewContentInsetAdjustmentBehavior::Always: vertical = horizontal = true; break;
    case ScrollViewContentInsetAdjustmentBehavior::Automatic:
    case ScrollViewContentInsetAdjustmentBehavior::ScrollableAxes:
        // Automatic adjusts the vertical axis in any case, ScrollableAxes only when it scrolls or
        // bounces; horizontally both need that. The sizes are compared without insets, so the
        // answer does not depend on the inset being computed.
        vertical = alwaysBounceVertical_ || contentSize_.height > size.height ||
                   adjustmentBehavior_ == ScrollViewContentInsetAdjustmentBehavior::Automatic;
        horizontal = alwaysBounceHorizontal_ || contentSize_.width > size.width;
        break;
    }
    if (vertical) {
        inset.top += safe.top;
        inset.bottom += safe.bottom;
    }
    if (horizontal) {
        inset.left += safe.left;
        inset.right += safe.right;
    }
    return inset;
}

graphics::Point ScrollView::minimumContentOffset() const { return offsetRange().minimum; }

graphics::Point ScrollView::maximumContentOffset() const { return offsetRange().maximum; }

ScrollView::Range ScrollView::offsetRange() const { return offsetRangeForContentSize(contentSize_); }

ScrollView::Range ScrollView::offsetRangeForContentSize(graphics::Size size) const {
    const Point minimum{-adjustedContentInset_.left, -adjustedContentInset_.top};
    const Size bounds = this->bounds().size;
    // Content 1000 high in bounds of 600, with insets of 20 at the top and 30 at the bottom, gives
    // offsets from −20 to 430. Content that fits gets a maximum equal to the minimum, so the range
    // is never reversed and std::clamp may rely on it. The size is a parameter so that a zoom can
    // ask for the range at a scale not yet applied.
    return {minimum,
            {std::max(minimum.x, size.width + adjustedContentInset_.right - bounds.width),
             std::max(minimum.y, size.height + adjustedContentInset_.bottom - bounds.height)}};
}

graphics::Point ScrollView::clampedOffset(graphics::Point offset, const Range& range) const {
    return {std::clamp(offset.x, range.minimum.x, range.maximum.x),
            std::clamp(offset.y, range.minimum.y, range.maximum.y)};
}

bool ScrollView::isOutOfRange() const { return clampedOffset(contentOffset(), offsetRange()) != contentOffset(); }

bool ScrollView::zoomIsOutOfRange() const {
    // A maximum below the minimum counts as equal to it, here and wherever the scale is clamped,
    // since std::clamp needs ordered limits.
    return zoomScale_ < minimumZoomScale_ || zoomScale_ > std::max(minimumZoomScale_, maximumZoomScale_);
}

bool ScrollView::movesHorizontally() const {
    const Range range = offsetRange();
    return alwaysBounceHorizontal_ || range.maximum.x > range.minimum.x;
}

bool ScrollView::movesVertically() const {
    const Range range = offsetRange();
    return alwaysBounceVertical_ || range.maximum.y > range.minimum.y;
}

// ---- Behaviour

bool ScrollView::delaysContentTouches() const { return delayedTouches_->isEnabled(); }

// The recognizer's enabled state is the setting itself, so there is no second flag to keep in
// step.
void ScrollView::setDelaysContentTouches(bool delays) { delayedTouches_->setEnabled(delays); }

void ScrollView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    pan_->setEnabled(enabled);
}

void ScrollView::setAlwaysBounceVertical(bool bounce) {
    alwaysBounceVertical_ = bounce;
    // With ScrollableAxes an axis that always bounces takes the safe area into its inset, so the
    // flag can change the result.
    updateAdjustedContentInset();
}

void ScrollView::setAlwaysBounceHorizontal(bool bounce) {
    alwaysBounceHorizontal_ = bounce;
    updateAdjustedContentInset();
}

// ---- Scrolling to

void ScrollView::scrollRectToVisible(const graphics::Rect& rect, bool animated) {
    const Rect visible = adjustedContentInset_.inset({contentOffset(), bounds().size});
    Point offset = contentOffset();
    const auto along = [](double start, double length, double visibleStart, double visibleLength) {
        // With 100 to 500 visible, a rect of length 50 at 480 moves the offset by 30, just enough
        // to show its end, and one at 80 moves it by −20. For a rect longer than the visible part
        // the start wins, as both ends cannot be shown.
        if (start < visibleStart || length > visibleLength) return start - visibleStart;
        if (start + length > visibleStart + visibleLength) return start + length - visibleStart - visibleLength;
        return 0.0;
    };
    offset.x += along(rect.minX(), rect.width(), visible.minX(), visible.width());
    offset.y += along(rect.minY(), rect.height(), visible.minY(), visible.height());
    // Clamping keeps a rect near or beyond the end of the content from pulling the offset out of
    // range.
    setContentOffset(clampedOffset(offset, offsetRange()), animated);
}

void ScrollView::scrollToTop() {
    foundation::assertMainThread();
    auto delegate = lockedDelegate();
    // Without a delegate the answer is yes. The delegate is asked even when the content already
    // stands at the top.
    if (!scrollsToTop_ || (delegate && !delegate->scrollViewShouldScrollToTop(*this))) return;
    const Point top{contentOffset().x, minimumContentOffset().y};
    if (top != contentOffset())
        return startAnimation(MotionKind::ScrollToTop, top, zoomScale_, TimingFunctionName::EaseInEaseOut);
    // No animation will run whose end finishMotion could report, so the delegate hears of the
    // arrival directly.
    stopMotion();
    if (delegate) delegate->scrollViewDidScrollToTop(*this);
}

// ---- Dragging

graphics::Point ScrollView::draggedOffset(graphics::Point offset, graphics::Point step) const {
    const Range range = offsetRange();
    const Size size = bounds().size;
    Point result = offset;
    if (movesHorizontally())
        result.x = dragAlong(offset.x, step.x, range.minimum.x, range.maximum.x, size.width, bounces_);
    if (movesVertically())
        result.y = dragAlong(offset.y, step.y, range.minimum.y, range.maximum.y, size.height, bounces_);
    return result;
}

void ScrollView::touchDown() {
    tracking_ = true;
    // A finger put down catches moving content where it stands, possibly beyond an edge;
    // touchesLifted or the end of the drag brings it back from there.
    stopMotion();
}

void ScrollView::touchesLifted() {
    tracking_ = false;
    // A drag or pinch settles the content when it ends, and a motion already under way must not be
    // replaced. What remains is a touch that only stopped the content.
    if (dragging_ || zooming_ || motion_.kind != MotionKind::None) return;
    settleIntoRange();
    fadeIndicators();
}

bool ScrollView::canPanAlong(graphics::Point translation) const {
    const bool horizontal = movesHorizontally();
    const bool vertical = movesVertically();
    if (horizontal && vertical) return true;
    // With one axis to scroll, a pan counts only if it runs at least as much along that axis as
    // across it: a translation of (3, 10) starts a vertical scroll view but not a horizontal one.
    // Equal parts are accepted by both.
    if (horizontal) return std::abs(translation.x) >= std::abs(translation.y);
    if (vertical) return std::abs(translation.y) >= std::abs(translation.x);
    return false;
}

void ScrollView::handlePan() {
    // Keeps the view alive until the handler returns, since a delegate called on the way may drop
    // the last other reference to it.
    const auto self = sharedSelf<ScrollView>();
    switch (pan_->state()) {
    case GestureRecognizerState::Began: panBegan(); break;
    case GestureRecognizerState::Changed: panChanged(); break;
    case GestureRecognizerState::Ended: panEnded(false); break;
    case GestureRecognizerState::Cancelled: panEnded(true); break;
    default: break;
    }
}

void ScrollView::panBegan() {
    stopMotion();
    dragging_ = true;
    // What the finger covered before the pan was recognized becomes the baseline, so the content
    // does not jump by that distance on the first change.
    lastPanTranslation_ = pan_->translationInView(this);
    if (keyboardDismissMode_ == ScrollViewKeyboardDismissMode::OnDrag) dismissKeyboard();
    showIndicators();
    if (auto delegate = lockedDelegate()) delegate->scrollViewWillBeginDragging(*this);
}

void ScrollView::panChanged() {
    const Point translation = pan_->translationInView(this);
    // The content follows the finger, so the offset runs the opposite way: a finger moving up by
    // 10 changes the translation by −10 and raises the offset by 10.
    const Point step{lastPanTranslation_.x - translation.x, lastPanTranslation_.y - translation.y};
    // Updated even when the step is not used, so that a drag that outlasts a pinch goes on without
    // a jump.
    lastPanTranslation_ = translation;
    // While a pinch zooms, its fingers' centre moves the content.
    if (!dragging_ || zooming_) return;
    // A motion begun during the drag, such as the settling of a zoom, gives way to the finger; the
    // end of the drag settles what it left undone.
    stopMotion();
    applyContentOffset(draggedOffset(contentOffset(), step));
}

void ScrollView::panEnded(bool cancelled) {
    tracking_ = false;
    if (!dragging_) return;
    const bool zoomInCharge = zooming_ || motion_.kind == MotionKind::ZoomSettle || zoomIsOutOfRange();
    // While a pinch, a settling zoom or a scale out of range decides where the content goes, the
    // drag ends without a throw that would compete with it.
    if (zoomInCharge) return endDragging({}, false);
    // A cancelled pan loses its speed but may still move, because content past an edge or between
    // two pages has to come to a proper place.
    endDragging(cancelled ? Point{} : contentVelocity(), true);
}

void ScrollView::endDragging(graphics::Point velocity, bool mayMove) {
    const Point offset = contentOffset();
    const Range range = offsetRange();
    // The proposal passes through the target hook and then the delegate before the motion is
    // built. Both get the velocity in points per millisecond, while the motion uses points per
    // second.
    const Point proposed = !mayMove         ? offset
                           : pagingEnabled_ ? pagedOffset(velocity)
                                            : clampedOffset(projectedOffset(velocity), range);
    const Point perMillisecond{velocity.x / 1000, velocity.y / 1000};
    Point target = mayMove ? targetContentOffsetForProposedContentOffset(proposed, perMillisecond) : proposed;
    if (auto delegate = lockedDelegate()) delegate->scrollViewWillEndDragging(*this, perMillisecond, target);
    // Cleared between the two delegate calls: in the first the view still counts as dragging, in
    // the second no longer.
    dragging_ = false;
    // Whatever target the calls above leave, the motion has to end within the range.
    target = clampedOffset(target, range);
    // Content out of range has to move however short the way is. Elsewhere a distance under
    // RestDistance would count as finished on the first frame, so no deceleration is started or
    // announced for it.
    const bool moves = mayMove && (isOutOfRange() || std::abs(target.x - offset.x) >= ScrollAxisMotion::RestDistance ||
                                   std::abs(target.y - offset.y) >= ScrollAxisMotion::RestDistance);
    if (auto delegate = lockedDelegate()) delegate->scrollViewDidEndDragging(*this, moves);
    if (moves) return startDeceleration(velocity, target, target != proposed);
    // Reached without a deceleration, for example after a drag during a zoom. A pinch still under
    // way, or a motion the delegate has just started, is left to finish by itself.
    if (!zooming_ && motion_.kind == MotionKind::None) settleIntoRange();
    fadeIndicators();
}

graphics::Point ScrollView::targetContentOffsetForProposedContentOffset(graphics::Point proposed,
                                                                        graphics::Point /*velocity*/) {
    return proposed;
}

graphics::Point ScrollView::contentVelocity() const {
    const Point finger = pan_->velocityInView(this);
    // The content moves against the finger. An axis that cannot move gets no speed, so its
    // projection stays where it is.
    return {movesHorizontally() ? -finger.x : 0, movesVertically() ? -finger.y : 0};
}

graphics::Point ScrollView::projectedOffset(graphics::Point velocity) const {
    const Point offset = contentOffset();
    return {ScrollAxisMotion::projection(offset.x, velocity.x, decelerationRate_),
            ScrollAxisMotion::projection(offset.y, velocity.y, decelerationRate_)};
}

graphics::Point ScrollView::pagedOffset(graphics::Point velocity) const {
    const Point offset = contentOffset();
    const Size page = bounds().size;
    // The last page may be cut short: 250 points of content in pages of 100 without insets end at
    // offset 150, so the boundary at 200 has to be clamped.
    return clampedOffset({pageAlong(offset.x, velocity.x, page.width, decelerationRate_),
                          pageAlong(offset.y, velocity.y, page.height, decelerationRate_)},
                         offsetRange());
}

void ScrollView::dismissKeyboard() {
    const auto window = this->window();
    if (!window) return;
    // This is the first responder of the whole window, which need not lie inside this scroll view.
    if (const auto responder = window->firstResponder()) responder->resignFirstResponder();
}

// ---- Pinching

void ScrollView::handlePinch() {
    const auto self = sharedSelf<ScrollView>();
    switch (pinch_->state()) {
    case GestureRecognizerState::Began: pinchBegan(); break;
    case GestureRecognizerState::Changed: pinchChanged(); break;
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled: pinchEnded(); break;
    default: break;
    }
}

void ScrollView::pinchBegan() {
    const auto view = zoomingView();
    // With no view to zoom zooming_ stays false, and the later changes and the end of this pinch
    // are ignored.
    if (!view) return;
    stopMotion();
    zooming_ = true;
    const double scale = pinch_->scale();
    // Zooming goes on from the current scale, whatever the fingers did
    // before the pinch was recognized.
    pinchBaseScale_ = isPositiveFinite(scale) ? zoomScale_ / scale : zoomScale_;
    anchorPinch(*view);
    showIndicators();
    if (auto delegate = lockedDelegate()) delegate->scrollViewWillBeginZooming(*this, view);
}

// Records a pair that belongs together: pinchAnchor_ is the point under the fingers in the zoomed
// view's own coordinates, which scaling does not alter, and pinchFocus_ is where the fingers stand
// relative to the corner of the bounds. pinchChanged then picks the offset that brings the anchor
// back under the focus.
void ScrollView::anchorPinch(View& zoomingView) {
    pinchTouches_ = pinch_->numberOfTouches();
    const Point centre = pinch_->locationInView(this);
    pinchFocus_ = {centre.x - contentOffset().x, centre.y - contentOffset().y};
    pinchAnchor_ = zoomingView.convertPointFromView(centre, this);
}

void ScrollView::pinchChanged() {
    const auto view = zoomingView();
    if (!zooming_ || !view) return;
    // A finger that lifts or comes back moves the centre: hold what is under the new one.
    if (pinch_->numberOfTouches() != pinchTouches_) anchorPinch(*view);
    // If the zoom scale is 2 and the pinch reads 1.25 when it begins, the base is 1.6; a reading
    // of 1.5 then gives 2.4.
    const double raw = pinchBaseScale_ * pinch_->scale();
    // One finger gives no scale to follow, so the content waits for a second one, for which the
    // anchor is taken anew, or for the end of the pinch.
    if (pinch_->numberOfTouches() < 2 || !isPositiveFinite(raw)) return;
    stopMotion();
    const double maximum = std::max(minimumZoomScale_, maximumZoomScale_);
    const double scale = bouncesZoom_ ? rubberBandedZoomScale(raw) : std::clamp(raw, minimumZoomScale_, maximum);
    const Point centre = pinch_->locationInView(this);
    pinchFocus_ = {centre.x - contentOffset().x, centre.y - contentOffset().y};
    const bool zoomed = scale != zoomScale_;
    // The scale goes first because it sets the content size, on which the offset's range depends.
    // scrollViewDidZoom waits until both are in place, so the delegate sees a matching pair.
    if (zoomed) applyZoomScale(*view, scale);
    const Point content = contentPointAtScale(*view, pinchAnchor_, scale);
    Point offset{content.x - pinchFocus_.x, content.y - pinchFocus_.y};
    if (!bounces_) offset = clampedOffset(offset, offsetRange());
    applyContentOffset(offset);
    if (zoomed)
        if (auto delegate = lockedDelegate()) delegate->scrollViewDidZoom(*this);
}

void ScrollView::pinchEnded() {
    if (!zooming_) return;
    zooming_ = false;
    const auto view = zoomingView();
    if (!view) return;
    // A drag still under way deals with an offset out of range when it ends, but a scale out of
    // range is settled now. The end of zooming is then reported by finishMotion once the settling
    // is done, so it is not reported here as well.
    if (zoomIsOutOfRange() || (!dragging_ && isOutOfRange())) return settleZoom(*view, pinchFocus_);
    fadeIndicators();
    if (auto delegate = lockedDelegate()) delegate->scrollViewDidEndZooming(*this, view, zoomScale_);
}

double ScrollView::rubberBandedZoomScale(double scale) const {
    // The logarithm of the scale resists as offsets do, ln 2 standing for the bounds' size.
    static const double limit = std::log(2.0);
    const double maximum = std::max(minimumZoomScale_, maximumZoomScale_);
    // The resisted logarithm stays below ln 2, so however far the fingers spread, the scale stays
    // under twice the maximum; by the same rule it stays above half the minimum.
    if (scale > maximum) return maximum * std::exp(rubberBand(std::log(scale / maximum), limit));
    if (scale < minimumZoomScale_)
        return minimumZoomScale_ * std::exp(-rubberBand(std::log(minimumZoomScale_ / scale), limit));
    return scale;
}

// ---- Motions on the clock

void ScrollView::startDeceleration(graphics::Point velocity, graphics::Point target, bool targetMoved) {
    const Point offset = contentOffset();
    const Range range = offsetRange();
    const Point projection = projectedOffset(velocity);
    const double rate = pagingEnabled_ ? ScrollViewDecelerationRateFast : decelerationRate_;
    const auto along = [&](double from, double to, double projected, double minimum, double maximum) {
        // The axes are handled separately, so one can spring back while the other decays or stands
        // still. An axis already past an edge drops its speed and springs back from where it is.
        if (from < minimum || from > maximum) return ScrollAxisMotion::spring(from, to, 0);
        const bool pastEdge = projected < minimum || projected > maximum;
        // Here the target is the projection clamped to the range, hence the edge itself: with a
        // maximum of 400 and a projection of 700 the content runs through 400 and springs back to
        // it. A page or a target that was changed has to be met directly, so those decay straight
        // to it.
        if (bounces_ && pastEdge && !pagingEnabled_ && !targetMoved)
            return ScrollAxisMotion::decayPastEdge(from, projected, to, rate);
        return ScrollAxisMotion::decay(from, to, rate);
    };
    stopMotion();
    motion_.kind = MotionKind::Deceleration;
    motion_.start = now();
    motion_.x = along(offset.x, target.x, projection.x, range.minimum.x, range.maximum.x);
    motion_.y = along(offset.y, target.y, projection.y, range.minimum.y, range.maximum.y);
    // Set after stopMotion, which clears it.
    decelerating_ = true;
    startMotionTimer();
    if (auto delegate = lockedDelegate()) delegate->scrollViewWillBeginDecelerating(*this);
}

// Animates offset and scale together from their present values. A plain scroll passes the current
// scale as its target, and stepAnimation then leaves the zoomed view alone.
void ScrollView::startAnimation(MotionKind kind, graphics::Point offset, double scale, TimingFunctionName timing) {
    stopMotion();
    motion_.kind = kind;
    motion_.start = now();
    motion_.fromOffset = contentOffset();
    motion_.toOffset = offset;
    motion_.fromScale = zoomScale_;
    motion_.toScale = scale;
    motion_.timing = TimingFunction::functionWithName(timing);
    startMotionTimer();
}

void ScrollView::startMotionTimer() {
    // The timer must not keep the view alive; once the view is gone, the next tick ends the timer.
    std::weak_ptr<ScrollView> weak = weakSelf<ScrollView>();
    motionTimer_ = foundation::Timer::scheduledTimer(kFrameInterval, true, [weak](foundation::Timer& timer) {
        if (const auto self = weak.lock()) return self->stepMotion();
        timer.invalidate();
    });
}

void ScrollView::stepMotion() {
    // Each frame is computed from the time since the start and not from the frame before, so a
    // late tick skips ahead instead of slowing the motion down.
    const double elapsed = now() - motion_.start;
    switch (motion_.kind) {
    case MotionKind::None: return;
    case MotionKind::Deceleration: return stepDeceleration(elapsed);
    default: return stepAnimation(elapsed);
    }
}

void ScrollView::stepDeceleration(double elapsed) {
    const auto along = [elapsed](const ScrollAxisMotion& motion) {
        return motion.isFinished(elapsed) ? motion.restingPosition() : motion.position(elapsed);
    };
    // An axis that is done waits at its resting position until the other one is done too.
    const bool finished = motion_.x.isFinished(elapsed) && motion_.y.isFinished(elapsed);
    // applyContentOffset calls the delegate, which may stop the motion or start another. The
    // serial then differs, and finishing would end the wrong motion.
    const std::uint64_t serial = motionSerial_;
    applyContentOffset({along(motion_.x), along(motion_.y)});
    if (finished && serial == motionSerial_) finishMotion();
}

void ScrollView::stepAnimation(double elapsed) {
    // Frames come at multiples of 1/60 s summed on the clock: one due at
    // the end may read a rounding error short of it.
    const double fraction = elapsed >= AnimationDuration - 1e-9 ? 1 : elapsed / AnimationDuration;
    const double eased = fraction >= 1 ? 1 : motion_.timing.solve(fraction);
    const auto between = [eased](double from, double to) { return from + (to - from) * eased; };
    const double scale = between(motion_.fromScale, motion_.toScale);
    const Point offset{between(motion_.fromOffset.x, motion_.toOffset.x),
                       between(motion_.fromOffset.y, motion_.toOffset.y)};
    const std::uint64_t serial = motionSerial_;
    // The delegate is asked for the view only when the scale changes. If it names none, the offset
    // still animates.
    const auto view = scale != zoomScale_ ? zoomingView() : nullptr;
    if (view) applyZoomScale(*view, scale);
    applyContentOffset(offset);
    if (view && serial == motionSerial_)
        if (auto delegate = lockedDelegate()) delegate->scrollViewDidZoom(*this);
    if (fraction >= 1 && serial == motionSerial_) finishMotion();
}

void ScrollView::finishMotion() {
    // stopMotion resets the kind, so it is read first. Stopping comes before the delegate is told,
    // so that a motion the delegate starts in reply is not cancelled here.
    const MotionKind kind = motion_.kind;
    stopMotion();
    fadeIndicators();
    auto delegate = lockedDelegate();
    if (!delegate) return;
    switch (kind) {
    case MotionKind::None: break;
    case MotionKind::Deceleration: delegate->scrollViewDidEndDecelerating(*this); break;
    case MotionKind::ScrollAnimation: delegate->scrollViewDidEndScrollingAnimation(*this); break;
    case MotionKind::ScrollToTop: delegate->scrollViewDidScrollToTop(*this); break;
    case MotionKind::ZoomAnimation:
    case MotionKind::ZoomSettle: delegate->scrollViewDidEndZooming(*this, zoomingView(), zoomScale_); break;
    }
}

// Leaves the content where it stands and tells the delegate nothing; only finishMotion reports an
// end. The serial rises even when nothing was moving, and callers that set decelerating_ or
// zoomBouncing_ must do so afterwards.
void ScrollView::stopMotion() {
    ++motionSerial_;
    motion_.kind = MotionKind::None;
    decelerating_ = false;
    zoomBouncing_ = false;
    if (!motionTimer_) return;
    motionTimer_->invalidate();
    motionTimer_.reset();
}

void ScrollView::settleIntoRange() {
    // A scale out of range goes first, since its animation also ends at an offset that fits the
    // corrected scale. Without a view to zoom, only the offset is settled.
    const auto view = zoomIsOutOfRange() ? zoomingView() : nullptr;
    if (view) return settleZoom(*view, {bounds().size.width / 2, bounds().size.height / 2});
    if (isOutOfRange()) startDeceleration({}, clampedOffset(contentOffset(), offsetRange()), false);
}

void ScrollView::settleZoom(View& zoomingView, graphics::Point focus) {
    const double scale = std::clamp(zoomScale_, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    const Point offset = offsetZoomedAbout(zoomingView, focus, scale);
    startAnimation(MotionKind::ZoomSettle, offset, scale, TimingFunctionName::EaseOut);
    // Has to follow startAnimation, which clears it through stopMotion. It stays false when only
    // the offset settles.
    zoomBouncing_ = scale != motion_.fromScale;
}

// ---- Zooming

std::shared_ptr<View> ScrollView::zoomingView() {
    const auto delegate = lockedDelegate();
    // Asked anew for each use and not stored. Null, for want of a delegate or of an answer, makes
    // the callers leave the scale alone.
    return delegate ? delegate->viewForZoomingInScrollView(*this) : nullptr;
}

void ScrollView::setZoomScale(double scale) { setZoomScale(scale, false); }

void ScrollView::setZoomScale(double scale, bool animated) {
    foundation::assertMainThread();
    const auto view = zoomingView();
    if (!view) return;
    const double clamped = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    // Tested after clamping, because NaN passes through std::clamp and limits of zero or less can
    // yield a scale that cannot be used.
    if (!isPositiveFinite(clamped) || clamped == zoomScale_) return;
    const Point focus{bounds().size.width / 2, bounds().size.height / 2};
    zoomTo(*view, clamped, offsetZoomedAbout(*view, focus, clamped), animated);
}

void ScrollView::setMinimumZoomScale(double scale) {
    minimumZoomScale_ = scale;
    updatePinchRecognizer();
}

void ScrollView::setMaximumZoomScale(double scale) {
    maximumZoomScale_ = scale;
    updatePinchRecognizer();
}

void ScrollView::updatePinchRecognizer() {
    const bool zoomable = maximumZoomScale_ > minimumZoomScale_;
    // Made when zooming first becomes possible and kept from then on; when the limits close again
    // it is only detached.
    if (zoomable && !pinch_) pinch_ = std::make_shared<ScrollViewPinchGestureRecognizer>(*this);
    if (!pinch_) return;
    if (zoomable) {
        addGestureRecognizer(pinch_);
    } else {
        removeGestureRecognizer(pinch_);
    }
}

void ScrollView::zoomToRect(const graphics::Rect& rect, bool animated) {
    foundation::assertMainThread();
    const auto view = zoomingView();
    const Rect target = rect.standardized();
    // One infinite or NaN component makes the sum infinite or NaN, so a single test covers all
    // four.
    if (!view || !std::isfinite(target.origin.x + target.origin.y + target.size.width + target.size.height)) return;
    const Size size = bounds().size;
    constexpr double unlimited = std::numeric_limits<double>::infinity();
    // The smaller ratio lets the whole rect fit: 100 × 50 in bounds of 300 × 300 gives min(3, 6) =
    // 3. A side without length sets no limit, and if neither has one the infinite result is
    // clamped to the maximum scale.
    const double fit = std::min(target.size.width > 0 ? size.width / target.size.width : unlimited,
                                target.size.height > 0 ? size.height / target.size.height : unlimited);
    const double scale = std::clamp(fit, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    if (!isPositiveFinite(scale)) return;
    const Point centre = contentPointAtScale(*view, target.center(), scale);
    // contentSize_ still belongs to the old scale, so the range is taken from the size the content
    // will have.
    const Size zoomed{view->bounds().size.width * scale, view->bounds().size.height * scale};
    const Point offset =
        clampedOffset({centre.x - size.width / 2, centre.y - size.height / 2}, offsetRangeForContentSize(zoomed));
    if (scale == zoomScale_ && offset == contentOffset()) return;
    zoomTo(*view, scale, offset, animated);
}

void ScrollView::zoomTo(View& zoomingView, double scale, graphics::Point offset, bool animated) {
    if (animated) {
        // The kind decides what the delegate hears at the end: if only the offset changes, this is
        // the end of a scrolling animation and not of a zoom.
        const MotionKind kind = scale != zoomScale_ ? MotionKind::ZoomAnimation : MotionKind::ScrollAnimation;
        return startAnimation(kind, offset, scale, TimingFunctionName::EaseInEaseOut);
    }
    stopMotion();
    const bool zoomed = scale != zoomScale_;
    if (zoomed) applyZoomScale(zoomingView, scale);
    applyContentOffset(offset);
    if (zoomed)
        if (auto delegate = lockedDelegate()) delegate->scrollViewDidZoom(*this);
}

void ScrollView::applyZoomScale(View& zoomingView, double scale) {
    // Scaling works about the layer's anchor point and would shift the frame, so its origin is
    // read first and the centre moved to hold it. A view 100 wide at x = 0 with its anchor at 0.5
    // gets its centre at 100 for scale 2, and so covers 0 to 200.
    const Point origin = zoomingView.frame().origin;
    const Size size = zoomingView.bounds().size;
    const Point anchor = zoomingView.layer()->anchorPoint();
    zoomingView.setTransform(graphics::AffineTransform::makeScale(scale, scale));
    zoomingView.setCenter({origin.x + size.width * scale * anchor.x, origin.y + size.height * scale * anchor.y});
    // Set before the content size, whose change can reach the delegate through the adjusted inset.
    zoomScale_ = scale;
    setContentSize(zoomingView.frame().size);
}

graphics::Point ScrollView::contentPointAtScale(View& zoomingView, graphics::Point point, double scale) const {
    const Point origin = zoomingView.frame().origin;
    const Point boundsOrigin = zoomingView.bounds().origin;
    // Relies on the frame's origin, which applyZoomScale keeps in place, so the result is the same
    // before and after the scale is applied. With the frame at 10 and the bounds at 0, the point
    // 30 lies at 70 for scale 2.
    return {origin.x + (point.x - boundsOrigin.x) * scale, origin.y + (point.y - boundsOrigin.y) * scale};
}

graphics::Point ScrollView::offsetZoomedAbout(View& zoomingView, graphics::Point focus, double scale) const {
    const Point offset = contentOffset();
    // The conversion uses the scale still applied, so it finds the point now under the focus. From
    // scale 1 to 2, with offset 0, focus 50 and the view at the origin, that point moves from 50
    // to 100 and the offset becomes 50, unless clamping limits it.
    const Point anchor = zoomingView.convertPointFromView({offset.x + focus.x, offset.y + focus.y}, this);
    const Point content = contentPointAtScale(zoomingView, anchor, scale);
    const Size size = zoomingView.bounds().size;
    return clampedOffset({content.x - focus.x, content.y - focus.y},
                         offsetRangeForContentSize({size.width * scale, size.height * scale}));
}

// ---- Indicators

void ScrollView::layoutSubviews() {
    View::layoutSubviews();
    // A new size alters the range and the tracks even when the offset stays the same, so
    // applyContentOffset alone would not be enough.
    placeIndicators();
    updateRefreshControls();
}

void ScrollView::didAddSubview(const ViewPtr& subview) {
    View::didAddSubview(subview);
    // showIndicators stores an indicator before adding it, so it is recognized here. Any other new
    // subview would cover the indicators, which are therefore brought back to the front.
    if (subview == verticalIndicator_ || subview == horizontalIndicator_) return;
    if (horizontalIndicator_) bringSubviewToFront(horizontalIndicator_);
    if (verticalIndicator_) bringSubviewToFront(verticalIndicator_);
}

void ScrollView::showIndicators() {
    const Range range = offsetRange();
    const auto show = [this](ViewPtr& indicator) {
        if (!indicator) {
            indicator = makeIndicator();
            addSubview(indicator);
        }
        // A fade may still be waiting or running and would go on hiding the indicator despite its
        // alpha of 1.
        indicator->layer()->removeAnimationForKey("opacity");
        indicator->setAlpha(1);
    };
    // Depends on room to scroll and not on bouncing: an axis that only bounces gets no indicator.
    if (showsVerticalScrollIndicator_ && range.maximum.y > range.minimum.y) show(verticalIndicator_);
    if (showsHorizontalScrollIndicator_ && range.maximum.x > range.minimum.x) show(horizontalIndicator_);
    placeIndicators();
}

void ScrollView::flashScrollIndicators() {
    foundation::assertMainThread();
    showIndicators();
    fadeIndicators();
}

void ScrollView::fadeIndicators() {
    // The content is still held; the end of the gesture or of the motion after it asks again.
    if (tracking_ || dragging_ || zooming_) return;
    for (const auto& indicator : {verticalIndicator_, horizontalIndicator_}) {
        if (!indicator || indicator->alpha() == 0) continue;
        ViewAnimation::animateWithDuration(kIndicatorFadeDuration, kIndicatorFadeDelay, 0,
                                           [indicator] { indicator->setAlpha(0); }, {});
    }
}

void ScrollView::placeIndicators() {
    if (!verticalIndicator_ && !horizontalIndicator_) return;
    const Range range = offsetRange();
    // Both answers are needed before either indicator is placed, since each gives up the corner
    // when the other is shown.
    const bool vertical = showsVerticalScrollIndicator_ && range.maximum.y > range.minimum.y;
    const bool horizontal = showsHorizontalScrollIndicator_ && range.maximum.x > range.minimum.x;
    if (verticalIndicator_) placeIndicator(*verticalIndicator_, true, vertical, horizontal);
    if (horizontalIndicator_) placeIndicator(*horizontalIndicator_, false, horizontal, vertical);
}

void ScrollView::placeIndicator(View& indicator, bool vertical, bool shown, bool otherShown) const {
    // The origin of the bounds is the content offset, so an indicator placed relative to them
    // keeps its place on screen while the content moves.
    const Rect area = scrollIndicatorInsets_.inset(bounds());
    const auto pick = [vertical](double v, double h) { return vertical ? v : h; };
    const double corner = otherShown ? IndicatorThickness + IndicatorInset : 0;
    const double track = area.isNull() ? 0 : pick(area.height(), area.width()) - 2 * IndicatorInset - corner;
    // Hiding an indicator whose track is too short also ensures that the track is at least
    // IndicatorThickness long below, which the clamp of the length needs.
    indicator.setHidden(!shown || track < IndicatorThickness);
    if (indicator.isHidden()) return;
    const Range range = offsetRange();
    const graphics::EdgeInsets& inset = adjustedContentInset_;
    const double offset = pick(contentOffset().y, contentOffset().x);
    const double minimum = pick(range.minimum.y, range.minimum.x);
    const double maximum = pick(range.maximum.y, range.maximum.x);
    const double total =
        pick(contentSize_.height + inset.top + inset.bottom, contentSize_.width + inset.left + inset.right);
    const double visible = pick(bounds().size.height, bounds().size.width);
    const double overshoot = std::max({0.0, minimum - offset, offset - maximum});
    // On a track of 500, showing 600 of 2400 points gives a length of 125, unless the minimum
    // length is greater.
    double length = std::max(MinimumIndicatorLength, total > 0 ? track * visible / total : track);
    // Past an edge the indicator shrinks by the overshoot, down to a dot as long as it is thick.
    // The upper limit matters when the minimum length exceeds the track.
    length = std::clamp(length - overshoot, IndicatorThickness, track);
    // Clamped so that the indicator stays at the end of its track while the content is beyond the
    // edge. A length of 125 on a track of 500 leaves 375 to travel, so halfway it starts 187.5
    // along.
    const double progress = maximum > minimum ? std::clamp((offset - minimum) / (maximum - minimum), 0.0, 1.0) : 0;
    const double along = pick(area.minY(), area.minX()) + IndicatorInset + (track - length) * progress;
    const double across = pick(area.maxX(), area.maxY()) - IndicatorInset - IndicatorThickness;
    indicator.setFrame(vertical ? Rect{across, along, IndicatorThickness, length}
                                : Rect{along, across, length, IndicatorThickness});
}

// ---- Refresh controls

void ScrollView::updateRefreshControls() {
    // At offset −100 with a top inset of 20 the content is pulled down by 80; once it is scrolled
    // up past its top the value is negative.
    const double pulled = -(contentOffset().y + adjustedContentInset().top);
    for (const auto& subview : subviews()) {
        auto* control = dynamic_cast<RefreshControl*>(subview.get());
        if (!control) continue;
        // Lies just above the content's origin, so pulling the content down uncovers it.
        control->setFrame({0, -RefreshControl::Height, bounds().size.width, RefreshControl::Height});
        if (control->pullDistance() != pulled) control->setPullDistance(pulled);
    }
}

} // namespace ui
