/*
 * Runs a table of search results: rows come from a data source, and taps, retries and search
 * answers are turned into calls on the data source, the table or a weakly held delegate. For a
 * live search, the start callback remembers the coordinator's running result, and the finish
 * callback accepts only that object, then shows an error, a no-results message or rows. Data may
 * be set before the view exists, because the data source keeps it and the table reads it once
 * viewDidLoad connects the two. A change to the data source must be followed by a reload, since
 * nothing here makes the table notice it.
 */
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultsTableViewController.h"

#include "Classes/Analytics/Base/OVDAnalyticsSearchEvent.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchCoordinator.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchNoCurrentFloorResultsCell.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultCell.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controllers/BarButtonItem.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "controls/Views/OVDNoResultsView.h"

#include <algorithm>
#include <utility>

// The extern declaration in the header gives this constant external linkage; without it, a const
// pointer at namespace scope would be local to this source file.
const char* const kOVDSheetSearchDebugNotificationName = "OVDMagicDebugNotification";

namespace {

const graphics::Color kCancelTint = graphics::Color::rgba(0.35, 0.42, 0.49, 1);

} // namespace

// A data source exists from construction on, so the other methods use it without a null check.
OVDSheetSearchResultsTableViewController::OVDSheetSearchResultsTableViewController()
    : ui::TableViewController(ui::TableViewStyle::Plain),
      dataSource_(std::make_shared<OVDSheetSearchResultsDataSource>()) {}

OVDSheetSearchResultsTableViewController::OVDSheetSearchResultsTableViewController(
    OVDSheetSearchResultType type, const std::shared_ptr<const OVEditorKey>& appKey)
    : OVDSheetSearchResultsTableViewController() {
    // Replaces the data source made by the delegated constructor. This has to happen before
    // viewDidLoad, which hands the table whichever data source is current at that time.
    dataSource_ = std::make_shared<OVDSheetSearchResultsDataSource>(type, appKey);
}

OVDSheetSearchResultsTableViewController::OVDSheetSearchResultsTableViewController(
    const std::vector<OVDSearchResultDisplayablePtr>& results, OVDSheetSearchResultType type,
    const OVMapsByKey& mapsByKey, const OVLocationPtr& location,
    const std::shared_ptr<const OVEditorKey>& selectedMapKey, const std::shared_ptr<const OVEditorKey>& appKey)
    : OVDSheetSearchResultsTableViewController(type, appKey) {
    // Maps, location and selected map go in ahead of the results, so the current floor and the
    // names are known when setCombinedResults derives the rows. No reload is needed, as the view
    // is not loaded yet.
    dataSource_->setMapsByEditorKey(mapsByKey);
    dataSource_->setCurrentLocation(location);
    dataSource_->setSelectedMapKey(selectedMapKey);
    dataSource_->setCombinedResults(std::make_shared<OVDSheetSearchCombinedResults>("", results, nullptr));
}

void OVDSheetSearchResultsTableViewController::setSelectedMapKey(
    const std::shared_ptr<const OVEditorKey>& mapKey, const std::optional<std::vector<OVPlacemarkPtr>>& placemarks) {
    dataSource_->setSelectedMapKey(mapKey, placemarks);
    reloadTable();
}

void OVDSheetSearchResultsTableViewController::clearResults() {
    dataSource_->clearResults();
    reloadTable();
}

// MARK: - View

void OVDSheetSearchResultsTableViewController::loadView() {
    auto table = std::make_shared<OVDTableView>(graphics::Rect{}, ui::TableViewStyle::Plain);
    // An empty footer: no separators under the last row.
    table->setTableFooterView(std::make_shared<ui::View>(graphics::Rect{}));
    adoptTableView(*table);
    table->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The weak reference has to be taken before the next line moves the table away. The view
    // controller's own table property keeps the table alive; this one only saves a cast to
    // OVDTableView.
    ovdTableView_ = table;
    setTableView(std::move(table));
}

void OVDSheetSearchResultsTableViewController::viewDidLoad() {
    ui::TableViewController::viewDidLoad();
    const auto table = ovdTableView();
    table->setDataSource(dataSource_);
    registerCells(*table);
    // Only a presented table gets a Cancel button. Setup that every table needs belongs above this
    // return.
    if (!presentingViewController()) return;
    auto cancel =
        std::make_shared<ui::BarButtonItem>(ui::BarButtonSystemItem::Cancel, sharedSelf<foundation::Object>(),
                                            ui::Selector(&OVDSheetSearchResultsTableViewController::cancelTapped));
    cancel->setTintColor(kCancelTint);
    navigationItem()->setRightBarButtonItem(cancel);
}

