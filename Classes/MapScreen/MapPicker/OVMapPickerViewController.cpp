/*
 * Runs the picker sheet: a coordinator loads the maps, both data sources receive them, and the
 * table shows either the building list or the floor list. Search text goes to the current source,
 * which narrows itself and returns the change for the table to animate. Tapping a building empties
 * the table and fills it with that building's floors, the back button reverses this, and tapping a
 * floor reports it to the delegate. currentDataSource_ decides how taps, headers and searches are
 * treated, so it has to change together with the table's own data source. Maps may arrive before
 * the view is loaded; the choice of list is then kept until viewDidLoad().
 */
#include "Classes/MapScreen/MapPicker/OVMapPickerViewController.h"

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/REST/OVPageTrail.h"
#include "Classes/MapScreen/MapPicker/OVDGroupPickerDataSource.h"
#include "Classes/MapScreen/MapPicker/OVDMapPickerDataSource.h"
#include "Classes/MapScreen/MapPicker/OVDMapPickerTableViewCell.h"
#include "Classes/MapScreen/MapPicker/OVDTableViewUpdate.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/StringCase.h"
#include "Platform/UI/Lists/TableViewHeaderFooterView.h"
#include "Platform/UI/Views/VisualEffectView.h"
#include "controls/Helpers/OVDResources.h"
#include "controls/Helpers/OVDTheme.h"

#include <cstdint>
#include <utility>

namespace {

constexpr double kSectionHeaderFontSize = 13;
constexpr double kSectionHeaderHeight = 20;
constexpr double kRowHeight = 50;
constexpr double kSeparatorInset = 16;
// Negative, so the search container starts 10 above the top content view; with its bottom pinned
// there, a top area 44 high gives a container 54 high.
constexpr double kSearchContainerTopOffset = -10;
constexpr double kTableTopOffset = 4;
constexpr double kSearchingAnimationDuration = 0.25;
constexpr const char* kHeaderIdentifier = "header";
constexpr auto kFade = ui::TableViewRowAnimation::Fade;

// A null first key matches nothing, not even another null.
bool sameMapKey(const OVEditorKeyPtr& a, const OVEditorKeyPtr& b) { return a && a->isEqualToKey(b); }

// The section numbers from 0 for a whole-table deletion: 3 gives {0, 1, 2}, and 0 gives an empty
// list.
std::vector<int> sectionsUpTo(int count) {
    std::vector<int> sections;
    for (int section = 0; section < count; ++section) sections.push_back(section);
    return sections;
}

} // namespace

// The wiring waits until a shared pointer owns the picker, because the data source and the
// coordinator are given weak references to it. The coordinator has to be in place before
// setMapKey(), which passes the key on to it.
std::shared_ptr<OVMapPickerViewController> OVMapPickerViewController::create(OVEditorKeyPtr mapKey, double height) {
    auto picker = std::make_shared<OVMapPickerViewController>(height);
    picker->mapPickerDataSource_->setMapPickerVC(picker);
    picker->useCoordinator(std::make_shared<OVDMapPickerCoordinator>());
    picker->setMapKey(std::move(mapKey));
    return picker;
}

OVMapPickerViewController::OVMapPickerViewController(double height)
    : OVDBottomSheetAbstractController(true),
      sectionHeaderFont_(graphics::Font::boldSystemFont(kSectionHeaderFontSize)),
      mapPickerDataSource_(std::make_shared<OVDMapPickerDataSource>()),
      groupPickerDataSource_(std::make_shared<OVDGroupPickerDataSource>()) {
    setFixedHeight(height);
}

OVMapPickerViewController::~OVMapPickerViewController() = default;

// Ease-in, and any curve without a case of its own, ends in the default branch.
ui::ViewAnimationOptions OVMapPickerViewController::animationOptionsForCurve(ui::ViewAnimationCurve curve) {
    switch (curve) {
    case ui::ViewAnimationCurve::EaseInOut: return ui::ViewAnimationOptionCurveEaseInOut;
    case ui::ViewAnimationCurve::EaseOut: return ui::ViewAnimationOptionCurveEaseOut;
    case ui::ViewAnimationCurve::Linear: return ui::ViewAnimationOptionCurveLinear;
    default: return ui::ViewAnimationOptionCurveEaseIn;
    }
}

