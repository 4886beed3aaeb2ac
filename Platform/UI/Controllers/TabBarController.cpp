/*
 * Keeps a list of child controllers, an index into it and a tab bar in step, with the selected
 * child's view lying below the bar. Taps on the bar and outside calls meet in setSelectedIndex,
 * which hands on to select; that swaps the views and, as automatic forwarding is off, sends the
 * appearance calls itself. Bar and view are both made late, so select and updateBarItems check for
 * them and otherwise leave the state for tabBar and loadView to pick up.
 */
#include "Platform/UI/Controllers/TabBarController.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>
#include <sstream>

namespace ui {

const std::shared_ptr<TabBar>& TabBarController::tabBar() {
    if (!tabBar_) {
        tabBar_ = std::make_shared<TabBar>();
        tabBar_->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
        tabBar_->setSelectionAction([weak = weakSelf<TabBarController>()](std::size_t index) {
            if (const auto tabs = weak.lock()) tabs->setSelectedIndex(index);
        });
        // tabBar_ has to be set by now, since updateBarItems returns at once without it.
        updateBarItems();
    }
    return tabBar_;
}

void TabBarController::loadView() {
    auto view = std::make_shared<View>(graphics::Screen::main()->bounds());
    view->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    view->addSubview(tabBar());
    // Uses tabBar_ directly, as the tabBar() call above has made it. Asking for view() loads the
    // selected child's view here.
    if (const auto selected = selectedViewController()) view->insertSubviewBelow(selected->view(), tabBar_);
    setView(std::move(view));
}

void TabBarController::viewWillLayoutSubviews() {
    const auto& view = viewIfLoaded();
    const graphics::Rect bounds = view->bounds();
    // A bottom inset of 34 makes the bar 49 + 34 = 83 high.
    const double height = TabBar::ContentHeight + view->safeAreaInsets().bottom;
    tabBar()->setFrame({bounds.origin.x, bounds.origin.y + bounds.size.height - height, bounds.size.width, height});
    if (const auto selected = selectedViewController(); selected && selected->isViewLoaded())
        selected->viewIfLoaded()->setFrame(bounds);
}

ViewControllerPtr TabBarController::selectedViewController() const {
    // NotFound is the largest std::size_t, so it fails this test and gives nullptr.
    return selectedIndex_ < tabs_.size() ? tabs_[selectedIndex_] : nullptr;
}

void TabBarController::setSelectedIndex(std::size_t index) {
    foundation::assertMainThread();
    // Selecting the current tab again sends no appearance calls.
    if (index >= viewControllers().size() || index == selectedIndex_) return;
    select(index);
}

void TabBarController::setSelectedViewController(const ViewControllerPtr& controller) {
    const auto& controllers = viewControllers();
    const auto it = std::find(controllers.begin(), controllers.end(), controller);
    if (it != controllers.end()) setSelectedIndex(std::size_t(it - controllers.begin()));
}

void TabBarController::setViewControllers(const std::vector<ViewControllerPtr>& controllers, bool /*animated*/) {
    foundation::assertMainThread();
    const auto self = sharedSelf<TabBarController>();
    const auto leaving = selectedViewController();
    const std::size_t oldIndex = selectedIndex_;
    const auto has = [](const std::vector<ViewControllerPtr>& list, const ViewControllerPtr& controller) {
        return std::find(list.begin(), list.end(), controller) != list.end();
    };
    std::vector<ViewControllerPtr> added, removed;
    for (const auto& old : tabs_)
        if (!has(controllers, old)) removed.push_back(old);
    for (const auto& controller : controllers)
        if (!has(tabs_, controller)) added.push_back(controller);
    // The matching didMove for these comes out of removeFromParentViewController below; for the
    // added ones it is sent last, when views and bar have settled.
    for (const auto& child : removed) child->willMoveToParentViewController(nullptr);
    for (const auto& child : added) addChildViewController(child);
    tabs_ = controllers;

    selectedIndex_ = NotFound;
    if (!tabs_.empty()) {
        // An old index of 2 stays 2 with three new tabs and becomes 0 with two; NotFound also
        // becomes 0.
        const std::size_t index = oldIndex < tabs_.size() ? oldIndex : 0;
        // The same controller at that index keeps its view, with no appearance calls.
        if (tabs_[index] == leaving) selectedIndex_ = index;
        else select(index, leaving);
    } else if (leaving) {
        const bool onScreen = viewIfLoaded() && viewIfLoaded()->window() && isOnScreenSide();
        if (onScreen) leaving->beginAppearanceTransition(false, false);
        if (leaving->isViewLoaded()) leaving->viewIfLoaded()->removeFromSuperview();
        if (onScreen) leaving->endAppearanceTransition();
    }
    for (const auto& child : removed) {
        if (child->isViewLoaded() && child->viewIfLoaded()->superview() == viewIfLoaded())
            child->viewIfLoaded()->removeFromSuperview();
        child->removeFromParentViewController();
    }
    updateBarItems();
    for (const auto& child : added) child->didMoveToParentViewController(self);
}

void TabBarController::select(std::size_t index) { select(index, selectedViewController()); }

void TabBarController::select(std::size_t index, const ViewControllerPtr& leaving) {
    const auto coming = viewControllers()[index];
    selectedIndex_ = index;
    if (tabBar_) tabBar_->setSelectedItem(coming->tabBarItem());
    const ViewPtr& view = viewIfLoaded();
    // Without a view there is nothing to swap: loadView inserts the selected view later.
    if (!view) return;
    coming->loadViewIfNeeded();
    const bool onScreen = view->window() && isOnScreenSide();
    if (onScreen) {
        if (leaving) leaving->beginAppearanceTransition(false, false);
        coming->beginAppearanceTransition(true, false);
    }
    coming->view()->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    coming->view()->setFrame(view->bounds());
    // Below the bar, so the bar stays visible over a view that fills the bounds.
    view->insertSubviewBelow(coming->view(), tabBar());
    if (leaving && leaving->isViewLoaded() && leaving->viewIfLoaded()->superview() == view)
        leaving->viewIfLoaded()->removeFromSuperview();
    if (onScreen) {
        if (leaving) leaving->endAppearanceTransition();
        coming->endAppearanceTransition();
    }
}

void TabBarController::updateBarItems() {
    if (!tabBar_) return;
    std::vector<TabBarItemPtr> items;
    for (const auto& controller : viewControllers()) items.push_back(controller->tabBarItem());
    tabBar_->setItems(std::move(items));
    // setItems has applied the bar's old selection, which may be out of date by now.
    if (const auto selected = selectedViewController()) tabBar_->setSelectedItem(selected->tabBarItem());
}

std::string TabBarController::description() const {
    std::ostringstream text;
    text << "<TabBarController: " << static_cast<const void*>(this) << "; selected " << selectedIndex_ << ">";
    return text.str();
}

} // namespace ui
