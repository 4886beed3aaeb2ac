#pragma once

#include <memory>

namespace ui {

class TransitionContext;

// An animation controller: animates one presentation or dismissal (the
// platform's animated-transitioning protocol). animateTransition arranges
// the views in the context's container view, animates them and calls
// completeTransition on the context when done (from the animation's
// completion, typically with !transitionWasCancelled()).
class ViewControllerAnimatedTransitioning {
public:
    virtual ~ViewControllerAnimatedTransitioning() = default;

    virtual double transitionDuration(const std::shared_ptr<TransitionContext>& context) = 0;
    virtual void animateTransition(const std::shared_ptr<TransitionContext>& context) = 0;
    // After the context's completion: whether the transition completed.
    virtual void animationEnded(bool /*transitionCompleted*/) {}
};

} // namespace ui
