#pragma once

// The controls library's own spelling of the visible-controller walk (the
// window category "OVDVisibleViewController"); the same walk, the same
// result as ov_visibleViewController.

#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Views/Window.h"

ui::ViewControllerPtr ovd_visibleViewController(const ui::Window& window);
ui::ViewControllerPtr ovd_getVisibleViewControllerFrom(const ui::ViewControllerPtr& controller);
