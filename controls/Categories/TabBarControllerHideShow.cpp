/*
 * Hides a tab bar by making the controller's view taller by the bar's height, which moves the bar
 * past the bottom edge, and shows it by restoring the stored frame. While hidden, layout passes
 * reapply the enlarged frame and size changes recompute it. The free functions forward to this
 * subclass when given one.
 */
#include "controls/Categories/TabBarControllerHideShow.h"

#include "Platform/UI/Animation/ViewAnimation.h"

namespace {

constexpr double kAnimationDuration = 0.3;

} // namespace

void OVDHidableTabBarController::updateStoredFramesWithOrigin(graphics::Point origin, graphics::Size size) {
    originalFrameView_ = {origin, size};
    // With a bar 49 points high, a view of 812 points becomes 861.
    movedFrameView_ = {origin.x, origin.y, size.width, size.height + tabBar()->frame().size.height};
}

void OVDHidableTabBarController::setTabBarVisible(bool visible, bool animated) {
    // Without this return, a second hide would store the enlarged frame as the original.
    if (tabBarIsVisible() == visible) return;
    const double duration = animated ? kAnimationDuration : 0;
    // The animation blocks hold this pointer, which keeps the controller alive until they are
    // released.
    const auto self = std::static_pointer_cast<OVDHidableTabBarController>(sharedSelf<ui::ViewController>());
    const ui::ViewPtr& view = this->view();
    if (!visible) {
        // Set before the animation, so that a layout pass during it already uses the moved frame.
        tabBarHidden_ = true;
        updateStoredFramesWithOrigin(view->frame().origin, view->frame().size);
        ui::ViewAnimation::animateWithDuration(
            duration,
            [self, view] {
                view->setFrame(self->movedFrameView_);
                view->layoutIfNeeded();
            },
            [self](bool) { self->tabBar()->setHidden(true); });
        return;
    }
    // Cleared first, or the layout pass below would put the enlarged frame back.
    tabBarHidden_ = false;
    tabBar()->setHidden(false);
    ui::ViewAnimation::animateWithDuration(duration, [self, view] {
        view->setFrame(self->originalFrameView_);
        self->originalFrameView_ = {};
        self->movedFrameView_ = {};
        view->layoutIfNeeded();
    });
}

void OVDHidableTabBarController::viewWillLayoutSubviews() {
    ui::TabBarController::viewWillLayoutSubviews();
    if (tabBarHidden_) viewIfLoaded()->setFrame(movedFrameView_);
}

void OVDHidableTabBarController::viewWillTransitionToSize(
    graphics::Size size, const std::shared_ptr<ui::TransitionCoordinator>& coordinator) {
    ui::TabBarController::viewWillTransitionToSize(size, coordinator);
    // Hiding keeps the origin, so the current one still fits; the size has to be the coming one.
    if (tabBarHidden_) updateStoredFramesWithOrigin(view()->frame().origin, size);
}

void setTabBarVisible(ui::TabBarController& controller, bool visible, bool animated) {
    if (auto* hidable = dynamic_cast<OVDHidableTabBarController*>(&controller))
        hidable->setTabBarVisible(visible, animated);
}

bool tabBarIsVisible(const ui::TabBarController& controller) {
    const auto* hidable = dynamic_cast<const OVDHidableTabBarController*>(&controller);
    // Other tab bar controllers cannot be hidden this way and count as visible.
    return !hidable || hidable->tabBarIsVisible();
}
