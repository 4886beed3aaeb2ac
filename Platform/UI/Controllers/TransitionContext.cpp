/*
 * Carries one transition from its start to its end: the controllers, the container, the progress
 * and a handler that settles the outcome. The interactive calls just record progress and
 * cancellation; the transition ends when completeTransition is called, which runs the handler
 * first and tells the animation controller afterwards.
 */
#include "Platform/UI/Controllers/TransitionContext.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Controllers/ViewController.h"

#include <algorithm>

namespace ui {

TransitionContext::TransitionContext(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                                     ViewPtr container, bool animated,
                                     std::shared_ptr<ViewControllerAnimatedTransitioning> animator,
                                     CompletionHandler handler)
    : from_(std::move(from)), to_(std::move(to)), container_(std::move(container)), animated_(animated),
      animator_(std::move(animator)), handler_(std::move(handler)) {}

std::shared_ptr<ViewController> TransitionContext::viewControllerForKey(TransitionContextKey key) const {
    return key == TransitionContextKey::From ? from_ : to_;
}

ViewPtr TransitionContext::viewForKey(TransitionContextKey key) const {
    const auto controller = viewControllerForKey(key);
    return controller ? controller->viewIfLoaded() : nullptr;
}

graphics::Rect TransitionContext::finalFrameForViewController(const std::shared_ptr<ViewController>& controller) const {
    // An empty rectangle for the controller leaving, and without a container.
    return controller == to_ && container_ ? container_->bounds() : graphics::Rect{};
}

void TransitionContext::updateInteractiveTransition(double percentComplete) {
    percentComplete_ = std::clamp(percentComplete, 0.0, 1.0);
}

void TransitionContext::finishInteractiveTransition() { cancelled_ = false; }

void TransitionContext::cancelInteractiveTransition() { cancelled_ = true; }

void TransitionContext::completeTransition(bool didComplete) {
    foundation::assertMainThread();
    if (completed_) return;
    // Set before the callbacks run, so a completeTransition call from inside one returns at the
    // check above.
    completed_ = true;
    // The handler may drop the last other reference to this context.
    const auto self = sharedSelf<TransitionContext>();
    if (handler_) std::exchange(handler_, {})(didComplete);
    if (animator_) animator_->animationEnded(didComplete);
}

} // namespace ui
