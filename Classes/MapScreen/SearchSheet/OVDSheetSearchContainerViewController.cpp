/*
 * Drives a sheet that shows one table at a time under a search bar and swaps it as the text and
 * the user's choices change. Typed text is normalised and goes to the coordinator with the current
 * location; the answers go straight from the coordinator to the live results table, not through
 * this class. Choices come back from the tables to this class, which may push a list of its own
 * and then tells the delegate. The recents table, the live table and the coordinator live as long
 * as the sheet, while a pushed table is made anew for each list and is kept only by being the
 * child on screen.
 */
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchContainerViewController.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Classes/MapScreen/Search/OVSearchResultKind.h"
#include "Classes/MapScreen/Search/SearchInputSanitizing.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchContentViewController.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchCoordinator.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentsTableViewController.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultsTableViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/UI/Controllers/SearchBar.h"
#include "Platform/UI/Controllers/TableViewController.h"
#include "controls/Helpers/OVDTheme.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

namespace {

constexpr graphics::Color kSearchBarTint = graphics::Color::rgba(0.35, 0.42, 0.49, 1);
// The divisors are doubles because 235 / 255 in integers is 0, which would turn this near-white
// into black.
constexpr graphics::Color kSearchBarBarTint = graphics::Color::rgba(235 / 255.0, 238 / 255.0, 242 / 255.0, 1);
constexpr double kSearchBarLeadingInset = 8;
// The sheet's middle state.
constexpr long kMiddleState = 3;

// Without a resource bundle the key itself is shown, so keys must be readable text, as "Search"
// is.
std::string kitTranslation(const std::string& key) {
    const auto bundle = OVResources::bundle();
    return bundle ? bundle->localizedStringForKey(key, "", "") : key;
}

// What the delegate hears of a chosen result: a nearby-search hit stands
// for its placemark; a hit without one is dropped.
std::vector<OVDSearchResultDisplayablePtr> converted(const std::vector<OVDSearchResultDisplayablePtr>& results) {
    // The output can be shorter than the input, or empty, so the two lists cannot be matched by
    // index.
    std::vector<OVDSearchResultDisplayablePtr> objects;
    for (const auto& result : results) {
        const auto kind = searchResultKind(result);
        // get_if gives null for each other kind of result, and those pass through unchanged in
        // their order.
        const auto* nearby = std::get_if<OVPlacemarkResultPtr>(&kind);
        if (!nearby) objects.push_back(result);
        else if ((*nearby)->placemark()) objects.push_back((*nearby)->placemark());
    }
    return objects;
}

} // namespace

std::shared_ptr<OVDSheetSearchContainerViewController>
OVDSheetSearchContainerViewController::create(const std::shared_ptr<const OVEditorKey>& appKey,
                                              const std::shared_ptr<const OVEditorKey>& selectedMap) {
    auto sheet = std::make_shared<OVDSheetSearchContainerViewController>(appKey, selectedMap);
    // A weak pointer to the sheet can only be had once a shared pointer owns it, which is why this
    // wiring is here and not in the constructor. The sheet owns both tables and the coordinator,
    // so strong pointers back to it would keep all of them alive for good.
    const auto weak = sheet->weakSelf<OVDSheetSearchContainerViewController>();
    sheet->resultsTableViewController_->setDelegate(weak);
    sheet->recentsTableViewController_->setDelegate(weak);
    sheet->coordinator_->setResultsDelegate(sheet->resultsTableViewController_);
    sheet->coordinator_->setMetadataDelegate(weak);
    // Started last: the coordinator looks up its metadata delegate at the moment it reports, so a
    // report made before setMetadataDelegate() would be lost.
    sheet->coordinator_->startFetchingMapsByKey();
    return sheet;
}

