/*
 * Both functions forward to the walk in WindowVisibleViewController, so a change to that walk
 * takes effect here as well.
 */
#include "controls/Categories/WindowOVDVisibleViewController.h"

#include "controls/Categories/WindowVisibleViewController.h"

ui::ViewControllerPtr ovd_visibleViewController(const ui::Window& window) { return ov_visibleViewController(window); }

ui::ViewControllerPtr ovd_getVisibleViewControllerFrom(const ui::ViewControllerPtr& controller) {
    return getVisibleViewControllerFrom(controller);
}
