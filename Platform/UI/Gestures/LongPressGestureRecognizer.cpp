/*
 * Recognizes fingers held still, with a one-shot timer as the only way to begin. touchesBegan
 * records where the fingers landed and schedules the timer once the required number is down; its
 * block moves the state to began if the recognizer is still possible. Until then a lift or too
 * much movement goes through fail, which stops the timer first; after that the same touch events
 * report changed, ended or cancelled.
 */
#include "Platform/UI/Gestures/LongPressGestureRecognizer.h"

#include "Platform/Foundation/Timer.h"

#include <cmath>

namespace ui {

using State = GestureRecognizerState;

LongPressGestureRecognizer::~LongPressGestureRecognizer() { stopTimer(); }

void LongPressGestureRecognizer::touchesBegan(const TouchList& touches, const std::shared_ptr<Event>&) {
    if (state() != State::Possible) return;
    for (const auto& touch : touches) starts_.emplace_back(touch, touch->locationInView(nullptr));
    if (starts_.size() > numberOfTouchesRequired_) return fail();
    if (starts_.size() < numberOfTouchesRequired_) return;
    // The block holds the recognizer weakly, so a pending timer does not by itself keep it alive.
    std::weak_ptr<LongPressGestureRecognizer> weak = sharedSelf<LongPressGestureRecognizer>();
    timer_ = foundation::Timer::scheduledTimer(minimumPressDuration_, false, [weak](foundation::Timer&) {
        if (const auto self = weak.lock(); self && self->state() == State::Possible) self->setState(State::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const TouchList&, const std::shared_ptr<Event>&) {
    if (state() != State::Possible) return setState(State::Changed);
    for (const auto& [touch, start] : starts_) {
        const graphics::Point location = touch->locationInView(nullptr);
        // Measured from the touch-down point, not the last step: with the default 10, an offset of
        // (6, 8) still passes.
        if (std::hypot(location.x - start.x, location.y - start.y) > allowableMovement_) return fail();
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchList&, const std::shared_ptr<Event>&) {
    if (state() == State::Possible) return fail();
    setState(State::Ended);
}

void LongPressGestureRecognizer::touchesCancelled(const TouchList&, const std::shared_ptr<Event>&) {
    if (state() == State::Possible) return fail();
    setState(State::Cancelled);
}

void LongPressGestureRecognizer::reset() {
    stopTimer();
    starts_.clear();
}

void LongPressGestureRecognizer::fail() {
    stopTimer();
    setState(State::Failed);
}

void LongPressGestureRecognizer::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

} // namespace ui
