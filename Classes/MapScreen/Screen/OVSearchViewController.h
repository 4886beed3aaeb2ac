#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Classes/Directions/OVSearchViewControllerDelegate.h"
#include "Classes/Location/OVLocationDataManager.h"
#include "Classes/MapScreen/Search/OVLocalSearch.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/UI/Controllers/SearchBar.h"
#include "Platform/UI/Controllers/SearchBarDelegate.h"
#include "Platform/UI/Controllers/SearchController.h"
#include "Platform/UI/Controllers/SearchControllerDelegate.h"
#include "Platform/UI/Controllers/TableViewController.h"
#include "Platform/UI/Lists/TableViewDataSource.h"
#include "Platform/UI/Lists/TableViewDelegate.h"
#include "Platform/UI/Text/Label.h"

#include <memory>
#include <string>
#include <vector>

class OVSearchViewController;
using OVSearchViewControllerPtr = std::shared_ptr<OVSearchViewController>;

// A full-screen table of places with a search bar in the navigation bar:
// the user types the name of a place and picks one row, which the delegate
// hears (the directions calculation presents it, wrapped in a navigation
// controller, when the user must choose where a route starts). Every change
// of the text runs a start search of the nearby search (OVLocalSearch); an
// empty text shows a help text with example searches from the application's
// client location data. The keyboard comes up 0.3 s after the screen has
// appeared.
//
// Create with std::make_shared; main thread only.
class OVSearchViewController : public ui::TableViewController,
                               public ui::SearchBarDelegate,
                               public OVLocationDataManagerDelegate,
                               public ui::SearchResultsUpdating,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate {
public:
    static constexpr const char* CellReuseIdentifier = "OVSearchResultCell";
    static constexpr double HelpTextFontSize = 15.0;
    static constexpr double KeyboardDelay = 0.3;
    static constexpr std::size_t MaximumExampleCount = 3;

    // A plain table titled "Search" over the places of application `app`
    // (a copy is kept).
    explicit OVSearchViewController(const std::shared_ptr<const OVEditorKey>& app);
    ~OVSearchViewController() override;

    std::shared_ptr<OVSearchViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<OVSearchViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const OVEditorKeyPtr& appKey() const { return appKey_; }
    // Made on first use: shows the results in this table, dims nothing.
    const std::shared_ptr<ui::SearchController>& searchController();
    // Made when the view loads.
    const std::shared_ptr<ui::Label>& helpLabel() const { return helpLabel_; }
    // The search running or run last; setting one cancels the one it replaces.
    const OVLocalSearchPtr& search() const { return search_; }
    void setSearch(OVLocalSearchPtr search);
    // The rows, in the order of the search's answer.
    const std::vector<OVPlacemarkResultPtr>& searchResults() const { return searchResults_; }
    // Made when the view loads; fetches the examples of the help text.
    const std::shared_ptr<OVLocationDataManager>& locationDataManager() const { return locationDataManager_; }

    // The help text for the examples of client location data (its
    // "search_examples" value; nullptr when missing): up to three strings,
    // each in straight double quotes after "For Example:"; a fixed example
    // text when there are none.
    static std::string helpTextForExamples(const foundation::JSON* examples);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // ui::SearchBarDelegate
    // Runs a start search for non-empty text; empty text clears the rows
    // and shows the help text.
    void searchBarTextDidChange(ui::SearchBar& searchBar, const std::string& searchText) override;
    // Only puts the keyboard away.
    void searchBarSearchButtonClicked(ui::SearchBar& searchBar) override;
    // Tells the delegate; without one that hears it, the screen (with what
    // presents it) is dismissed.
    void searchBarCancelButtonClicked(ui::SearchBar& searchBar) override;

    // OVLocationDataManagerDelegate: sets the help text.
    bool locationDataManagerDidFetchData(OVLocationDataManager& manager) override;

    // ui::SearchResultsUpdating: the search bar's text, as a text change.
    void updateSearchResultsForSearchController(ui::SearchController& controller) override;

    // ui::TableViewDataSource
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // ui::TableViewDelegate: tells the delegate of the row's result; the
    // row stays selected and the screen stays up.
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void buildHelpLabel();
    void showResults(const OVPlacemarkResponsePtr& response);

    std::weak_ptr<OVSearchViewControllerDelegate> delegate_;
    OVEditorKeyPtr appKey_;
    std::shared_ptr<ui::SearchController> searchController_;
    std::shared_ptr<ui::Label> helpLabel_;
    OVLocalSearchPtr search_;
    std::vector<OVPlacemarkResultPtr> searchResults_;
    std::shared_ptr<OVLocationDataManager> locationDataManager_;
};
