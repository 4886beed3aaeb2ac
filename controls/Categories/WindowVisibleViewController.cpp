/*
 * Finds the controller on screen by recursing from the window's root through containers and
 * presented controllers, until it meets a controller that is no container and presents nothing.
 */
#include "controls/Categories/WindowVisibleViewController.h"

#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/TabBarController.h"

ui::ViewControllerPtr ov_visibleViewController(const ui::Window& window) {
    return getVisibleViewControllerFrom(window.rootViewController());
}

ui::ViewControllerPtr getVisibleViewControllerFrom(const ui::ViewControllerPtr& controller) {
    // Also ends the recursion for a container without a visible or selected child: the result is
    // then nullptr, not the container.
    if (!controller) return nullptr;
    if (const auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(controller))
        return getVisibleViewControllerFrom(navigation->visibleViewController());
    if (const auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(controller))
        return getVisibleViewControllerFrom(tabs->selectedViewController());
    if (auto presented = controller->presentedViewController()) return getVisibleViewControllerFrom(presented);
    return controller;
}

void UIWindowVisibileViewControllerInclude() {}