OVDSheetSearchContainerViewController::OVDSheetSearchContainerViewController(
    const std::shared_ptr<const OVEditorKey>& appKey, const std::shared_ptr<const OVEditorKey>& selectedMap)
    : OVDBottomSheetAbstractController(false, CompactMinimumHeight),
      resultsTableViewController_(
          std::make_shared<OVDSheetSearchResultsTableViewController>(OVDSheetSearchResultTypeResult, appKey)),
      recentsTableViewController_(std::make_shared<OVDSheetSearchRecentsTableViewController>(appKey)),
      coordinator_(std::make_shared<OVDSheetSearchCoordinator>(appKey)),
      selectedMapKey_(selectedMap ? selectedMap->copy() : nullptr), appKey_(appKey ? appKey->copy() : nullptr) {
    // The key goes to the data source directly, because the table's own setter also takes
    // placemarks and there are none to give yet.
    resultsTableViewController_->dataSource()->setSelectedMapKey(selectedMapKey_);
    setStartsHidden(false);
    setIsExpandable(true);
}

double OVDSheetSearchContainerViewController::minimumHeightForTraitCollection(const ui::TraitCollection& traits) {
    // Both classes must be regular: a wide but low screen, regular by compact, still gets 74.
    const bool regular = traits.horizontalSizeClass == ui::UserInterfaceSizeClass::Regular &&
                         traits.verticalSizeClass == ui::UserInterfaceSizeClass::Regular;
    return regular ? RegularMinimumHeight : CompactMinimumHeight;
}

double OVDSheetSearchContainerViewController::minimumHeight() const {
    // Until the view is loaded and has a parent, the traits are not consulted and the answer is
    // 74. The same sheet can answer 150 afterwards, so a value read early must not be kept.
    if (!isViewLoaded() || !parentViewController()) return CompactMinimumHeight;
    return minimumHeightForTraitCollection(traitCollection());
}

bool OVDSheetSearchContainerViewController::scrollStateDidChangeToEnabled(bool enabled) {
    // Both fixed tables are set, not just the visible one, so that the other has the right state
    // when it is swapped in. A table that has no table view yet is skipped.
    if (const auto table = recentsTableViewController_->ovdTableView()) table->setScrollEnabled(enabled);
    if (const auto table = resultsTableViewController_->ovdTableView()) table->setScrollEnabled(enabled);
    return true;
}

// MARK: - View

void OVDSheetSearchContainerViewController::viewDidLoad() {
    OVDBottomSheetAbstractController::viewDidLoad();
    view()->setBackgroundColor(graphics::Color::white());
    view()->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The search bar lies 16 below the top margin, and the sheet's minimum
    // height holds all of it only over a controller's own margin of 0: the
    // view's default 8 pushed the field to 4 points from the sheet's bottom.
    graphics::EdgeInsets margins = view()->layoutMargins();
    margins.top = 0;
    view()->setLayoutMargins(margins);
    setupTopContent();
    // There is no current controller yet, so this only adds the table. In list mode the recents
    // are set here too: showResults() loads the view first and then replaces them.
    setContentViewController(recentsTableViewController_);
}

void OVDSheetSearchContainerViewController::setupTopContent() {
    const auto bar = ui::SearchBar::create();
    // The bar is placed by the constraints below; constraints made from its autoresizing mask
    // would compete with them.
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    bar->setTintColor(kSearchBarTint);
    bar->setTranslucent(false);
    bar->setBarTintColor(kSearchBarBarTint);
    // The tint of the buttons of every search bar.
    if (const auto theme = OVDTheme::sharedTheme(); theme && theme->primaryColor())
        ui::SearchBar::Appearance::shared()->buttonTitleColor = theme->primaryColor();
    bar->setSearchBarStyle(ui::SearchBarStyle::Minimal);
    bar->setPlaceholder(kitTranslation("Search"));
    bar->setAlpha(1);
    bar->setDelegate(weakSelf<OVDSheetSearchContainerViewController>());
    const auto top = topContentView();
    // The bar has to be in the view tree before its constraints are activated, since they tie it
    // to its superview.
    top->addSubview(bar);
    ui::LayoutConstraint::activateConstraints({
        bar->leadingAnchor()->constraintEqualToAnchor(top->leadingAnchor(), kSearchBarLeadingInset),
        bar->trailingAnchor()->constraintEqualToAnchor(top->trailingAnchor()),
        bar->topAnchor()->constraintEqualToAnchor(top->topAnchor()),
        bar->bottomAnchor()->constraintEqualToAnchor(top->bottomAnchor()),
    });
    // The field is weak, so the bar lives only as long as the view tree holds it. searchBar() can
    // therefore give null, before loading or once the bar is gone, and its users check for that.
    searchBar_ = bar;
}

