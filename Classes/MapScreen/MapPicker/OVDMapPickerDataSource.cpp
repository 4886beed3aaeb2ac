/*
 * Serves floors as table rows, one section per building. A section number is a position in
 * mapGroupNames() and a row number a position in that building's floors in filteredMaps_, so the
 * two must change together. A building filter limits the list to one building and a search narrows
 * within it, starting from allMaps() and not from the last result. filterMapsForSearch() computes
 * the table change against the old state before storing the new one, and leaves applying it to the
 * caller.
 */
#include "Classes/MapScreen/MapPicker/OVDMapPickerDataSource.h"

#include "Classes/Core/Helpers/OVHelperFunctions.h"
#include "Classes/MapScreen/MapPicker/OVDMapPickerTableViewCell.h"
#include "Classes/MapScreen/MapPicker/OVMapPickerViewController.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/StringCase.h"
#include "Platform/UI/Lists/TableView.h"

#include <algorithm>

namespace {

// The pointer leads into `maps` and holds only as long as that collection is unchanged. Null means
// the building is absent; a building without floors gives an empty vector.
const std::vector<OVMapPtr>* mapsOf(const std::optional<OVDMapsByGroupName>& maps, const std::string& building) {
    if (!maps) return nullptr;
    const auto found = maps->find(building);
    return found == maps->end() ? nullptr : &found->second;
}

// The floor list names its buildings alphabetically; names that differ
// only in case keep the maps' own order, so that every list made of the
// same maps orders them alike.
std::vector<std::string> alphabeticalNames(const std::optional<OVDMapsByGroupName>& maps) {
    std::vector<std::string> names;
    if (maps)
        for (const auto& entry : *maps) names.push_back(entry.first);
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return foundation::localizedCaseInsensitiveCompare(a, b) < 0;
    });
    return names;
}

// Lowercases `text` alone; the caller must have lowercased the search, which it does once for all
// names.
bool containsIgnoringCase(const std::string& text, const std::string& lowercasedSearch) {
    return foundation::lowercaseString(text).find(lowercasedSearch) != std::string::npos;
}

// A row stays when its map is still listed: the same map, or one with an
// equal key.
bool listsMap(const std::vector<OVMapPtr>& maps, const OVMap& map) {
    // Identity covers maps without a key. The key covers a map that was loaded again as another
    // object.
    return std::any_of(maps.begin(), maps.end(), [&](const OVMapPtr& listed) {
        return listed.get() == &map || (listed->key() && map.key() && listed->key()->isEqualToKey(map.key()));
    });
}

std::optional<OVDMapsByGroupName> buildingOnly(const std::optional<OVDMapsByGroupName>& maps,
                                               const std::string& building) {
    if (!maps) return std::nullopt;
    OVDMapsByGroupName only;
    // An unknown building gives an empty collection, while nullopt is kept for having no maps at
    // all.
    if (const auto* floors = mapsOf(maps, building)) only.emplace(building, *floors);
    return only;
}

} // namespace

// A blank filter counts as none. When this answers true, groupNameFilter_ holds a value, which is
// why callers dereference it without a check.
bool OVDMapPickerDataSource::hasGroupNameFilter() const {
    return groupNameFilter_ && ov_isStringWithAnyText(*groupNameFilter_);
}

void OVDMapPickerDataSource::setGroupNameFilter(std::optional<std::string> filter) {
    groupNameFilter_ = std::move(filter);
    // A filter set before the maps, or naming a building they lack, is just remembered, and
    // setAllMaps() applies it later. Clearing the filter also leaves the shown maps as they are
    // until the next filterMapsForSearch() or setAllMaps().
    if (!hasGroupNameFilter() || !mapsOf(allMaps(), *groupNameFilter_)) return;
    filteredMaps_ = buildingOnly(allMaps(), *groupNameFilter_);
    setMapGroupNames({*groupNameFilter_});
}

// The floors are sorted before the shown part is taken from them, so that
// the shown part and every later narrowing list them in one order.
void OVDMapPickerDataSource::setAllMaps(std::optional<OVDMapsByGroupName> maps) {
    foundation::assertMainThread();
    if (maps) sortMapsByLevel(*maps);
    // Has to be set before the base call, which reaches generateMapGroupNames() below, and that
    // reads filteredMaps_. `maps` is copied here and moved afterwards.
    filteredMaps_ = hasGroupNameFilter() ? buildingOnly(maps, *groupNameFilter_) : maps;
    OVDAbstractMapPickerDataSource::setAllMaps(std::move(maps));
}