// The picker owns the coordinator and hands it only a weak reference back, so the two do not keep
// each other alive. The delegate has to be set before loadMaps() for the picker to hear of the
// loading.
void OVMapPickerViewController::useCoordinator(std::shared_ptr<OVDMapPickerCoordinator> coordinator) {
    coordinator_ = std::move(coordinator);
    coordinator_->setDelegate(weakSelf<OVMapPickerViewController>());
}

// MARK: - Key and location

void OVMapPickerViewController::setMapKey(OVEditorKeyPtr mapKey) {
    foundation::assertMainThread();
    if (sameMapKey(mapKey, mapKey_)) return;
    // The key is held in four places, here, in the coordinator and in both data sources, and this
    // is where they are kept in step.
    mapKey_ = mapKey;
    coordinator_->setMapKey(mapKey);
    mapPickerDataSource_->setMapKey(mapKey);
    groupPickerDataSource_->setMapKey(mapKey);
}

void OVMapPickerViewController::setCurrentLocation(OVLocationPtr location) {
    foundation::assertMainThread();
    // Read before the member is overwritten, to compare the old map with the new one below.
    const OVEditorKeyPtr before = currentLocation_ ? currentLocation_->mapKey() : nullptr;
    currentLocation_ = std::move(location);
    mapPickerDataSource_->setLocation(currentLocation_);
    groupPickerDataSource_->setLocation(currentLocation_);
    const OVEditorKeyPtr now = currentLocation_ ? currentLocation_->mapKey() : nullptr;
    // The location mark belongs to a row, so a move within the same map reaches the data sources
    // without redrawing the table.
    if (!sameMapKey(now, before) && tableView_) tableView_->reloadData();
}

void OVMapPickerViewController::scrollToCurrentLocation() {
    const auto location = mapPickerDataSource_->location();
    // Building rows have no floor to scroll to, and an expired location no longer tells where the
    // user is.
    if (showsBuildings() || !location || location->isExpired()) return;
    scrollToMap(location->mapKey(), true);
}

// Looks the key up among the shown maps first, because indexPathForMap() finds a map by object,
// not by key. A floor hidden by the search or the building filter is not found, and the table
// stays where it is.
void OVMapPickerViewController::scrollToMap(const OVEditorKeyPtr& key, bool animated) {
    const auto& shown = mapPickerDataSource_->filteredMaps();
    if (!tableView_ || !key || !shown) return;
    for (const auto& [name, maps] : *shown)
        for (const auto& map : maps)
            if (map && sameMapKey(map->key(), key)) {
                if (const auto indexPath = mapPickerDataSource_->indexPathForMap(map))
                    tableView_->scrollToRowAtIndexPath(*indexPath, ui::TableViewScrollPosition::Middle, animated);
                return;
            }
}

void OVMapPickerViewController::setIsLoading(bool /*loading*/) {}

std::shared_ptr<ui::SearchBar> OVMapPickerViewController::searchBar() const {
    return searchContainerView_ ? searchContainerView_->searchBar() : nullptr;
}

// MARK: - Views

void OVMapPickerViewController::viewDidLoad() {
    OVDBottomSheetAbstractController::viewDidLoad();
    view()->setBackgroundColor(graphics::Color::white());
    buildSearchContainer();
    buildTableView();
    // The constraints tie the search container and the table to views they must already be inside,
    // so this follows both build steps.
    layoutViews();
    if (const auto source = currentDataSource()) {
        // The maps came before the view: it shows the list chosen then.
        setCurrentDataSource(source);
        tableView_->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(source));
    }
    // A load already under way announced its start when there was no table, so the loading state
    // is caught up here.
    if (coordinator_->hasStarted() && !coordinator_->hasFinished()) tableView_->setLoading(true, true);
    else coordinator_->loadMaps();
}