void OVDSheetSearchContainerViewController::viewDidAppear(bool animated) {
    OVDBottomSheetAbstractController::viewDidAppear(animated);
    const auto sheet = std::dynamic_pointer_cast<OVDBottomSheetViewController>(parentViewController());
    // Only the width counts here, unlike in the minimum height: regular by compact opens at the
    // middle state although its minimum is 74. This runs at each appearance, not just the first.
    if (!sheet || traitCollection().horizontalSizeClass != ui::UserInterfaceSizeClass::Regular) return;
    sheet->showAtState(kMiddleState, false, nullptr);
    setPreferredStateAfterKeyboardDisappears(kMiddleState);
}

void OVDSheetSearchContainerViewController::setContentViewController(
    const std::shared_ptr<ui::TableViewController>& controller) {
    // The lock gives a strong pointer, which keeps a pushed list alive through its own removal
    // even when the sheet's child list was its last owner.
    const auto current = currentContentViewController();
    // Typing asks for the live table at each keystroke. From the second one on it is already
    // there, and this return spares it being removed and added again.
    if (current == controller) return;
    if (current) {
        // The order follows view controller containment: the child is told first, then its view
        // goes, and the parent link is cut last. Adding mirrors it, with
        // didMoveToParentViewController() after the view is in place.
        current->willMoveToParentViewController(nullptr);
        current->view()->removeFromSuperview();
        if (auto* content = dynamic_cast<OVDSheetSearchContentViewController*>(current.get())) {
            // The fixed tables come back later and get new pins each time, so the old ones are
            // switched off and forgotten here, or they would pile up from one showing to the next.
            ui::LayoutConstraint::deactivateConstraints(content->pinningConstraints());
            content->setPinningConstraints({});
        }
        current->removeFromParentViewController();
    }
    const auto& table = controller->view();
    addChildViewController(controller);
    const auto& content = contentView();
    content->addSubview(table);
    std::vector<ui::LayoutConstraintPtr> pins = {
        table->topAnchor()->constraintEqualToAnchor(content->topAnchor()),
        table->leadingAnchor()->constraintEqualToAnchor(content->leadingAnchor()),
        table->trailingAnchor()->constraintEqualToAnchor(content->trailingAnchor()),
        table->bottomAnchor()->constraintEqualToAnchor(content->bottomAnchor()),
    };
    ui::LayoutConstraint::activateConstraints(pins);
    // The pins are moved into the controller only after they were activated from the local list;
    // the next swap finds them there.
    if (auto* pinned = dynamic_cast<OVDSheetSearchContentViewController*>(controller.get()))
        pinned->setPinningConstraints(std::move(pins));
    controller->didMoveToParentViewController(sharedSelf<ui::ViewController>());
    // This field is weak as well: for a pushed list, being a child of the sheet is what keeps it
    // alive, so addChildViewController() must have run before the local pointers go.
    currentContentViewController_ = controller;
}

// MARK: - What the map screen gives

