#pragma once

// The view controller on screen in a window (the window category
// "visibleViewController").

#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Views/Window.h"

// getVisibleViewControllerFrom applied to the window's root view controller.
ui::ViewControllerPtr ov_visibleViewController(const ui::Window& window);
// From `controller`: the same walk from a navigation controller's visible
// controller, else from a tab bar controller's selected controller, else
// from the controller a controller presents; else the controller itself;
// nullptr for nullptr.
ui::ViewControllerPtr getVisibleViewControllerFrom(const ui::ViewControllerPtr& controller);

// Does nothing; a host that links the kit statically references it so that
// the linker keeps this file.
void UIWindowVisibileViewControllerInclude();
