#pragma once

#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/MapScreen/SearchSheet/OVDSearchCoordinatorMetadataDelegate.h"
#include "Classes/MapScreen/SearchSheet/OVDSearchCoordinatorResultsDelegate.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchContentViewController.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultTableViewControllerDelegate.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultType.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultsDataSource.h"
#include "Platform/UI/Controllers/TableViewController.h"
#include "controls/Views/OVDTableView.h"
#include "controls/Views/OVDTableViewDelegate.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Posted (with no object) after five taps on a results table's no-results
// message; a host may observe it to open a hidden screen of its own.
extern const char* const kOVDSheetSearchDebugNotificationName; // "OVDMagicDebugNotification"

class OVDSheetSearchResultsTableViewController;
using OVDSheetSearchResultsTableViewControllerPtr = std::shared_ptr<OVDSheetSearchResultsTableViewController>;

// A list of search results in the search sheet, shown through an
// OVDSheetSearchResultsDataSource in an OVDTableView.
//
// The live table (type OVDSheetSearchResultTypeResult) is the search
// coordinator's results delegate: it shows only the answer to the query
// that started last (rows, the server's error with a retry button, or a
// message that nothing was found). A pushed table is made from a fixed list
// (an amenity's placemarks, a category's results, or a list the map screen
// gives) and hears nothing from the coordinator.
//
// A tap on a row reports what it stands for to the delegate; a category
// row reports the category's placemarks on the current floor.
//
// Make it with std::make_shared. Main thread only.
class OVDSheetSearchResultsTableViewController : public ui::TableViewController,
                                                 public OVDTableViewDelegate,
                                                 public OVDSearchCoordinatorResultsDelegate,
                                                 public OVDSheetSearchContentViewController {
public:
    static constexpr double EstimatedRowHeight = 64;
    // Taps on the no-results message that post the debug notification.
    static constexpr std::size_t DebugTapCount = 5;

    // A plain table with a data source of type OVDSheetSearchResultTypeResult.
    OVDSheetSearchResultsTableViewController();
    // With a data source of that type for the application.
    OVDSheetSearchResultsTableViewController(OVDSheetSearchResultType type,
                                             const std::shared_ptr<const OVEditorKey>& appKey);
    // A pushed table listing `results` for the current floor of
    // `selectedMapKey` (else of `location`), named with `mapsByKey`.
    OVDSheetSearchResultsTableViewController(const std::vector<OVDSearchResultDisplayablePtr>& results,
                                             OVDSheetSearchResultType type, const OVMapsByKey& mapsByKey,
                                             const OVLocationPtr& location,
                                             const std::shared_ptr<const OVEditorKey>& selectedMapKey,
                                             const std::shared_ptr<const OVEditorKey>& appKey);

    std::shared_ptr<OVDSheetSearchResultTableViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<OVDSheetSearchResultTableViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const OVDSheetSearchResultsDataSourcePtr& dataSource() const { return dataSource_; }
    // The table view, once the view is loaded.
    std::shared_ptr<OVDTableView> ovdTableView() const { return ovdTableView_.lock(); }
    // The query of the search started last (live table only).
    const std::optional<std::string>& lastQuery() const { return lastQuery_; }

    // Passed to the data source; a loaded table shows the rows again.
    void setSelectedMapKey(const std::shared_ptr<const OVEditorKey>& mapKey,
                           const std::optional<std::vector<OVPlacemarkPtr>>& placemarks);
    // Empties the data source and reloads the table.
    void clearResults();

    void loadView() override;
    void viewDidLoad() override;

    // Dismisses the presentation this table is part of.
    void cancelTapped();
    // Posts kOVDSheetSearchDebugNotificationName, then asks the delegate to
    // clear the search.
    void debugTapped();

    // ---- Table view delegate
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView& tableView,
                                                          const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    bool shouldHighlightRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    double estimatedHeightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    bool tableViewRetryButtonTapped(OVDTableView& tableView) override;
    std::optional<bool> tableViewIsEmpty(OVDTableView& tableView) override;

    // ---- Search coordinator
    void coordinatorDidStartForQuery(OVDSheetSearchCoordinator& coordinator, const std::string& query) override;
    // Drops an answer to any other query than the last one started, known
    // by the coordinator's combined result for it (a replaced query with the
    // same text is another query). The last query's answer shows whatever
    // its error.
    void coordinatorDidFinishWithResults(OVDSheetSearchCoordinator& coordinator,
                                         const OVDSheetSearchCombinedResultsPtr& results) override;

private:
    void registerCells(ui::TableView& tableView);
    bool isNoticeRow(const ui::IndexPath& indexPath) const;
    void trackSelection(const OVDSearchResultDisplayable& result) const;
    void showError(const foundation::ErrorPtr& error);
    // The no-results message for `query`; false when the table shows
    // another background.
    bool showNoResults(const std::string& query);
    void showRows(const OVDSheetSearchCombinedResultsPtr& results);
    void reloadTable();

    std::weak_ptr<OVDSheetSearchResultTableViewControllerDelegate> delegate_;
    OVDSheetSearchResultsDataSourcePtr dataSource_;
    std::weak_ptr<OVDTableView> ovdTableView_;
    std::optional<std::string> lastQuery_;
    // The combined result the last query started finishes with.
    std::weak_ptr<const OVDSheetSearchCombinedResults> lastQueryResults_;
};
