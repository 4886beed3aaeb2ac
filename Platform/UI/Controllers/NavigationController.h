#pragma once

#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

// A stack of controllers, the top one's view shown below a navigation bar
// that shows their navigation items.
//
// A push or a pop changes the stack (the children) at once. While the
// navigation controller is on screen the controller leaving hears
// viewWillDisappear and the one coming viewWillAppear; when the transition
// ends (TransitionDuration later on the clock when animated, the coming
// view sliding in from the right or the leaving one sliding out; at once
// when not) the leaving view leaves the window, then the leaving
// controller hears viewDidDisappear and the coming one viewDidAppear. A
// pushed controller hears didMoveToParentViewController when its push
// ends; a popped one willMoveToParentViewController(nullptr) at once and
// didMoveToParentViewController(nullptr) when its pop ends. A push or pop
// during another transition ends that one at once first.
//
// Children fill the view, under the bar, unless their
// edgesForExtendedLayout leave out the top edge while the bar shows, in
// which case they start below the bar. Create with std::make_shared. Main
// thread only.
class NavigationController : public ViewController {
public:
    NavigationController() = default;
    // Must be called on an object owned by a std::shared_ptr: use create.
    static std::shared_ptr<NavigationController> create(const ViewControllerPtr& root);

    // The stack, bottom first.
    const std::vector<ViewControllerPtr>& viewControllers() const { return stack_; }
    // Replaces the stack; the old top disappears and the new one appears
    // at once when they differ. Controllers that leave the stack are
    // removed from it, those that join are added.
    void setViewControllers(const std::vector<ViewControllerPtr>& controllers, bool animated);
    ViewControllerPtr topViewController() const;
    // The top controller, or the controller presented over the navigation
    // controller when there is one.
    ViewControllerPtr visibleViewController() const;

    // Pushing nothing or a controller already on the stack throws
    // foundation::Exception (InvalidArgumentException).
    void pushViewController(const ViewControllerPtr& controller, bool animated);
    // The popped controller; nullptr (nothing changes) with one left.
    ViewControllerPtr popViewControllerAnimated(bool animated);
    // The popped controllers, bottom first; none when the root is on top.
    std::vector<ViewControllerPtr> popToRootViewControllerAnimated(bool animated);
    // Pops down to `controller` (on the stack); the popped ones, bottom first.
    std::vector<ViewControllerPtr> popToViewController(const ViewControllerPtr& controller, bool animated);

    const std::shared_ptr<NavigationBar>& navigationBar();
    bool isNavigationBarHidden() const { return navigationBarHidden_; }
    // Shows or hides the bar (at once: the bar does not slide here) and
    // lays the top view out again.
    void setNavigationBarHidden(bool hidden, bool animated);

    void loadView() override;
    void viewWillLayoutSubviews() override;
    std::string description() const override;

protected:
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }

private:
    // Moves from the current top to `coming`, taking `popped` (top first)
    // off the stack.
    // Moves from `leaving` (the top before; may be none) to `coming`, the
    // new top; at the end `removed` leave the children and `added` hear
    // that they moved to this parent.
    void transition(const ViewControllerPtr& leaving, const ViewControllerPtr& coming,
                    std::vector<ViewControllerPtr> added, std::vector<ViewControllerPtr> removed, bool push,
                    bool animated);
    void finishPendingTransition();
    void layoutChild(const ViewControllerPtr& child);
    void updateBarItems();

    std::vector<ViewControllerPtr> stack_;
    std::shared_ptr<NavigationBar> navigationBar_;
    bool navigationBarHidden_ = false;
    std::function<void()> pendingFinish_;
};

} // namespace ui
