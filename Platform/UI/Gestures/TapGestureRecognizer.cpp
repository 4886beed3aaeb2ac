/*
 * Counts taps for a discrete gesture from the touches it is handed. Each tap gathers its fingers
 * and starting points in tapStarts_, and on the last lift is reduced to one averaged location,
 * compared with the first tap's. Between taps a timer runs that fails the gesture if it fires; a
 * new touch, a failure or a reset stops it.
 */
#include "Platform/UI/Gestures/TapGestureRecognizer.h"

#include "Platform/Foundation/Timer.h"

#include <cmath>

namespace ui {

namespace {

double distance(graphics::Point a, graphics::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

} // namespace

TapGestureRecognizer::~TapGestureRecognizer() { stopTimer(); }

void TapGestureRecognizer::touchesBegan(const TouchList& touches, const std::shared_ptr<Event>&) {
    stopTimer();
    for (const auto& touch : touches) tapStarts_.emplace_back(touch, touch->locationInView(nullptr));
    if (tapStarts_.size() > numberOfTouchesRequired_) fail();
}

void TapGestureRecognizer::touchesMoved(const TouchList&, const std::shared_ptr<Event>&) {
    for (const auto& [touch, start] : tapStarts_)
        if (distance(touch->locationInView(nullptr), start) > MaximumMovement) return fail();
}

void TapGestureRecognizer::touchesEnded(const TouchList& touches, const std::shared_ptr<Event>&) {
    // The tap is complete when its last finger lifts.
    if (numberOfTouches() > touches.size()) return;
    // Fingers that lift early stay in tapStarts_, so a staggered two-finger lift still counts two;
    // a lone finger fails here.
    if (tapStarts_.size() != numberOfTouchesRequired_) return fail();
    graphics::Point location;
    for (const auto& [touch, start] : tapStarts_) {
        location.x += start.x / static_cast<double>(tapStarts_.size());
        location.y += start.y / static_cast<double>(tapStarts_.size());
    }
    tapStarts_.clear();
    // The first tap is then compared with itself, at distance 0, and passes.
    if (tapsCompleted_ == 0) firstTapLocation_ = location;
    if (distance(location, firstTapLocation_) > MaximumMovement) return fail();
    if (++tapsCompleted_ >= numberOfTapsRequired_) return setState(GestureRecognizerState::Recognized);
    // The timer's callback holds only a weak reference, so a pending timer does not keep the
    // recognizer alive.
    std::weak_ptr<TapGestureRecognizer> weak = sharedSelf<TapGestureRecognizer>();
    timer_ = foundation::Timer::scheduledTimer(MaximumTapInterval, false, [weak](foundation::Timer&) {
        if (const auto self = weak.lock()) self->fail();
    });
}

void TapGestureRecognizer::touchesCancelled(const TouchList&, const std::shared_ptr<Event>&) { fail(); }

void TapGestureRecognizer::reset() {
    stopTimer();
    // firstTapLocation_ may stay stale: with the count at 0, the next completed tap overwrites it.
    tapsCompleted_ = 0;
    tapStarts_.clear();
}

bool TapGestureRecognizer::canBePreventedByGestureRecognizer(const GestureRecognizer& preventing) const {
    const auto* tap = dynamic_cast<const TapGestureRecognizer*>(&preventing);
    return !tap || tap->numberOfTapsRequired_ >= numberOfTapsRequired_;
}

void TapGestureRecognizer::fail() {
    stopTimer();
    setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

} // namespace ui
