#pragma once

namespace ui {

class SearchController;

// Hears a search controller become active and inactive; every member is
// optional.
class SearchControllerDelegate {
public:
    virtual ~SearchControllerDelegate() = default;

    virtual void willPresentSearchController(SearchController& /*controller*/) {}
    virtual void didPresentSearchController(SearchController& /*controller*/) {}
    virtual void willDismissSearchController(SearchController& /*controller*/) {}
    virtual void didDismissSearchController(SearchController& /*controller*/) {}
};

// Updates the results of a search controller whenever its search changes.
class SearchResultsUpdating {
public:
    virtual ~SearchResultsUpdating() = default;

    virtual void updateSearchResultsForSearchController(SearchController& controller) = 0;
};

} // namespace ui
