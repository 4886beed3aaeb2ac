#include "controls/Categories/WindowVisibleViewController.h"

ui::ViewControllerPtr ov_visibleViewController(const ui::Window& window) {
    return getVisibleViewControllerFrom(window.rootViewController());
}

ui::ViewControllerPtr getVisibleViewControllerFrom(const ui::ViewControllerPtr& controller) {
    if (!controller) return nullptr;
    if (auto presented = controller->presentedViewController()) return getVisibleViewControllerFrom(presented);
    return controller;
}

void UIWindowVisibileViewControllerInclude() {}
