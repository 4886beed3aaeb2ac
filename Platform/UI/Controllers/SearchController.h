#pragma once

#include "Platform/UI/Controllers/SearchBar.h"
#include "Platform/UI/Controllers/SearchControllerDelegate.h"
#include "Platform/UI/Controllers/ViewController.h"

#include <memory>

namespace ui {

// A search bar and the controller that shows its results. Beginning to
// edit in the bar makes the search controller active; its cancel button
// clears the text and makes it inactive. Becoming active, it shows the
// bar's cancel button and presents itself (animated, over the current
// context) from the controller whose view holds the bar (for a bar in a
// navigation bar, the controller whose navigation item holds the search
// controller), its view dimming what is beneath (unless
// obscuresBackgroundDuringPresentation is off) and holding the results
// controller's view; a bar inside the covered view (a table's header)
// stays uncovered, the search controller's view starting below it. Without
// a results controller and without dimming, touches pass through its view
// to the content beneath, which then shows the results. Becoming inactive,
// it dismisses itself. The delegate hears will/did present and dismiss
// around these (the "did" ones when the transition ends), and the results
// updater is asked to update when it becomes active and whenever the text
// changes. Create with create. Main thread only.
class SearchController : public ViewController, public SearchBarDelegate {
public:
    static std::shared_ptr<SearchController> create(ViewControllerPtr searchResultsController);

    const ViewControllerPtr& searchResultsController() const { return resultsController_; }
    const std::shared_ptr<SearchBar>& searchBar() const { return searchBar_; }

    bool isActive() const { return active_; }
    void setActive(bool active);

    std::weak_ptr<SearchControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<SearchControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::weak_ptr<SearchResultsUpdating> searchResultsUpdater() const { return updater_; }
    void setSearchResultsUpdater(std::weak_ptr<SearchResultsUpdating> updater) { updater_ = std::move(updater); }
    // True unless set.
    bool obscuresBackgroundDuringPresentation() const { return obscuresBackground_; }
    void setObscuresBackgroundDuringPresentation(bool obscures);

    void loadView() override;

    // SearchBarDelegate (from its bar)
    void searchBarTextDidBeginEditing(SearchBar& searchBar) override;
    void searchBarTextDidChange(SearchBar& searchBar, const std::string& searchText) override;
    void searchBarCancelButtonClicked(SearchBar& searchBar) override;

private:
    // The first controller along the bar's responder chain.
    ViewControllerPtr barOwner() const;
    // Dims or not, and takes touches or lets them through.
    void updateBackground();
    void updateResults();
    // The platform lifts a bar that stands in the presenting controller's
    // content (a table's header) above the presentation; here the bar stays
    // where it is and the presentation starts below it, so the bar stays
    // visible and takes its touches.
    void uncoverBar();

    ViewControllerPtr resultsController_;
    std::shared_ptr<SearchBar> searchBar_;
    bool active_ = false;
    bool obscuresBackground_ = true;
    std::weak_ptr<SearchControllerDelegate> delegate_;
    std::weak_ptr<SearchResultsUpdating> updater_;
};

} // namespace ui