void OVMapPickerViewController::buildSearchContainer() {
    searchContainerView_ = OVDMapPickerSearchContainerView::create();
    topContentView()->addSubview(searchContainerView_);
    const auto& bar = searchContainerView_->searchBar();
    bar->setDelegate(weakSelf<OVMapPickerViewController>());
    // A neutral text until setCurrentDataSource() knows whether buildings or floors are searched.
    bar->setPlaceholder(ErrorHelpers::localizedString("Search"));
}

void OVMapPickerViewController::buildTableView() {
    tableView_ = std::make_shared<OVDTableView>(view()->bounds(), ui::TableViewStyle::Plain);
    tableView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    tableView_->setDelegate(weakSelf<OVMapPickerViewController>());
    // The floor list is only the starting source; viewDidLoad() or showList() puts in another one
    // when needed.
    tableView_->setDataSource(mapPickerDataSource_);
    tableView_->setBackgroundView(nullptr);
    tableView_->setBackgroundColor(graphics::Color::white());
    tableView_->setRowHeight(kRowHeight);
    // An empty footer keeps the plain table from drawing separators for empty rows below the last
    // one.
    tableView_->setTableFooterView(std::make_shared<ui::View>());
    tableView_->setAccessibilityElementsHidden(false);
    tableView_->setSeparatorInset(graphics::EdgeInsets{0, kSeparatorInset, 0, 0});
    tableView_->setCellLayoutMarginsFollowReadableWidth(false);
    // The cell and header classes must be registered under these identifiers before a row or
    // header can be dequeued by them.
    tableView_->registerClass<OVDMapPickerTableViewCell>(OVDMapPickerTableViewCell::reuseIdentifier());
    tableView_->registerHeaderFooterClass<ui::TableViewHeaderFooterView>(kHeaderIdentifier);
    tableView_->setContentInsetAdjustmentBehavior(ui::ScrollViewContentInsetAdjustmentBehavior::Never);
    contentView()->addSubview(tableView_);
}

void OVMapPickerViewController::layoutViews() {
    const auto top = topContentView();
    const auto& content = contentView();
    const auto& search = searchContainerView_;
    auto bottom = tableView_->bottomAnchor()->constraintEqualToAnchor(content->bottomAnchor());
    // Below required priority, so that it can give way to the minimum height of 1. In a content
    // view 3 high the table starts at 4 and ends at 5, past the bottom, instead of the constraints
    // contradicting each other.
    bottom->setPriority(ui::LayoutPriorityDefaultHigh);
    ui::LayoutConstraint::activateConstraints({
        search->topAnchor()->constraintEqualToAnchor(top->topAnchor(), kSearchContainerTopOffset),
        search->leadingAnchor()->constraintEqualToAnchor(top->leadingAnchor()),
        search->trailingAnchor()->constraintEqualToAnchor(top->trailingAnchor()),
        search->bottomAnchor()->constraintEqualToAnchor(top->bottomAnchor()),
        tableView_->topAnchor()->constraintEqualToAnchor(content->topAnchor(), kTableTopOffset),
        tableView_->leadingAnchor()->constraintEqualToAnchor(content->leadingAnchor()),
        tableView_->trailingAnchor()->constraintEqualToAnchor(content->trailingAnchor()),
        bottom,
        tableView_->heightAnchor()->constraintGreaterThanOrEqualToConstant(1),
    });
    if (const auto& close = closeButton())
        closeButtonWidthZeroConstraint_ = close->widthAnchor()->constraintEqualToConstant(0);
}

// MARK: - Searching

void OVMapPickerViewController::setSearching(bool searching) {
    searching_ = searching;
    const auto weak = weakSelf<OVMapPickerViewController>();
    // The weak reference keeps the animation from holding a dismissed picker. The layout call
    // belongs inside the block, since the constraint change moves views only when layout runs.
    ui::ViewAnimation::animateWithDuration(kSearchingAnimationDuration, [weak, searching] {
        const auto self = weak.lock();
        if (!self || !self->closeButton()) return;
        self->closeButton()->setAlpha(searching ? 0 : 1);
        if (self->closeButtonWidthZeroConstraint_) self->closeButtonWidthZeroConstraint_->setActive(searching);
        self->view()->layoutIfNeeded();
    });
}

