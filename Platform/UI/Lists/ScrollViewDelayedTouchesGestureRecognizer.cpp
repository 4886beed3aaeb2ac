/*
 * Runs a one-shot timer from the first touch and moves a recognizer that is still Possible to
 * Failed when the timer fires, or when a touch ends or is cancelled. These paths meet in fail(),
 * which drops the timer first; reset() drops it too, so that the next touch can start another.
 */
#include "Platform/UI/Lists/ScrollViewDelayedTouchesGestureRecognizer.h"

#include "Platform/Foundation/Timer.h"
#include "Platform/UI/Lists/ScrollView.h"

namespace ui {

ScrollViewDelayedTouchesGestureRecognizer::ScrollViewDelayedTouchesGestureRecognizer() {
    setDelaysTouchesBegan(true);
    setCancelsTouchesInView(false);
}

ScrollViewDelayedTouchesGestureRecognizer::~ScrollViewDelayedTouchesGestureRecognizer() { stopTimer(); }

void ScrollViewDelayedTouchesGestureRecognizer::touchesBegan(const TouchList&, const std::shared_ptr<Event>&) {
    // A second finger neither restarts the running delay nor starts one after the recognizer has
    // failed.
    if (timer_ || state() != GestureRecognizerState::Possible) return;
    // Weak, so that a pending timer does not keep the recognizer alive.
    std::weak_ptr<ScrollViewDelayedTouchesGestureRecognizer> weak =
        sharedSelf<ScrollViewDelayedTouchesGestureRecognizer>();
    timer_ = foundation::Timer::scheduledTimer(ScrollView::ContentTouchDelay, false, [weak](foundation::Timer&) {
        if (const auto self = weak.lock()) self->fail();
    });
}

void ScrollViewDelayedTouchesGestureRecognizer::touchesEnded(const TouchList&, const std::shared_ptr<Event>&) {
    fail();
}

void ScrollViewDelayedTouchesGestureRecognizer::touchesCancelled(const TouchList&, const std::shared_ptr<Event>&) {
    fail();
}

void ScrollViewDelayedTouchesGestureRecognizer::reset() { stopTimer(); }

bool ScrollViewDelayedTouchesGestureRecognizer::canBePreventedByGestureRecognizer(const GestureRecognizer&) const {
    return false;
}

void ScrollViewDelayedTouchesGestureRecognizer::fail() {
    stopTimer();
    if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Failed);
}

void ScrollViewDelayedTouchesGestureRecognizer::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

} // namespace ui
