#pragma once

#include <memory>

namespace ui {

class TransitionContext;

// An interaction controller: drives a transition's progress by hand (a
// gesture) instead of letting its animations run (the platform's
// interactive-transitioning protocol).
class ViewControllerInteractiveTransitioning {
public:
    virtual ~ViewControllerInteractiveTransitioning() = default;

    // Starts the transition of `context` (the context's animation
    // controller is asked to animate, its animations held by the driver).
    virtual void startInteractiveTransition(const std::shared_ptr<TransitionContext>& context) = 0;
    // How fast the rest of the transition runs once the hand lets go.
    virtual double completionSpeed() const { return 1; }
};

} // namespace ui