bool OVMapPickerViewController::searchBarShouldBeginEditing(ui::SearchBar& searchBar) {
    setSearching(true);
    searchBar.setShowsCancelButton(true, true);
    return true;
}

bool OVMapPickerViewController::searchBarShouldEndEditing(ui::SearchBar& searchBar) {
    setSearching(false);
    searchBar.setShowsCancelButton(false, true);
    return true;
}

void OVMapPickerViewController::searchBarTextDidChange(ui::SearchBar& /*searchBar*/, const std::string& /*text*/) {
    filter();
}

void OVMapPickerViewController::searchBarCancelButtonClicked(ui::SearchBar& searchBar) {
    searchBar.setText("");
    // filter() reads the text from the bar, so the bar is emptied first and the whole list comes
    // back.
    filter();
    searchBar.resignFirstResponder();
}

void OVMapPickerViewController::filter() {
    const auto source = currentDataSource();
    const auto bar = searchBar();
    if (!source || !bar) return;
    // By the time the change is applied the source already holds the narrowed list, so the table
    // has to take over every non-empty change or its counts no longer match.
    applyUpdate(source->filterMapsForSearch(bar->text()));
}

// One batch lets removals use the old numbering and additions the new, whatever the order of the
// calls. Going from sections A, B, C to B, D removes {0, 2} and adds {1}.
void OVMapPickerViewController::applyUpdate(const OVDTableViewUpdate& update) {
    if (update.isEmpty() || !tableView_) return;
    tableView_->beginUpdates();
    if (!update.addedSections().empty()) tableView_->insertSections(update.addedSections(), kFade);
    if (!update.removedSections().empty()) tableView_->deleteSections(update.removedSections(), kFade);
    if (!update.addedRows().empty()) tableView_->insertRowsAtIndexPaths(update.addedRows(), kFade);
    if (!update.removedRows().empty()) tableView_->deleteRowsAtIndexPaths(update.removedRows(), kFade);
    tableView_->endUpdates();
}

// Changes only the picker's idea of the current list and the placeholder; callers set the table's
// data source themselves. The member is assigned first because showsBuildings() reads it for the
// placeholder.
void OVMapPickerViewController::setCurrentDataSource(const std::shared_ptr<OVDAbstractMapPickerDataSource>& source) {
    currentDataSource_ = source;
    if (const auto bar = searchBar())
        bar->setPlaceholder(ErrorHelpers::localizedString(showsBuildings() ? "Search Buildings" : "Search Floors"));
}

// Compares identity through the common base type. Before a list has been chosen this is false, so
// the picker behaves as for floors.
bool OVMapPickerViewController::showsBuildings() const {
    return currentDataSource() == std::static_pointer_cast<OVDAbstractMapPickerDataSource>(groupPickerDataSource_);
}

// MARK: - Loading

void OVMapPickerViewController::mapPickerCoordinatorDidStartLoading(OVDMapPickerCoordinator& /*coordinator*/) {
    if (tableView_) tableView_->setLoading(true, true);
}

void OVMapPickerViewController::mapPickerCoordinatorDidFinishLoadingWithError(OVDMapPickerCoordinator& coordinator,
                                                                              const foundation::ErrorPtr& error) {
    // Past a bound of the map list the maps read within it show.
    if (error && !OVPageTrail::isBound(error)) {
        // The data sources are left as they were; the retry button leads to
        // tableViewRetryButtonTapped().
        if (tableView_) tableView_->setLoadingError(ErrorHelpers::localizedString("Unable to Load"), true);
        return;
    }
    if (tableView_) tableView_->setLoading(false, true);
    // Both sources get the maps whichever list opens, since the user can move between the two
    // without another load.
    mapPickerDataSource_->setAllMaps(coordinator.allMaps());
    groupPickerDataSource_->setAllMaps(coordinator.allMaps());
    groupPickerDataSource_->setGroupKeyByName(coordinator.groupKeyByName());
    groupPickerDataSource_->cacheSelectedMapGroupKey();
    groupPickerDataSource_->cacheCurrentLocationGroupKey();
    showList(opensOnBuildings(coordinator)
                 ? std::static_pointer_cast<OVDAbstractMapPickerDataSource>(groupPickerDataSource_)
                 : mapPickerDataSource_);
}

