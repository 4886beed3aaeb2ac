#pragma once

#include "Platform/UI/Controllers/TabBar.h"
#include "Platform/UI/Controllers/ViewController.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace ui {

// Controllers side by side, one of them (the selected one) shown above a
// tab bar that shows their tab bar items; a tap on an item selects its
// controller. The selected controller's view fills the view, under the
// bar.
//
// Selecting another controller while the tab bar controller is on screen
// is immediate: the one leaving hears viewWillDisappear, the one coming
// viewWillAppear, the views change places, then viewDidDisappear and
// viewDidAppear. Create with std::make_shared. Main thread only.
class TabBarController : public ViewController {
public:
    TabBarController() = default;

    const std::vector<ViewControllerPtr>& viewControllers() const { return tabs_; }
    // Replaces the controllers; the selection stays at its index when that
    // is still valid, else goes to the first (none for none).
    void setViewControllers(const std::vector<ViewControllerPtr>& controllers, bool animated);

    // NotFound while there are no controllers.
    static constexpr std::size_t NotFound = static_cast<std::size_t>(-1);
    std::size_t selectedIndex() const { return selectedIndex_; }
    // An index out of range changes nothing.
    void setSelectedIndex(std::size_t index);
    ViewControllerPtr selectedViewController() const;
    // A controller that is not one of the tabs changes nothing.
    void setSelectedViewController(const ViewControllerPtr& controller);

    // Its frame (along the bottom, the safe area's bottom inset included)
    // and hidden state are the bar's own.
    const std::shared_ptr<TabBar>& tabBar();

    void loadView() override;
    void viewWillLayoutSubviews() override;
    std::string description() const override;

protected:
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }

private:
    void select(std::size_t index);
    void select(std::size_t index, const ViewControllerPtr& leaving);
    void updateBarItems();

    std::vector<ViewControllerPtr> tabs_;
    std::shared_ptr<TabBar> tabBar_;
    std::size_t selectedIndex_ = NotFound;
};

} // namespace ui
