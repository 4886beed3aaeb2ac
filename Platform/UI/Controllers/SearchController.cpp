/*
 * Ties a search bar to a presented controller that holds the results. Bar events arrive through
 * the SearchBarDelegate methods and lead to setActive, which presents or dismisses the controller,
 * or to updateResults. To present, barOwner finds the presenting controller from the bar's place
 * in the responder chain, and uncoverBar then shrinks the presented view if it would cover the
 * bar. The active_ flag guards against repeated changes, and the delegate and updater are held
 * weakly and looked up when needed.
 */
#include "Platform/UI/Controllers/SearchController.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Controllers/NavigationController.h"

namespace ui {

std::shared_ptr<SearchController> SearchController::create(ViewControllerPtr searchResultsController) {
    auto controller = std::make_shared<SearchController>();
    controller->resultsController_ = std::move(searchResultsController);
    controller->searchBar_ = SearchBar::create();
    // The bar's link back is weak, since the controller owns the bar. It is separate from the
    // bar's delegate, which stays free for the application.
    controller->searchBar_->controller_ = std::static_pointer_cast<SearchBarDelegate>(controller);
    controller->setModalPresentationStyle(ModalPresentationStyle::OverCurrentContext);
    if (controller->resultsController_) controller->addChildViewController(controller->resultsController_);
    return controller;
}

void SearchController::loadView() {
    auto view = std::make_shared<View>(graphics::Screen::main()->bounds());
    view->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    if (resultsController_) {
        const ViewPtr& results = resultsController_->view();
        results->setFrame(view->bounds());
        results->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        view->addSubview(results);
    }
    setView(std::move(view));
    updateBackground();
    // Completes the containment that create began with addChildViewController, once the results
    // view is in place.
    if (resultsController_) resultsController_->didMoveToParentViewController(sharedSelf<ViewController>());
}

void SearchController::setObscuresBackgroundDuringPresentation(bool obscures) {
    obscuresBackground_ = obscures;
    updateBackground();
}

void SearchController::updateBackground() {
    // Asking for the view only if loaded keeps a setter from loading it early; loadView calls this
    // method itself and so picks up the stored setting.
    const ViewPtr& view = viewIfLoaded();
    if (!view) return;
    view->setBackgroundColor(obscuresBackground_ ? std::optional(graphics::Color::rgba(0, 0, 0, 0.2)) : std::nullopt);
    view->setUserInteractionEnabled(obscuresBackground_ || resultsController_);
}

// Walks up from the bar to the nearest controller. If that is a navigation controller, the stacked
// controller whose item holds this search is returned instead, or the navigation controller itself
// if none does. The result is null for a bar that is under no controller.
ViewControllerPtr SearchController::barOwner() const {
    for (auto responder = searchBar_->nextResponder(); responder; responder = responder->nextResponder()) {
        auto controller = std::dynamic_pointer_cast<ViewController>(responder);
        if (!controller) continue;
        // A bar in a navigation bar belongs to the item that holds it.
        if (const auto navigation = std::dynamic_pointer_cast<NavigationController>(controller))
            for (const auto& item : navigation->viewControllers())
                if (item->navigationItem()->searchController().get() == this) return item;
        return controller;
    }
    return nullptr;
}

void SearchController::setActive(bool active) {
    foundation::assertMainThread();
    if (active == active_) return;
    const auto self = sharedSelf<SearchController>();
    // Set before anything is told or presented, so a nested call with the same value returns at
    // the check above.
    active_ = active;
    searchBar_->setShowsCancelButton(active, true);
    const auto delegate = delegate_.lock();
    const auto weak = weakSelf<SearchController>();
    // Makes a completion that may run after the transition: it does nothing if the controller or
    // delegate is gone by then, and it tells the delegate set at that moment.
    const auto tell = [weak](void (SearchControllerDelegate::*call)(SearchController&)) {
        return [weak, call] {
            const auto controller = weak.lock();
            const auto listener = controller ? controller->delegate_.lock() : nullptr;
            if (listener) (listener.get()->*call)(*controller);
        };
    };
    if (active) {
        if (delegate) delegate->willPresentSearchController(*this);
        if (const auto owner = barOwner()) {
            owner->presentViewController(self, true, tell(&SearchControllerDelegate::didPresentSearchController));
            // Comes after the presentation call because it needs the view's superview and the
            // presenting controller.
            uncoverBar();
        } else tell (&SearchControllerDelegate::didPresentSearchController)();
        updateResults();
        return;
    }
    if (delegate) delegate->willDismissSearchController(*this);
    // A search that became active without an owner was never presented, so there is nothing to
    // dismiss and the delegate hears at once.
    if (presentingViewController())
        dismissViewControllerAnimated(true, tell(&SearchControllerDelegate::didDismissSearchController));
    else tell (&SearchControllerDelegate::didDismissSearchController)();
}

void SearchController::uncoverBar() {
    const ViewPtr& view = viewIfLoaded();
    const auto presenter = presentingViewController();
    const ViewPtr container = view ? view->superview() : nullptr;
    // A bar outside the presenter's own view is left as it is.
    if (!container || !presenter || !presenter->isViewLoaded() || !searchBar_->isDescendantOfView(*presenter->view()))
        return;
    // Converted to the container's coordinates, which the view's frame uses. With a frame from 0
    // to 800 and a bar ending at 156, the view moves to 156 and becomes 644 tall.
    const double barBottom = searchBar_->convertRectToView(searchBar_->bounds(), container.get()).maxY();
    graphics::Rect frame = view->frame();
    if (barBottom <= frame.minY() || barBottom >= frame.maxY()) return;
    // The height comes first: maxY depends on the origin, so moving that first would give a wrong
    // height.
    frame.size.height = frame.maxY() - barBottom;
    frame.origin.y = barBottom;
    view->setFrame(frame);
}

void SearchController::updateResults() {
    if (const auto updater = updater_.lock()) updater->updateSearchResultsForSearchController(*this);
}

void SearchController::searchBarTextDidBeginEditing(SearchBar& /*searchBar*/) { setActive(true); }

void SearchController::searchBarTextDidChange(SearchBar& /*searchBar*/, const std::string& /*searchText*/) {
    updateResults();
}

void SearchController::searchBarCancelButtonClicked(SearchBar& searchBar) {
    // The text is cleared before editing ends, so listeners told of the end already read an empty
    // field. The search becomes inactive even if the field refuses to resign.
    searchBar.setText("");
    searchBar.resignFirstResponder();
    setActive(false);
}

} // namespace ui
