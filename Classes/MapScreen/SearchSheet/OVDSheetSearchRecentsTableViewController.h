#pragma once

#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/MapScreen/Search/OVSearch.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchAmenitiesCellDelegate.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchContentViewController.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentsDataSource.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentsStore.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentsTableViewControllerDelegate.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Controllers/TableViewController.h"
#include "controls/Views/OVDTableView.h"
#include "controls/Views/OVDTableViewDelegate.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the search sheet shows while its field is empty: the amenity
// shortcuts of the location and, under a "RECENT" header, the last
// results the user chose, newest first. The recents are kept per
// application in user defaults (OVDSheetSearchRecentsStore); when the view
// loads they are found on the server again in one search, under the
// table's loading indicator, so that the rows show current objects. A new
// choice shows at once. Taps go to the delegate.
//
// Create with std::make_shared. Main thread only.
class OVDSheetSearchRecentsTableViewController : public ui::TableViewController,
                                                 public OVDTableViewDelegate,
                                                 public OVDSheetSearchAmenitiesCellDelegate,
                                                 public OVDSheetSearchContentViewController {
public:
    using RecentsCompletion = std::function<void(const std::vector<OVDSearchResultDisplayablePtr>& results,
                                                 const foundation::ErrorPtr& error)>;

    // The page size of the search that finds the recents again.
    static constexpr std::int64_t RecentsSearchPageSize = 20;
    static constexpr double AmenitiesEstimatedHeight = 115;
    static constexpr double RecentEstimatedHeight = 64;
    static constexpr double RecentsHeaderHeight = 25;

    // The recents of application `appKey` (required: throws
    // InternalInconsistencyException without one), kept in `defaults`.
    explicit OVDSheetSearchRecentsTableViewController(
        const std::shared_ptr<const OVEditorKey>& appKey,
        std::shared_ptr<foundation::UserDefaults> defaults = foundation::UserDefaults::standardUserDefaults());

    std::weak_ptr<OVDSheetSearchRecentsTableViewControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<OVDSheetSearchRecentsTableViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::shared_ptr<OVDSheetSearchRecentsDataSource>& dataSource() const { return dataSource_; }
    const OVEditorKeyPtr& appKey() const { return store_.appKey(); }
    // The table, once the view is loaded.
    std::shared_ptr<OVDTableView> ovdTableView() const { return ovdTableView_.lock(); }
    // The search that finds the stored recents, while it runs and after.
    const OVSearchPtr& searchForRecents() const { return searchForRecents_; }

    // Makes the amenity shortcuts (see OVDSheetSearchRecentsDataSource).
    void setFacilityPlacemarks(const std::optional<std::vector<OVPlacemarkPtr>>& placemarks,
                               std::vector<std::string> facilityTypes);
    // Remembers `result`, chosen at `timestamp`, first among the recents,
    // stored and shown. A nearby-search result is remembered as its
    // placemark, which the recents search can find again. A missing result
    // throws InternalInconsistencyException and records nothing.
    void addRecentWith(const OVDSearchResultDisplayablePtr& result, foundation::Date timestamp);
    // Forgets the application's stored recents.
    void clearRecentItems() { store_.clearRecentItems(); }

    std::string derivedRecentsKey() const { return store_.derivedRecentsKey(); }
    std::vector<OVDSheetSearchRecentItemPtr> getPersistedRecentsItems() const {
        return store_.getPersistedRecentsItems();
    }
    void persistRecent(const OVDSheetSearchRecentItemPtr& item) { store_.persistRecent(item); }
    // Finds the items' objects on the server and hands them, in the items'
    // order, to `completion` (on the main queue, always later); on an error
    // no results and the error. Items whose object is gone are left out.
    void getObjectsWithRecentItems(const std::vector<OVDSheetSearchRecentItemPtr>& items, RecentsCompletion completion);

    // ---- View
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- Table delegate
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView& tableView,
                                                          const ui::IndexPath& indexPath) override;
    bool shouldHighlightRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    double estimatedHeightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
    double heightForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    // Handled, by doing nothing: the table shows no error of its own.
    bool tableViewRetryButtonTapped(OVDTableView& tableView) override;

    // ---- Amenities cell
    void amenitiesCell(OVDSheetSearchAmenitiesCell& cell, long index) override;

private:
    void registerCells(ui::TableView& tableView);
    void loadRecents();
    bool isAmenitiesRow(const ui::IndexPath& indexPath) const;
    void reloadTable();

    std::weak_ptr<OVDSheetSearchRecentsTableViewControllerDelegate> delegate_;
    std::shared_ptr<OVDSheetSearchRecentsDataSource> dataSource_;
    OVDSheetSearchRecentsStore store_;
    std::weak_ptr<OVDTableView> ovdTableView_;
    OVSearchPtr searchForRecents_;
};