void OVDSheetSearchContainerViewController::setCurrentLocation(OVLocationPtr location) {
    // Kept before the field is overwritten, because the floor comparison below needs both
    // locations.
    const auto previous = currentLocation_;
    currentLocation_ = location ? location->copy() : nullptr;
    resultsTableViewController_->dataSource()->setCurrentLocation(currentLocation_);
    recentsTableViewController_->dataSource()->setCurrentLocation(currentLocation_);
    // With two map keys the floors are compared by value, since equal keys may be different
    // objects. If a key is missing, the pointers are compared: one key against none counts as a
    // change, none against none does not. The first location, or losing the location, is no change
    // either, as there are no two locations to compare. Moving within floor A reloads nothing;
    // going from A to B reloads both tables.
    const bool changedFloor = previous && currentLocation_ && previous->mapKey() && currentLocation_->mapKey()
                                  ? !previous->mapKey()->isEqualToKey(currentLocation_->mapKey())
                                  : previous && currentLocation_ && previous->mapKey() != currentLocation_->mapKey();
    if (!changedFloor) return;
    reloadTables();
}

void OVDSheetSearchContainerViewController::setFacilityPlacemarks(
    const std::optional<std::vector<OVPlacemarkPtr>>& placemarks, std::vector<std::string> facilityTypes) {
    recentsTableViewController_->setFacilityPlacemarks(placemarks, std::move(facilityTypes));
}

void OVDSheetSearchContainerViewController::setSelectedMapKey(const std::shared_ptr<const OVEditorKey>& mapKey,
                                                              const std::vector<OVPlacemarkPtr>& placemarks) {
    // Kept here besides the live table because pushedResultsTable() builds each new list from this
    // field.
    selectedMapKey_ = mapKey ? mapKey->copy() : nullptr;
    resultsTableViewController_->setSelectedMapKey(selectedMapKey_, placemarks);
}

void OVDSheetSearchContainerViewController::showResults(const std::vector<OVDSearchResultDisplayablePtr>& results,
                                                        bool showDoneButton) {
    // If this call is what loads the view, viewDidLoad() runs while showing_ is still false, so
    // wantsTopContentView() is true when setupTopContent() adds its bar. With showDoneButton that
    // bar is then removed again.
    loadViewIfNeeded();
    showing_ = true;
    if (showDoneButton) {
        removeTopContentView();
        enableCloseButton(true);
    }
    setContentViewController(pushedResultsTable(results, OVDSheetSearchResultTypeList));
}

std::shared_ptr<OVDSheetSearchResultsTableViewController>
OVDSheetSearchContainerViewController::pushedResultsTable(const std::vector<OVDSearchResultDisplayablePtr>& results,
                                                          OVDSheetSearchResultType type) {
    // The list is built with the maps, location and selected map as they stand now.
    auto table = std::make_shared<OVDSheetSearchResultsTableViewController>(results, type, coordinator_->mapsByKey(),
                                                                            currentLocation_, selectedMapKey_, appKey_);
    table->setDelegate(weakSelf<OVDSheetSearchContainerViewController>());
    // The sheet keeps no pointer to the new table, so the caller must hold it until
    // setContentViewController() has made it a child.
    return table;
}

std::optional<std::vector<OVDSearchResultDisplayablePtr>>
OVDSheetSearchContainerViewController::displayedResults() const {
    // The live table and pushed lists share this class, so either one answers. An empty list means
    // a results table without results, and no value means that another table, or none, is on
    // screen.
    const auto table =
        std::dynamic_pointer_cast<OVDSheetSearchResultsTableViewController>(currentContentViewController());
    if (!table) return std::nullopt;
    return table->dataSource()->getAllResults();
}

bool OVDSheetSearchContainerViewController::shouldShowNoResultsOnCurrentFloor() const {
    const auto table =
        std::dynamic_pointer_cast<OVDSheetSearchResultsTableViewController>(currentContentViewController());
    return table && table->dataSource()->shouldShowNoResultsOnCurrentFloor();
}

// MARK: - Search bar

