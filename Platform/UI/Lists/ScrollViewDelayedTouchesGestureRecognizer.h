#pragma once

#include "Platform/UI/Gestures/GestureRecognizer.h"

#include <memory>

namespace foundation {
class Timer;
}

namespace ui {

// Holds the touches on a scroll view's content back from the content for
// ScrollView::ContentTouchDelay seconds on the clock, so that a touch that
// starts a scroll never reaches it (the pan takes the touches away when it
// begins). It never recognizes: it fails, letting the touches through,
// when the delay runs out or a finger lifts. Enabled while the scroll view
// delays content touches.
class ScrollViewDelayedTouchesGestureRecognizer : public GestureRecognizer {
public:
    ScrollViewDelayedTouchesGestureRecognizer();
    ~ScrollViewDelayedTouchesGestureRecognizer() override;

    void touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesCancelled(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void reset() override;

protected:
    // Only time and lifting end the delay.
    bool canBePreventedByGestureRecognizer(const GestureRecognizer& preventing) const override;

private:
    void fail();
    void stopTimer();

    std::shared_ptr<foundation::Timer> timer_;
};

} // namespace ui
