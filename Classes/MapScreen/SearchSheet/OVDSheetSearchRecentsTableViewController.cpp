/*
 * Runs the table of amenity shortcuts and recents and passes the user's choices to a delegate. The
 * store holds small items while the table shows full objects, so loading goes from the stored
 * items through a query and a search to the data source, in stored order. A newly chosen result is
 * put into both the store and the data source. Which section is which depends on the data source's
 * current content, so the row and header callbacks ask it instead of relying on fixed section
 * numbers. Recents are chosen by row selection, shortcuts through the delegate call of their cell.
 */
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentsTableViewController.h"

#include "Classes/Analytics/Base/OVDAnalyticsSearchEvent.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Classes/MapScreen/Search/OVDSearchFactory.h"
#include "Classes/MapScreen/Search/OVSearchRequest.h"
#include "Classes/MapScreen/Search/OVSearchResultKind.h"
#include "Classes/MapScreen/SearchSheet/OVDRecentItemFactory.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchAmenitiesCell.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultCell.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Text/Label.h"

#include <limits>
#include <utility>

namespace {

constexpr graphics::Color kHeaderTextColor = graphics::Color::rgba(0, 0.28, 0.46, 1);
constexpr double kHeaderLeadingInset = 16;
constexpr double kHeaderTrailingInset = 24;

// Without a main bundle the key itself serves as the text.
std::string hostTranslation(const std::string& key) {
    const auto bundle = foundation::Bundle::main();
    return bundle ? bundle->localizedStringForKey(key, "", "") : key;
}

// What is remembered of a chosen result: a nearby-search hit stands for its
// placemark, which, unlike the hit, can be stored and found again.
OVDSearchResultDisplayablePtr rememberedResult(const OVDSearchResultDisplayablePtr& result) {
    // A nearby hit that has no placemark falls through and is remembered as it is.
    const auto kind = searchResultKind(result);
    const auto* nearby = std::get_if<OVPlacemarkResultPtr>(&kind);
    if (nearby && (*nearby)->placemark()) return (*nearby)->placemark();
    return result;
}

// The search's hits that can be shown as rows.
void collectDisplayable(const OVSearch::Hits& hits, std::vector<OVDSearchResultDisplayablePtr>& into) {
    // Appends, because the hits arrive in several calls and each must keep what came before.
    const auto results = displayableSearchHits(hits);
    into.insert(into.end(), results.begin(), results.end());
}

} // namespace

// The data source exists from construction on, so placemarks and recents can be given before the
// table is loaded. A null appKey makes the store's constructor throw, and so this one.
OVDSheetSearchRecentsTableViewController::OVDSheetSearchRecentsTableViewController(
    const std::shared_ptr<const OVEditorKey>& appKey, std::shared_ptr<foundation::UserDefaults> defaults)
    : ui::TableViewController(ui::TableViewStyle::Plain),
      dataSource_(std::make_shared<OVDSheetSearchRecentsDataSource>()), store_(appKey, std::move(defaults)) {}

void OVDSheetSearchRecentsTableViewController::setFacilityPlacemarks(
    const std::optional<std::vector<OVPlacemarkPtr>>& placemarks, std::vector<std::string> facilityTypes) {
    dataSource_->setFacilityPlacemarks(placemarks, std::move(facilityTypes));
    // A host may give them once the table shows: the shortcuts come then.
    reloadTable();
}

void OVDSheetSearchRecentsTableViewController::addRecentWith(const OVDSearchResultDisplayablePtr& result,
                                                             foundation::Date timestamp) {
    if (!result)
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "Invalid parameter not satisfying: result");
    // The same object is used for the stored item and for the table, so that the entry found again
    // later stands for what was shown.
    const auto remembered = rememberedResult(result);
    const auto& itemClass = OVDRecentItemFactory::shared()->recentItemClass();
    // When the factory's class makes no item for the result, nothing is stored, but the table
    // still shows the choice.
    if (const auto item = itemClass.make(*remembered, timestamp)) persistRecent(item);
    dataSource_->addRecent(remembered);
    reloadTable();
}