bool OVDSheetSearchContainerViewController::searchBarShouldBeginEditing(ui::SearchBar& searchBar) {
    // The cancel button lasts as long as the editing: searchBarShouldEndEditing() hides it again,
    // even when text stays in the field.
    searchBar.setShowsCancelButton(true, true);
    return true;
}

bool OVDSheetSearchContainerViewController::searchBarShouldEndEditing(ui::SearchBar& searchBar) {
    searchBar.setShowsCancelButton(false, true);
    return true;
}

void OVDSheetSearchContainerViewController::searchBarTextDidChange(ui::SearchBar& /*searchBar*/,
                                                                   const std::string& searchText) {
    if (const auto text = sanitizeSearchInput(searchText)) {
        // The search starts before the swap. The coordinator reports the start to the live table
        // within this call, so the table already knows of the new query when it appears.
        coordinator_->searchFor(*text, currentLocation_);
        setContentViewController(resultsTableViewController_);
        return;
    }
    // Text that the sanitizer gives nothing for is treated like an empty field: the old hits go,
    // the delegate hears of an empty choice and the recents return.
    clearLiveResults();
    tellDelegate({}, OVDSheetSearchResultTypeResult);
    setContentViewController(recentsTableViewController_);
}

void OVDSheetSearchContainerViewController::searchBarCancelButtonClicked(ui::SearchBar& searchBar) {
    clearSearch(searchBar);
}

void OVDSheetSearchContainerViewController::clearSearch() {
    // Without a bar nothing is cleared, the live results included.
    if (const auto bar = searchBar()) clearSearch(*bar);
}

void OVDSheetSearchContainerViewController::clearSearch(ui::SearchBar& searchBar) {
    searchBar.setText("");
    searchBar.resignFirstResponder();
    // Unlike emptying the field by hand, this path makes no tellDelegate() call of its own, so a
    // caller that needs the delegate to hear of it must see to that.
    clearLiveResults();
    if (currentContentViewController() == resultsTableViewController_)
        setContentViewController(recentsTableViewController_);
    // Done even while a pushed list covers the recents, so that they start at the top when they
    // come back.
    if (const auto table = recentsTableViewController_->ovdTableView()) table->setContentOffset({0, 0});
}

bool OVDSheetSearchContainerViewController::closePushedList() {
    const auto table =
        std::dynamic_pointer_cast<OVDSheetSearchResultsTableViewController>(currentContentViewController());
    // With no results table on screen the type falls back to the live one, so the recents and the
    // live table both leave through the return below.
    const auto type = table ? table->dataSource()->type() : OVDSheetSearchResultTypeResult;
    if (type != OVDSheetSearchResultTypeAmenity && type != OVDSheetSearchResultTypeCategory) return false;
    const auto bar = searchBar();
    // The amenity's title was put into the field when it was chosen and is not a query. Left
    // there, it would send the next step to the live results instead of the recents.
    if (bar && type == OVDSheetSearchResultTypeAmenity) bar->setText("");
    // For a category the field still holds the text it was found with. No new search is needed,
    // because pushing the list left the live table's results in place.
    if (bar && sanitizeSearchInput(bar->text())) setContentViewController(resultsTableViewController_);
    else setContentViewController(recentsTableViewController_);
    tellDelegate({}, OVDSheetSearchResultTypeResult);
    return true;
}

void OVDSheetSearchContainerViewController::clearLiveResults() {
    resultsTableViewController_->clearResults();
    // The background view is separate from the results, so clearing them does not take it away.
    if (const auto table = resultsTableViewController_->ovdTableView()) table->setBackgroundView(nullptr);
}

// MARK: - Tables and coordinator

