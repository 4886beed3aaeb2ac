#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/ViewControllerInteractiveTransitioning.h"

#include <memory>
#include <vector>

namespace ui {

// An interaction controller that scrubs the animation controller's own
// animations (the platform's percent-driven interactive transition).
// startInteractiveTransition asks the animation controller to animate with
// its view animations held at their start; updateInteractiveTransition
// shows them at a fraction of the transition's duration. When the hand lets
// go, finishInteractiveTransition runs the rest forwards and
// cancelInteractiveTransition runs them back to where they started, each at
// completionSpeed, on the clock; when they stop, the animation controller's
// completions run as for a plain transition (with the context cancelled or
// not). A cancelled transition also puts the animated properties back to
// the values they started from. Calls before the transition starts only
// set the fraction it starts at. Create with std::make_shared. Main thread
// only.
class PercentDrivenInteractiveTransition : public foundation::Object, public ViewControllerInteractiveTransitioning {
public:
    void startInteractiveTransition(const std::shared_ptr<TransitionContext>& context) override;

    // 1 unless set; must be positive.
    double completionSpeed() const override { return completionSpeed_; }
    void setCompletionSpeed(double speed) { completionSpeed_ = speed; }
    // The animation controller's transitionDuration; 0 before the start.
    double duration() const { return duration_; }
    double percentComplete() const { return percentComplete_; }

    void updateInteractiveTransition(double percentComplete);
    void finishInteractiveTransition();
    void cancelInteractiveTransition();

private:
    void showPercent();
    void release(double speed);

    double completionSpeed_ = 1;
    double duration_ = 0;
    double percentComplete_ = 0;
    std::shared_ptr<TransitionContext> context_;
    std::vector<ViewAnimation::CapturedAnimation> animations_;
};

} // namespace ui
