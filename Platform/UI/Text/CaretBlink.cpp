/*
 * Switches the caret between shown and hidden with a repeating timer, which restart() replaces and
 * stop() drops.
 */
#include "Platform/UI/Text/CaretBlink.h"

#include "Platform/UI/Views/Application.h"

#include <utility>

namespace ui {

CaretBlink::~CaretBlink() {
    if (timer_) timer_->invalidate();
}

void CaretBlink::restart() {
    if (timer_) timer_->invalidate();
    timer_ = nullptr;
    const bool wasShown = std::exchange(shown_, true);
    if (Application::shared()->prefersNonBlinkingTextInsertionIndicator()) {
        if (!wasShown) changed_();
        return;
    }
    // The timer dies with this object, so `this` holds.
    timer_ = foundation::Timer::scheduledTimer(BlinkInterval, true, [this](foundation::Timer&) {
        shown_ = !shown_;
        changed_();
    });
    // Runs after the new timer is stored; a restart while the caret is already shown makes no
    // call, since isShown() did not change.
    if (!wasShown) changed_();
}

void CaretBlink::stop() {
    if (timer_) timer_->invalidate();
    timer_ = nullptr;
    if (std::exchange(shown_, false)) changed_();
}

} // namespace ui