void OVDSheetSearchContainerViewController::resultsTableViewControllerDidSelectResults(
    ui::TableViewController& /*controller*/, const std::vector<OVDSearchResultDisplayablePtr>& results,
    OVDSheetSearchResultType type) {
    if (const auto bar = searchBar()) bar->resignFirstResponder();
    const auto objects = converted(results);
    // The count is taken before conversion, the emptiness after it. Three nearby hits of which one
    // has a placemark leave one object but are no single choice, so nothing is remembered; one hit
    // without a placemark leaves none, and front() must not be called.
    if (type == OVDSheetSearchResultTypeResult && results.size() == 1 && !objects.empty())
        recentsTableViewController_->addRecentWith(objects.front(), foundation::Date::now());
    // The pushed list gets the hits unconverted, so nearby hits remain rows of their own kind,
    // while the delegate gets the placemarks.
    if (type == OVDSheetSearchResultTypeCategory)
        setContentViewController(pushedResultsTable(results, OVDSheetSearchResultTypeCategory));
    // Told last, so that a delegate asking for displayedResults() already gets the pushed list.
    tellDelegate(objects, type);
}

void OVDSheetSearchContainerViewController::resultsTableViewControllerRetryTapped(ui::TableViewController& controller) {
    // Pushed lists report to this sheet too, but only the live table shows the coordinator's
    // answers, so a retry from another table is ignored. The retry uses the location known now,
    // not that of the failed search.
    if (&controller != resultsTableViewController_.get()) return;
    const auto bar = searchBar();
    if (!bar) return;
    // The same normalisation as a keystroke: a retry searches what the
    // keystroke searched.
    if (const auto text = sanitizeSearchInput(bar->text())) coordinator_->searchFor(*text, currentLocation_);
}

void OVDSheetSearchContainerViewController::recentsTableViewControllerDidSelectAmenity(
    OVDSheetSearchRecentsTableViewController& controller, const OVDSheetSearchAmenityItemPtr& amenity) {
    const auto placemarks = controller.dataSource()->placemarksForAmenity(amenity);
    if (placemarks.empty()) {
        OVLogError("selected an amenity item with no placemarks:\n%@", amenity ? amenity->description() : "(none)");
        // Leaves before anything has changed: the bar, the table and the delegate stay as they
        // were.
        return;
    }
    if (const auto bar = searchBar()) {
        bar->resignFirstResponder();
        bar->setText(amenity->title());
    }
    const std::vector<OVDSearchResultDisplayablePtr> results(placemarks.begin(), placemarks.end());
    const auto table = pushedResultsTable(results, OVDSheetSearchResultTypeAmenity);
    // Set before the table is shown, so that its first display can already use the message.
    table->dataSource()->setNoResultsOnFloorOverrideMessage(amenity->placemarkTypeName());
    setContentViewController(table);
    tellDelegate(results, OVDSheetSearchResultTypeAmenity);
}

void OVDSheetSearchContainerViewController::coordinatorDidFinishPopulatingMaps(
    OVDSheetSearchCoordinator& /*coordinator*/, const OVMapsByKey* maps, const foundation::ErrorPtr& /*error*/) {
    // A failed fetch gives no maps and puts an empty set in both tables. A fetch stopped at a
    // bound gives the maps found so far along with its error, and those are used like a full set.
    const OVMapsByKey found = maps ? *maps : OVMapsByKey{};
    recentsTableViewController_->dataSource()->setMapsByKey(found);
    resultsTableViewController_->dataSource()->setMapsByEditorKey(found);
    // Rows already on screen were made without these maps.
    reloadTables();
}

void OVDSheetSearchContainerViewController::reloadTables() {
    if (const auto table = resultsTableViewController_->ovdTableView()) table->reloadData();
    if (const auto table = recentsTableViewController_->ovdTableView()) table->reloadData();
}

void OVDSheetSearchContainerViewController::tellDelegate(const std::vector<OVDSearchResultDisplayablePtr>& results,
                                                         OVDSheetSearchResultType type) {
    // The delegate is held weakly; once it is gone, choices are dropped silently.
    if (const auto delegate = delegate_.lock()) delegate->sheetSearchDidSelectResults(*this, results, type);
}