void OVDMapPickerDataSource::generateMapGroupNames() {
    // With a filter set, missing maps give no warning: the method runs on and ends with no names.
    if (!hasGroupNameFilter() && !filteredMaps_) {
        warnOfNoMaps();
        setMapGroupNames({});
        return;
    }
    sortAllMapsByLevel();
    // filteredMaps_ has its own vectors, so sorting allMaps() does not reorder the rows shown.
    if (filteredMaps_) sortMapsByLevel(*filteredMaps_);
    if (!hasGroupNameFilter()) return setMapGroupNames(alphabeticalNames(filteredMaps_));
    std::vector<std::string> names;
    if (mapsOf(filteredMaps_, *groupNameFilter_)) names.push_back(*groupNameFilter_);
    setMapGroupNames(std::move(names));
}

OVDTableViewUpdate OVDMapPickerDataSource::filterMapsForSearch(const std::optional<std::string>& search) {
    foundation::assertMainThread();
    // Text that is blank or absent brings back the whole list, or the whole filtered building.
    std::optional<OVDMapsByGroupName> newMaps =
        search && ov_isStringWithAnyText(*search) ? mapsMatching(*search) : unsearchedMaps();
    std::vector<std::string> newNames = alphabeticalNames(newMaps);
    // Must come before the two assignments below, because changeTo() reads the current names and
    // filteredMaps_ as the old state.
    OVDTableViewUpdate update = changeTo(newNames, newMaps);
    filteredMaps_ = std::move(newMaps);
    setMapGroupNames(std::move(newNames));
    return update;
}

std::optional<OVDMapsByGroupName> OVDMapPickerDataSource::unsearchedMaps() const {
    return hasGroupNameFilter() ? buildingOnly(allMaps(), *groupNameFilter_) : allMaps();
}

// A building whose name matches keeps all its floors; another keeps those
// whose names match, and is left out when none does.
OVDMapsByGroupName OVDMapPickerDataSource::mapsMatching(const std::string& search) const {
    const std::string lowercasedSearch = foundation::lowercaseString(search);
    OVDMapsByGroupName matching;
    // Without maps a search gives an empty collection where unsearchedMaps() gives nullopt; either
    // way there are no sections.
    if (!allMaps()) return matching;
    for (const auto& [building, floors] : *allMaps()) {
        // The filter must equal the building's name exactly, case included, unlike the search
        // text.
        if (hasGroupNameFilter() && building != *groupNameFilter_) continue;
        // For a building "East Wing" with floors "Level 1" and "Level 2", a search for "east"
        // keeps both floors, while "level 2" keeps the second alone.
        if (containsIgnoringCase(building, lowercasedSearch)) {
            matching.emplace(building, floors);
            continue;
        }
        std::vector<OVMapPtr> found;
        // A map without a name cannot match by itself; it stays only when its building's name
        // matches.
        for (const auto& map : floors)
            if (map->name() && containsIgnoringCase(*map->name(), lowercasedSearch)) found.push_back(map);
        if (!found.empty()) matching.emplace(building, std::move(found));
    }
    return matching;
}

// Old sections and rows are numbered as shown now, new ones as they will be.
OVDTableViewUpdate OVDMapPickerDataSource::changeTo(const std::vector<std::string>& newNames,
                                                    const std::optional<OVDMapsByGroupName>& newMaps) const {
    // Take A with floors 1 and 2, and B with floor 3. A search that leaves floor 2 removes section
    // 1 and row {0, 0}. Clearing the search adds section 1 with row {1, 0}, and row {0, 0}.
    const std::vector<std::string>& oldNames = mapGroupNames();
    std::vector<int> removedSections, addedSections;
    std::vector<ui::IndexPath> removedRows, addedRows;
    for (int section = 0; section < int(oldNames.size()); ++section) {
        const std::string& building = oldNames[std::size_t(section)];
        const auto* kept = mapsOf(newMaps, building);
        if (!kept) {
            // The section stands for its rows, which are not listed one by one.
            removedSections.push_back(section);
            continue;
        }
        const auto* shown = mapsOf(filteredMaps_, building);
        // Presence is compared, not position. Narrowing keeps the floors in the order of
        // allMaps(), so the rows that stay do not change places among themselves.
        for (int row = 0; shown && row < int(shown->size()); ++row)
            if (!listsMap(*kept, *(*shown)[std::size_t(row)])) removedRows.push_back({section, row});
    }
    for (int section = 0; section < int(newNames.size()); ++section) {
        const std::string& building = newNames[std::size_t(section)];
        const bool wasShown = std::find(oldNames.begin(), oldNames.end(), building) != oldNames.end();
        // Unlike a removed section, an added one also has its rows listed below, since `shown` is
        // null for it.
        if (!wasShown) addedSections.push_back(section);
        const auto* shown = wasShown ? mapsOf(filteredMaps_, building) : nullptr;
        // Dereferenced without a check: each new name must be a building in newMaps. The caller
        // ensures this by taking the names from that same collection.
        const auto& floors = *mapsOf(newMaps, building);
        for (int row = 0; row < int(floors.size()); ++row)
            if (!shown || !listsMap(*shown, *floors[std::size_t(row)])) addedRows.push_back({section, row});
    }
    OVDTableViewUpdate update;
    update.setRemovedSections(std::move(removedSections));
    update.setAddedSections(std::move(addedSections));
    update.setRemovedRows(std::move(removedRows));
    update.setAddedRows(std::move(addedRows));
    return update;
}