void OVDSheetSearchResultsTableViewController::registerCells(ui::TableView& tableView) {
    tableView.registerClass<OVDSheetSearchResultCell>(OVDSheetSearchResultCell::reuseIdentifier());
    tableView.registerClass<OVDSheetSearchNoCurrentFloorResultsCell>(
        OVDSheetSearchNoCurrentFloorResultsCell::resuseIdentifier());
}

void OVDSheetSearchResultsTableViewController::reloadTable() {
    // Before the view is loaded the weak reference is empty and nothing happens; the rows wait in
    // the data source.
    if (const auto table = ovdTableView()) table->reloadData();
}

void OVDSheetSearchResultsTableViewController::cancelTapped() {
    if (const auto presenting = presentingViewController()) presenting->dismissViewControllerAnimated(true, nullptr);
}

void OVDSheetSearchResultsTableViewController::debugTapped() {
    foundation::NotificationCenter::defaultCenter()->post(kOVDSheetSearchDebugNotificationName);
    if (const auto listener = delegate()) listener->clearSearch();
}

// MARK: - Rows

bool OVDSheetSearchResultsTableViewController::isNoticeRow(const ui::IndexPath& indexPath) const {
    // Has to agree with the data source's layout, where the notice takes row 0 of the single
    // section and pushes the other rows down by one.
    return dataSource_->shouldShowNoResultsOnCurrentFloor() && indexPath.section == 0 && indexPath.row == 0;
}

std::optional<ui::IndexPath>
OVDSheetSearchResultsTableViewController::willSelectRowAtIndexPath(ui::TableView& /*tableView*/,
                                                                   const ui::IndexPath& indexPath) {
    // Returning no index path cancels the selection, so didSelectRowAtIndexPath is not reached for
    // the notice row.
    if (isNoticeRow(indexPath)) return std::nullopt;
    return indexPath;
}

bool OVDSheetSearchResultsTableViewController::shouldHighlightRowAtIndexPath(ui::TableView& /*tableView*/,
                                                                             const ui::IndexPath& indexPath) {
    return !isNoticeRow(indexPath);
}

double OVDSheetSearchResultsTableViewController::heightForRowAtIndexPath(ui::TableView& /*tableView*/,
                                                                         const ui::IndexPath& /*indexPath*/) {
    return ui::TableViewAutomaticDimension;
}

double OVDSheetSearchResultsTableViewController::estimatedHeightForRowAtIndexPath(ui::TableView& /*tableView*/,
                                                                                  const ui::IndexPath& /*indexPath*/) {
    return EstimatedRowHeight;
}

// A category row stands for its placemarks on the floor on screen; when
// none lie there, the delegate still hears of the tap, with none.
void OVDSheetSearchResultsTableViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) {
    const auto results = dataSource_->resultsAtIndexPath(indexPath);
    const OVDSheetSearchResultType type = dataSource_->resultTypeAtIndexPath(indexPath);
    if (!results || results->empty()) return;
    // Works on a copy, so filtering by floor leaves the data source's lists as they are. With a
    // current floor A, a category row holding placemarks on A, A and B reports the two on A.
    // Without a known floor the category is reported whole, and a result row is not filtered in
    // either case.
    std::vector<OVDSearchResultDisplayablePtr> kept = *results;
    const auto floor = dataSource_->currentFloorKeyIdentifier();
    if (type == OVDSheetSearchResultTypeCategory && floor)
        std::erase_if(kept, [&floor](const auto& result) { return !result || result->mapKeyIdentifier() != floor; });
    // Tracked only when the tap comes down to one result, which includes a category with a single
    // placemark on the current floor.
    if (kept.size() == 1) trackSelection(*kept.front());
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (const auto listener = delegate()) listener->resultsTableViewControllerDidSelectResults(*this, kept, type);
}

void OVDSheetSearchResultsTableViewController::trackSelection(const OVDSearchResultDisplayable& result) const {
    const auto analytics = OVDAnalyticsManager::sharedManager();
    if (!analytics) return;
    // A pushed table has no last query, because only coordinatorDidStartForQuery sets it. The
    // title then stands in: a result titled Cafe is tracked as " - Cafe".
    const std::string query = lastQuery_ && !lastQuery_->empty()
                                  ? *lastQuery_
                                  : foundation::stringWithFormat(" - %@", result.searchTitleText());
    analytics->track(OVDAnalyticsSearchEvent::eventWithQuery(query));
}