void OVDSheetSearchRecentsTableViewController::getObjectsWithRecentItems(
    const std::vector<OVDSheetSearchRecentItemPtr>& items, RecentsCompletion completion) {
    const auto query = OVDSheetSearchRecentsStore::resolvingQuery(items);
    // Nothing can be searched for, which counts as success with no results. The completion is
    // queued on the main queue instead of being called inside this method, so the caller's own
    // code finishes first.
    if (!query) {
        foundation::DispatchQueue::main()->async([completion = std::move(completion)] { completion({}, nullptr); });
        return;
    }
    const auto request = std::make_shared<OVSearchRequest>(*query, appKey(), RecentsSearchPageSize);
    // The query consists of field terms joined by OR, so the request is marked as an expression.
    request->setSearchExpression(true);
    // The member keeps the search after this method returns; a later call puts its own search in
    // place of this one.
    searchForRecents_ = OVDSearchFactory::shared()->searchWithRequest(request);
    // Shared by the page and finish handlers, which the search holds; the
    // completion runs once, on the first error or at the finish.
    struct Collection {
        std::vector<OVDSearchResultDisplayablePtr> results;
        RecentsCompletion completion;
    };
    const auto collection = std::make_shared<Collection>(Collection{{}, std::move(completion)});
    searchForRecents_->startWithCompletionHandler(
        [collection](const OVSearch::Hits& hits, const foundation::ErrorPtr& error) {
            // Pages are only gathered here; ordering waits for the finish, as an item's object may
            // be on any page.
            if (!error) return collectDisplayable(hits, collection->results);
            OVLogError("network error trying to get recent objects:\n%@", error->localizedDescription());
            // Taking the completion out leaves null behind, so a later error or the finish handler
            // finds nothing to call. If the second page fails, the results of the first are not
            // delivered.
            if (auto done = std::exchange(collection->completion, nullptr)) done({}, error);
        },
        [collection, items] {
            if (auto done = std::exchange(collection->completion, nullptr))
                done(OVDSheetSearchRecentsStore::orderedResults(items, collection->results), nullptr);
        });
}

void OVDSheetSearchRecentsTableViewController::loadView() {
    auto table = std::make_shared<OVDTableView>(graphics::Rect{}, style());
    table->setTableFooterView(std::make_shared<ui::View>(graphics::Rect{}));
    adoptTableView(*table);
    // The typed pointer is stored before the move below, which leaves the local one empty.
    ovdTableView_ = table;
    setTableView(std::move(table));
}

void OVDSheetSearchRecentsTableViewController::viewDidLoad() {
    ui::TableViewController::viewDidLoad();
    const auto table = ovdTableView();
    view()->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The table gets only a weak reference; the controller's own member keeps the data source
    // alive.
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(dataSource_));
    // The cell classes must be known to the table before the first cell is dequeued by its
    // identifier.
    registerCells(*table);
    // The loading state begins before the search is started and is ended by its completion in
    // loadRecents.
    table->setLoading(true, false);
    loadRecents();
}

void OVDSheetSearchRecentsTableViewController::loadRecents() {
    // The search can outlast the controller, so the completion holds it weakly and does nothing
    // once it is gone.
    const auto weak = weakSelf<OVDSheetSearchRecentsTableViewController>();
    getObjectsWithRecentItems(
        getPersistedRecentsItems(),
        [weak](const std::vector<OVDSearchResultDisplayablePtr>& results, const foundation::ErrorPtr&) {
            const auto self = weak.lock();
            if (!self) return;
            // The error is not looked at: a failed search comes with empty results, so the loading
            // state ends and the table shows the shortcuts alone.
            self->dataSource_->setRecents(results);
            if (const auto table = self->ovdTableView()) table->setLoading(false, true);
            self->reloadTable();
        });
}

void OVDSheetSearchRecentsTableViewController::viewWillAppear(bool animated) {
    ui::TableViewController::viewWillAppear(animated);
    reloadTable();
}

void OVDSheetSearchRecentsTableViewController::registerCells(ui::TableView& tableView) {
    tableView.registerClass<OVDSheetSearchAmenitiesCell>(OVDSheetSearchAmenitiesCell::reuseIdentifer());
    tableView.registerClass<OVDSheetSearchResultCell>(OVDSheetSearchResultCell::reuseIdentifier());
}

void OVDSheetSearchRecentsTableViewController::reloadTable() {
    // Does nothing while there is no table, which lets the setters call it before the view is
    // loaded.
    if (const auto table = ovdTableView()) table->reloadData();
}

bool OVDSheetSearchRecentsTableViewController::isAmenitiesRow(const ui::IndexPath& indexPath) const {
    // Section 0 holds the shortcuts only if there are some, otherwise the recents. A section that
    // does not exist gives no kind and compares as false.
    return dataSource_->sectionAt(indexPath.section) == OVDSheetSearchRecentsSection::Amenities;
}

std::optional<ui::IndexPath>
OVDSheetSearchRecentsTableViewController::willSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    // Refusing the selection keeps the row as a whole from acting as a choice; the shortcuts in it
    // report their own taps through amenitiesCell.
    if (isAmenitiesRow(indexPath)) return std::nullopt;
    return indexPath;
}

bool OVDSheetSearchRecentsTableViewController::shouldHighlightRowAtIndexPath(ui::TableView&,
                                                                             const ui::IndexPath& indexPath) {
    return !isAmenitiesRow(indexPath);
}

double OVDSheetSearchRecentsTableViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return ui::TableViewAutomaticDimension;
}

double OVDSheetSearchRecentsTableViewController::estimatedHeightForRowAtIndexPath(ui::TableView&,
                                                                                  const ui::IndexPath& indexPath) {
    // The real height comes from the cell's layout; the estimate differs by kind because the two
    // cells do.
    return isAmenitiesRow(indexPath) ? AmenitiesEstimatedHeight : RecentEstimatedHeight;
}

void OVDSheetSearchRecentsTableViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell,
                                                               const ui::IndexPath& indexPath) {
    auto* amenities = dynamic_cast<OVDSheetSearchAmenitiesCell*>(&cell);
    if (!amenities || !isAmenitiesRow(indexPath)) return;
    // The cell is connected here because the data source, which supplies it, has no reference to
    // this controller. The reference is weak, so a cell does not keep the controller alive.
    amenities->setDelegate(weakSelf<OVDSheetSearchRecentsTableViewController>());
    // Moves the separator under the shortcuts out of sight.
    amenities->setSeparatorInset({0, std::numeric_limits<double>::max(), 0, 0});
}

double OVDSheetSearchRecentsTableViewController::heightForHeaderInSection(ui::TableView&, int section) {
    // Must agree with viewForHeaderInSection: the sections that get no view there get no height
    // here.
    return dataSource_->sectionAt(section) == OVDSheetSearchRecentsSection::Recents ? RecentsHeaderHeight : 0;
}

ui::ViewPtr OVDSheetSearchRecentsTableViewController::viewForHeaderInSection(ui::TableView& tableView, int section) {
    if (dataSource_->sectionAt(section) != OVDSheetSearchRecentsSection::Recents) return nullptr;
    auto header = std::make_shared<ui::View>(graphics::Rect{0, 0, tableView.bounds().size.width, RecentsHeaderHeight});
    header->setOpaque(true);
    header->setBackgroundColor(graphics::Color::white());
    header->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleWidth | ui::FlexibleRightMargin |
                                ui::FlexibleHeight);

    const auto label = std::make_shared<ui::Label>(graphics::Rect{});
    // The label is placed by the constraints below; constraints made from its empty frame would
    // conflict with them.
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setText(hostTranslation("RECENT"));
    // Falls back to the bold system font of the same size when the named font cannot be had.
    label->setFont(graphics::Font::fontWithName("OpenSans-Bold", 13).value_or(graphics::Font::boldSystemFont(13)));
    label->setTextColor(kHeaderTextColor);
    // The label has to be in the header before the constraints are activated, as they need a
    // common ancestor.
    header->addSubview(label);
    // The trailing inset is negated because it is added to the header's trailing edge: in a header
    // 320 wide the label runs from 16 to 296.
    ui::LayoutConstraint::activateConstraints({
        label->leadingAnchor()->constraintEqualToAnchor(header->leadingAnchor(), kHeaderLeadingInset),
        label->trailingAnchor()->constraintEqualToAnchor(header->trailingAnchor(), -kHeaderTrailingInset),
        label->centerYAnchor()->constraintEqualToAnchor(header->centerYAnchor()),
    });
    return header;
}

void OVDSheetSearchRecentsTableViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    // The shortcuts row already refuses selection; the check also covers a section that no longer
    // exists.
    if (dataSource_->sectionAt(indexPath.section) != OVDSheetSearchRecentsSection::Recents) return;
    const auto recent = dataSource_->recentAtIndex(static_cast<std::size_t>(indexPath.row));
    if (!recent) return;
    if (const auto analytics = OVDAnalyticsManager::sharedManager())
        analytics->track(OVDAnalyticsSearchEvent::eventWithQuery(" - " + recent->searchTitleText()));
    // The delegate takes a list, so the one chosen recent is passed as its only element.
    if (const auto delegate = delegate_.lock())
        delegate->resultsTableViewControllerDidSelectResults(*this, {recent}, OVDSheetSearchResultTypeResult);
}

bool OVDSheetSearchRecentsTableViewController::tableViewRetryButtonTapped(OVDTableView&) { return true; }

void OVDSheetSearchRecentsTableViewController::amenitiesCell(OVDSheetSearchAmenitiesCell&, long index) {
    // Tested before the cast, which would turn -1 into a huge unsigned index.
    if (index < 0) return;
    const auto amenity = dataSource_->amenityAtIndex(static_cast<std::size_t>(index));
    // Padding shortcuts only fill up the row and stand for no choice, so a tap on one ends here.
    if (!amenity || amenity->isPadding()) return;
    if (const auto delegate = delegate_.lock()) delegate->recentsTableViewControllerDidSelectAmenity(*this, amenity);
}