const std::vector<OVMapPtr>* OVDMapPickerDataSource::shownMapsOf(const std::string& building) const {
    return mapsOf(filteredMaps_, building);
}

std::optional<ui::IndexPath> OVDMapPickerDataSource::indexPathForMap(const OVMapPtr& map) const {
    if (!map) return std::nullopt;
    // The coordinator groups by this same name, so it leads to the building the map was filed
    // under.
    const std::string building = map->formattedGroupName();
    const auto& names = mapGroupNames();
    const auto name = std::find(names.begin(), names.end(), building);
    const auto* floors = shownMapsOf(building);
    if (name == names.end() || !floors) return std::nullopt;
    // Compares the pointers, not the keys as listsMap() does, so an equal map held as another
    // object is not found.
    const auto floor = std::find(floors->begin(), floors->end(), map);
    if (floor == floors->end()) return std::nullopt;
    return ui::IndexPath::forRow(int(floor - floors->begin()), int(name - names.begin()));
}

OVMapPtr OVDMapPickerDataSource::mapForIndexPath(const ui::IndexPath& indexPath) const {
    const auto& names = mapGroupNames();
    const std::vector<OVMapPtr>* floors = nullptr;
    // With a filter there is one building to show, so the section is not looked at; without one,
    // the section picks the building's name.
    if (hasGroupNameFilter()) floors = shownMapsOf(*groupNameFilter_);
    else if (indexPath.section >= 0 && indexPath.section < int(names.size()))
        floors = shownMapsOf(names[std::size_t(indexPath.section)]);
    if (!floors || indexPath.row < 0 || indexPath.row >= int(floors->size())) return nullptr;
    return (*floors)[std::size_t(indexPath.row)];
}

// ---- ui::TableViewDataSource

int OVDMapPickerDataSource::numberOfSectionsInTableView(ui::TableView& /*tableView*/) {
    return int(mapGroupNames().size());
}

int OVDMapPickerDataSource::numberOfRowsInSection(ui::TableView& /*tableView*/, int section) {
    const auto& names = mapGroupNames();
    const std::vector<OVMapPtr>* floors = nullptr;
    // With a filter any section number is accepted, and a filtered building that is not shown has
    // 0 rows. Without a filter an unknown section throws, where mapForIndexPath() answers null.
    if (hasGroupNameFilter()) floors = shownMapsOf(*groupNameFilter_);
    else if (section >= 0 && section < int(names.size())) floors = shownMapsOf(names[std::size_t(section)]);
    else throw foundation::Exception(foundation::InternalInconsistencyException, "we should not end up here");
    return floors ? int(floors->size()) : 0;
}

ui::TableViewCellPtr OVDMapPickerDataSource::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                   const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(OVDMapPickerTableViewCell::reuseIdentifier(), indexPath);
    const auto pickerCell = std::dynamic_pointer_cast<OVDMapPickerTableViewCell>(cell);
    const OVMapPtr map = mapForIndexPath(indexPath);
    // A path that no longer leads to a map yields a cell without content instead of a failure.
    if (!pickerCell || !map) return cell;
    pickerCell->configureWithMap(*map, detailTextForMap(map), friendCountForMap(*map));
    // The two marks are independent: one floor can be both the map on screen and the place where
    // the user is.
    if (map->key() && map->key()->isEqualToKey(mapKey())) pickerCell->setCurrentlyLoadedMap();
    if (isCurrentLocation(*map)) pickerCell->setCurrentlyLocatedHere(map->name().value_or(""));
    return cell;
}

std::optional<std::string> OVDMapPickerDataSource::detailTextForMap(const OVMapPtr& map) const {
    // Locking keeps the picker and its delegate alive during the call. If either is gone, the
    // floor simply has no detail text.
    const auto picker = mapPickerVC_.lock();
    const auto delegate = picker ? picker->delegate().lock() : nullptr;
    if (!delegate) return std::nullopt;
    return delegate->mapPickerDetailStringForMap(*picker, map);
}

std::size_t OVDMapPickerDataSource::friendCountForMap(const OVMap& map) const {
    // Friends are filed under the identifier of a map's key, so a map without a key counts 0, as
    // does one with no entry.
    if (!map.key()) return 0;
    const auto friends = sortedFriends_.find(map.key()->identifier());
    return friends == sortedFriends_.end() ? 0 : friends->second.size();
}

bool OVDMapPickerDataSource::isCurrentLocation(const OVMap& map) const {
    // Both keys are checked for null before they are compared, and an expired location marks no
    // floor. Expiry is tested while a cell is configured, so a mark already drawn stays until its
    // cell is configured again.
    const auto& here = location();
    return here && here->mapKey() && map.key() && here->mapKey()->isEqualToKey(map.key()) && !here->isExpired();
}