bool OVDSheetSearchResultsTableViewController::tableViewRetryButtonTapped(OVDTableView& /*tableView*/) {
    if (const auto listener = delegate()) listener->resultsTableViewControllerRetryTapped(*this);
    return true;
}

std::optional<bool> OVDSheetSearchResultsTableViewController::tableViewIsEmpty(OVDTableView& /*tableView*/) {
    // Judged by the result rows alone; category rows and the notice row do not count.
    return dataSource_->getAllResults().empty();
}

// MARK: - Search coordinator

void OVDSheetSearchResultsTableViewController::coordinatorDidStartForQuery(OVDSheetSearchCoordinator& coordinator,
                                                                           const std::string& query) {
    lastQuery_ = query;
    // The coordinator must have its running result for this query in place before it makes this
    // call, since the finished answer is matched by object and not by text. The weak pointer does
    // not keep the result alive; once expired it locks to null, and the finish callback turns away
    // a null answer before comparing, so two nulls cannot count as a match.
    lastQueryResults_ = coordinator.runningResults();
}

void OVDSheetSearchResultsTableViewController::coordinatorDidFinishWithResults(
    OVDSheetSearchCoordinator& /*coordinator*/, const OVDSheetSearchCombinedResultsPtr& results) {
    // A replaced query answers nothing, also when the newer one has the
    // same text.
    if (!results || results != lastQueryResults_.lock()) {
        OVLogDebug("Dropping results for query: %@", results ? results->query() : std::string());
        return;
    }
    // An answer can come before the table was ever on screen, and the show methods below use the
    // table pointer unchecked.
    loadViewIfNeeded();
    // A search that stopped at a bound brings the hits read within it: they
    // show, and the error view would hide them.
    if (results->isError() && results->results().empty()) {
        showError(results->error());
        return;
    }
    // When showNoResults declines because of a foreign background, control falls through to
    // showRows with the empty answer, which replaces the rows of the earlier query.
    if (results->isEmpty() && showNoResults(results->query())) return;
    showRows(results);
}

// The server's error shows even when the nearby search found something.
void OVDSheetSearchResultsTableViewController::showError(const foundation::ErrorPtr& error) {
    const auto table = ovdTableView();
    // Rows and message of an earlier query go first, so that neither stays behind the error.
    clearResults();
    table->setBackgroundView(nullptr);
    table->setLoadingError(error ? error->localizedDescription() : std::string(), true);
}

// A table with a background of its own keeps it, and shows the empty
// answer as rows (none).
bool OVDSheetSearchResultsTableViewController::showNoResults(const std::string& query) {
    const auto table = ovdTableView();
    const auto background = table->backgroundView();
    const auto shown = std::dynamic_pointer_cast<OVDNoResultsView>(background);
    if (background && !shown) return false;
    // An error shown for an earlier query does not stand over this answer.
    table->clearLoadingError(true, nullptr);
    // A message already up only needs the new text. The rows were emptied when it was installed
    // and showRows removes it before adding others; reusing it also avoids a second tap
    // recognizer.
    if (shown) {
        shown->setQueryText(query);
        return true;
    }
    clearResults();
    const auto message = OVDNoResultsView::create(query);
    // sharedSelf needs the controller to be owned by a shared_ptr, hence the std::make_shared rule
    // in the header.
    auto taps = std::make_shared<ui::TapGestureRecognizer>(
        sharedSelf<foundation::Object>(), ui::Selector(&OVDSheetSearchResultsTableViewController::debugTapped));
    taps->setNumberOfTapsRequired(DebugTapCount);
    message->addGestureRecognizer(taps);
    table->setBackgroundView(message);
    return true;
}

void OVDSheetSearchResultsTableViewController::showRows(const OVDSheetSearchCombinedResultsPtr& results) {
    const auto table = ovdTableView();
    // Removes only the no-results message; a background of another kind stays behind the rows.
    if (std::dynamic_pointer_cast<OVDNoResultsView>(table->backgroundView())) table->setBackgroundView(nullptr);
    dataSource_->setCombinedResults(results);
    reloadTable();
}