// More buildings than the configured threshold open on the building list.
// The threshold is compared as the signed number it is: a negative one
// always opens on the buildings, as 0 does whenever there is one.
bool OVMapPickerViewController::opensOnBuildings(const OVDMapPickerCoordinator& coordinator) {
    const auto config = Orvane::sharedConfig();
    const std::int64_t threshold =
        config ? config->largeListFloorPickerThreshold() : OVConfig().largeListFloorPickerThreshold();
    const auto& maps = coordinator.allMaps();
    // Made signed before comparing: against an unsigned count a threshold of -1 would turn into a
    // huge number. No maps count as 0 buildings. With a threshold of 5, 6 buildings open on the
    // building list and 5 on the floors.
    const auto buildings = static_cast<std::int64_t>(maps ? maps->size() : 0);
    return buildings > threshold;
}

void OVMapPickerViewController::showList(const std::shared_ptr<OVDAbstractMapPickerDataSource>& source) {
    setCurrentDataSource(source);
    if (!tableView_) return;
    // The abstract source type is not itself a table source, so the cast goes across to the other
    // base of the same object.
    const auto tableSource = std::dynamic_pointer_cast<ui::TableViewDataSource>(source);
    if (tableView_->dataSource().lock() != tableSource) tableView_->setDataSource(tableSource);
    tableView_->reloadData();
    // After the reload, because the row must exist before the table can scroll to it. Not
    // animated, so the list simply opens at the current floor.
    if (!showsBuildings()) scrollToMap(mapKey_, false);
}

bool OVMapPickerViewController::tableViewRetryButtonTapped(OVDTableView& /*tableView*/) {
    if (!mapKey_)
        throw foundation::Exception(foundation::InternalInconsistencyException, "must have a map key at this point");
    // Each retry starts with a fresh coordinator for the same map, whose started and finished
    // state is its own.
    useCoordinator(std::make_shared<OVDMapPickerCoordinator>(mapKey_));
    coordinator_->loadMaps();
    return true;
}

// MARK: - Rows

void OVMapPickerViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    if (showsBuildings()) openBuildingAt(indexPath);
    else pickFloorAt(indexPath);
    tableView.deselectRowAtIndexPath(indexPath, true);
}

void OVMapPickerViewController::pickFloorAt(const ui::IndexPath& indexPath) {
    const auto map = mapPickerDataSource_->mapForIndexPath(indexPath);
    if (!map) return;
    setMapKey(map->key());
    const auto delegate = delegate_.lock();
    // The sheet closes only if there is a delegate and it accepts the map. The new key is set
    // before the delegate is called.
    if (delegate && delegate->mapPickerDidPickMap(*this, map)) closeSheet();
}

// Swaps the building list for one building's floors in two batches: clearTableView() deletes the
// old section while the old source is still current, then the new source is set and its section
// inserted. Each batch thus matches the counts of the source it runs against.
void OVMapPickerViewController::openBuildingAt(const ui::IndexPath& indexPath) {
    // Taken before clearTableView(), which clears the building list it is read from.
    const auto name = groupPickerDataSource_->groupNameForIndexPath(indexPath);
    if (!name) return;
    clearTableView(true);
    // Follows clearTableView(), which gives the floor source all the maps; a filter narrows only
    // to a building those maps have.
    mapPickerDataSource_->setGroupNameFilter(*name);
    tableView_->beginUpdates();
    setCurrentDataSource(mapPickerDataSource_);
    tableView_->setDataSource(mapPickerDataSource_);
    searchContainerView_->showBackButton(true);
    // The button is made anew each time a building is opened, so its target has to be attached
    // each time.
    if (const auto back = searchContainerView_->backButton())
        back->addTarget(sharedSelf<OVMapPickerViewController>(), &OVMapPickerViewController::fakeoBackButtonTapped,
                        ui::ControlEventTouchUpInside);
    // A building filter leaves exactly one section, number 0.
    tableView_->insertSections({0}, kFade);
    tableView_->endUpdates();
}

