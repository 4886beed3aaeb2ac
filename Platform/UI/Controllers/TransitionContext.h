#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/UI/Controllers/ViewControllerAnimatedTransitioning.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>

namespace ui {

class ViewController;

// Which controller of a transition a lookup asks for.
enum class TransitionContextKey { From, To };

// One custom presentation or dismissal as its animation and interaction
// controllers see it (the platform's transition context): the controller
// leaving ("from") and the one coming ("to"), the container view in which
// the transition takes place, and the call that ends it. For a
// presentation "from" is the presenting controller and "to" the presented
// one; for a dismissal the other way round.
//
// completeTransition ends the transition once (later calls do nothing);
// an interaction controller reports its progress and whether the
// transition is finished or cancelled through the interactive calls.
// Made by the view controllers. Main thread only.
class TransitionContext : public foundation::Object {
public:
    using CompletionHandler = std::function<void(bool didComplete)>;

    TransitionContext(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to, ViewPtr container,
                      bool animated, std::shared_ptr<ViewControllerAnimatedTransitioning> animator,
                      CompletionHandler handler);

    std::shared_ptr<ViewController> viewControllerForKey(TransitionContextKey key) const;
    // The view of that controller, when it is loaded.
    ViewPtr viewForKey(TransitionContextKey key) const;
    const ViewPtr& containerView() const { return container_; }
    bool isAnimated() const { return animated_; }
    // The frame the "to" view ends in: the container's bounds.
    graphics::Rect finalFrameForViewController(const std::shared_ptr<ViewController>& controller) const;

    const std::shared_ptr<ViewControllerAnimatedTransitioning>& animationController() const { return animator_; }

    bool isInteractive() const { return interactive_; }
    void setInteractive(bool interactive) { interactive_ = interactive; }
    double percentComplete() const { return percentComplete_; }
    void updateInteractiveTransition(double percentComplete);
    void finishInteractiveTransition();
    void cancelInteractiveTransition();
    bool transitionWasCancelled() const { return cancelled_; }

    // Ends the transition: the views and appearance callbacks settle as
    // completed or not, then the animation controller hears animationEnded.
    void completeTransition(bool didComplete);
    bool isCompleted() const { return completed_; }

private:
    std::shared_ptr<ViewController> from_;
    std::shared_ptr<ViewController> to_;
    ViewPtr container_;
    bool animated_;
    std::shared_ptr<ViewControllerAnimatedTransitioning> animator_;
    CompletionHandler handler_;
    bool interactive_ = false;
    double percentComplete_ = 0;
    bool cancelled_ = false;
    bool completed_ = false;
};

} // namespace ui
