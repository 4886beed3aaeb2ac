#pragma once

#include "Platform/UI/Controllers/ViewControllerAnimatedTransitioning.h"
#include "Platform/UI/Controllers/ViewControllerInteractiveTransitioning.h"

#include <memory>

namespace ui {

class ViewController;

// Hands out the objects that run a presented controller's custom
// transitions (the platform's transitioning delegate). A controller holds
// its delegate weakly; nullptr answers mean the platform's own transition
// (no animation controller) or no interaction (no interaction controller).
class ViewControllerTransitioningDelegate {
public:
    using Animator = std::shared_ptr<ViewControllerAnimatedTransitioning>;
    using Interactor = std::shared_ptr<ViewControllerInteractiveTransitioning>;

    virtual ~ViewControllerTransitioningDelegate() = default;

    virtual Animator animationControllerForPresentedController(const std::shared_ptr<ViewController>& /*presented*/,
                                                               const std::shared_ptr<ViewController>& /*presenting*/,
                                                               const std::shared_ptr<ViewController>& /*source*/) {
        return nullptr;
    }
    virtual Animator animationControllerForDismissedController(const std::shared_ptr<ViewController>& /*dismissed*/) {
        return nullptr;
    }
    virtual Interactor interactionControllerForPresentation(const Animator& /*animator*/) { return nullptr; }
    virtual Interactor interactionControllerForDismissal(const Animator& /*animator*/) { return nullptr; }
};

} // namespace ui
