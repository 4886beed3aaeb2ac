#pragma once

// Sliding a tab bar controller's tab bar below the bottom of the screen
// and back (the tab bar controller category "HideShow"). Only controllers
// of the opt-in class OVDHidableTabBarController hide their bar; for any
// other tab bar controller the calls do nothing.

#include "Platform/Graphics/Rect.h"
#include "Platform/UI/Controllers/TabBarController.h"

#include <memory>

// A tab bar controller whose bar can be hidden: to hide it, the view grows
// by the bar's height (the bar ends up below the screen) and keeps that
// frame through every layout pass and size change until the bar is shown
// again. Whether the bar is hidden is kept as a flag of its own, so a view
// that had no height when it hid its bar can still show it again.
class OVDHidableTabBarController : public ui::TabBarController {
public:
    // Hiding: the view's current frame is stored as the shown frame and the
    // moved frame (one bar's height taller) is animated to (0.3 s, or 0 when
    // not animated), laid out inside the animation; the bar hides when the
    // animation completes. Showing: the bar shows at once and the view
    // goes back to the shown frame inside the animation, both stored frames
    // cleared. Nothing happens when the bar is already as asked.
    void setTabBarVisible(bool visible, bool animated);
    bool tabBarIsVisible() const { return !tabBarHidden_; }

    // The view's frame with the bar shown, and the frame that puts the bar
    // below the screen: stored while the bar is hidden, zero otherwise.
    graphics::Rect originalFrameView() const { return originalFrameView_; }
    void setOriginalFrameView(const graphics::Rect& frame) { originalFrameView_ = frame; }
    graphics::Rect movedFrameView() const { return movedFrameView_; }
    void setMovedFrameView(const graphics::Rect& frame) { movedFrameView_ = frame; }
    // Stores both frames for a view at `origin` of `size` (the moved one one
    // bar's height taller).
    void updateStoredFramesWithOrigin(graphics::Point origin, graphics::Size size);

    // While the bar is hidden the view keeps the moved frame, and a size
    // change stores the frames anew for the new size.
    void viewWillLayoutSubviews() override;
    void viewWillTransitionToSize(graphics::Size size,
                                  const std::shared_ptr<ui::TransitionCoordinator>& coordinator) override;

private:
    bool tabBarHidden_ = false;
    graphics::Rect originalFrameView_;
    graphics::Rect movedFrameView_;
};

// For any tab bar controller: setTabBarVisible of an
// OVDHidableTabBarController, nothing for others.
void setTabBarVisible(ui::TabBarController& controller, bool visible, bool animated);
// True for a controller that cannot hide its bar.
bool tabBarIsVisible(const ui::TabBarController& controller);