void OVMapPickerViewController::fakeoBackButtonTapped() {
    clearTableView(true);
    // Has to follow clearTableView(), which clears this source too; reset() prepares it again
    // before its section is inserted.
    groupPickerDataSource_->reset();
    searchContainerView_->removeBackButton(true);
    tableView_->beginUpdates();
    setCurrentDataSource(groupPickerDataSource_);
    tableView_->setDataSource(groupPickerDataSource_);
    tableView_->insertSections({0}, kFade);
    tableView_->endUpdates();
}

// Empties the table and prepares the sources for a switch of lists. The number of sections is
// taken first, because the sources are emptied before the deletion and the table must then find
// none left.
void OVMapPickerViewController::clearTableView(bool animated) {
    int shownSections = 0;
    if (showsBuildings()) {
        shownSections = groupPickerDataSource_->filteredGroupNames().empty() ? 0 : 1;
        // Giving the maps again empties the floor list's narrowed view.
        mapPickerDataSource_->setAllMaps(coordinator_->allMaps());
    } else {
        shownSections = static_cast<int>(mapPickerDataSource_->mapGroupNames().size());
        // The filter is dropped before the maps: while one is set, generateMapGroupNames() still
        // lists its name, and a section would remain.
        mapPickerDataSource_->setGroupNameFilter(std::nullopt);
        mapPickerDataSource_->setAllMaps(OVDMapsByGroupName{});
    }
    groupPickerDataSource_->clear();
    // Without animation a reload is enough, since it reads the counts afresh and needs no matching
    // deletion.
    if (!animated) return tableView_->reloadData();
    tableView_->beginUpdates();
    tableView_->deleteSections(sectionsUpTo(shownSections), kFade);
    tableView_->endUpdates();
}

// MARK: - Headers and cells

double OVMapPickerViewController::heightForHeaderInSection(ui::TableView& /*tableView*/, int /*section*/) {
    return showsBuildings() ? 0 : kSectionHeaderHeight;
}

ui::ViewPtr OVMapPickerViewController::viewForHeaderInSection(ui::TableView& tableView, int /*section*/) {
    if (showsBuildings()) return nullptr;
    const auto header = tableView.dequeueReusableHeaderFooterViewWithIdentifier(kHeaderIdentifier);
    // The width follows the table, and the height is the same constant that
    // heightForHeaderInSection() reports.
    if (header) header->setFrame(graphics::Rect{0, 0, tableView.bounds().width(), kSectionHeaderHeight});
    return header;
}

void OVMapPickerViewController::willDisplayHeaderView(ui::TableView& /*tableView*/, ui::View& view, int section) {
    auto* header = dynamic_cast<ui::TableViewHeaderFooterView*>(&view);
    const auto& names = mapPickerDataSource_->mapGroupNames();
    // The section number is an index into the building names, so it is checked against the list as
    // it stands now.
    if (!header || section < 0 || section >= static_cast<int>(names.size())) return;
    const auto theme = OVDTheme::sharedTheme();
    const auto colour = theme ? theme->secondaryColor() : std::nullopt;
    const auto label = header->textLabel();
    // Headers are reused between sections, so the text and the colours are set each time one is
    // about to show.
    label->setText(foundation::localizedUppercaseString(names[static_cast<std::size_t>(section)]));
    label->setFont(sectionHeaderFont_);
    label->setTextColor(colour.value_or(graphics::Color::darkGray()));
    header->contentView()->setBackgroundColor(graphics::Color::white());
    header->setBackgroundView(std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::ExtraLight));
}

void OVMapPickerViewController::willDisplayCell(ui::TableView& /*tableView*/, ui::TableViewCell& cell,
                                                const ui::IndexPath& /*indexPath*/) {
    // The view around the cell's content would otherwise show its own background; there may be
    // none, hence the check.
    if (const auto holder = cell.contentView()->superview()) holder->setBackgroundColor(graphics::Color::white());
    // A touched row turns white on the theme's colour, so its text stays readable.
    const auto theme = OVDTheme::sharedTheme();
    if (const auto& selected = cell.selectedBackgroundView())
        selected->setBackgroundColor(
            (theme ? theme->primaryColor() : std::nullopt).value_or(OVDResources::brannoxColor()));
}
