/*
 * Turns a combined search response and the placemarks of a map into the rows of one table section:
 * an optional notice that nothing was found on this floor, then matching categories, then results.
 * The setters store their input and, where it affects the rows, run processResults, which derives
 * the notice, the category names and the row ranges. The table methods only read that derived
 * state, so it has to be recomputed whenever results, floor or groups change. None of the setters
 * reloads the table; whoever calls them has to do so. They assert the main thread.
 */
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultsDataSource.h"

#include "Classes/Core/Helpers/OVHelperFunctions.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Classes/MapScreen/Search/OVSearchResultKind.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchNoCurrentFloorResultsCell.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultCell.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/StringCase.h"
#include "Platform/UI/Lists/TableView.h"

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kRestroomType = "restroom";
// Counted in characters, not bytes; shorter queries would match too many categories.
constexpr std::size_t kMinimumCategoryQueryLength = 3;

bool hasText(const std::optional<std::string>& text) { return text && ov_isStringWithAnyText(*text); }

// Counts UTF-8 code points by skipping continuation bytes, those of the form 10xxxxxx. "né" takes
// three bytes but counts as two, so it stays below the category minimum.
std::size_t characterCount(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

// The server's hits by title; hits whose titles compare equal keep the
// server's order.
OVDSheetSearchResultsDataSource::Results sortedByTitle(const OVDSheetSearchResultsDataSource::Results& hits) {
    OVDSheetSearchResultsDataSource::Results sorted;
    // Nulls are dropped before sorting because the comparison dereferences both sides. The code
    // that reads the rows later relies on this as well.
    std::copy_if(hits.begin(), hits.end(), std::back_inserter(sorted), [](const auto& hit) { return hit != nullptr; });
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return foundation::localizedCaseInsensitiveCompare(a->searchTitleText(), b->searchTitleText()) < 0;
    });
    return sorted;
}

// Whether the nearby search listed the placemark `hit` is (an asset tag
// never equals a placemark).
bool isListedNearby(const OVDSearchResultDisplayable& hit, const std::vector<OVPlacemarkResultPtr>& nearby) {
    return std::any_of(nearby.begin(), nearby.end(), [&hit](const OVPlacemarkResultPtr& result) {
        return result && result->placemark() && hit.isSameResult(*result->placemark());
    });
}

// The nearby results, then the server's hits by title without those.
OVDSheetSearchResultsDataSource::Results merged(const OVDSheetSearchCombinedResults& combined) {
    // Nearby results keep the order they came in and stand first; only the server's hits are
    // sorted. With nearby B, A and server hits D, A, C the rows are B, A, C, D. A nearby result
    // without a placemark still gets a row but removes no server hit.
    OVDSheetSearchResultsDataSource::Results server = sortedByTitle(combined.results());
    if (!combined.hasLocalResults()) return server;
    const auto& nearby = combined.localResults();
    std::erase_if(server, [&nearby](const auto& hit) { return isListedNearby(*hit, nearby); });
    OVDSheetSearchResultsDataSource::Results rows;
    for (const auto& result : nearby)
        if (result) rows.push_back(result);
    rows.insert(rows.end(), server.begin(), server.end());
    return rows;
}

} // namespace

OVDSheetSearchResultsDataSource::OVDSheetSearchResultsDataSource() = default;

// Without an application key the source still lists rows, but
// buildingFloorTextWithMapKeyIdentifier has nothing to build map keys from and returns no text.
OVDSheetSearchResultsDataSource::OVDSheetSearchResultsDataSource(OVDSheetSearchResultType type,
                                                                 const std::shared_ptr<const OVEditorKey>& appKey)
    : type_(type), appKey_(appKey ? appKey->copy() : nullptr) {}

// MARK: - Inputs

void OVDSheetSearchResultsDataSource::setCombinedResults(const OVDSheetSearchCombinedResultsPtr& results) {
    foundation::assertMainThread();
    if (!results) {
        clearResults();
        return;
    }
    aggResults_ = results;
    results_ = merged(*results);
    processResults();
}

void OVDSheetSearchResultsDataSource::setSelectedMapKey(const std::shared_ptr<const OVEditorKey>& mapKey,
                                                        const std::optional<std::vector<OVPlacemarkPtr>>& placemarks) {
    foundation::assertMainThread();
    selectedMapKey_ = mapKey ? mapKey->copy() : nullptr;
    // Has to come before processResults, which looks up category names in these groups. Missing
    // placemarks count as an empty list, so the categories of the earlier map disappear.
    groupPlacemarks(placemarks.value_or(std::vector<OVPlacemarkPtr>{}));
    // Rows of the floor shown before would name categories and a floor
    // that are no longer on screen.
    if (aggResults_) processResults();
}

// Keeps the grouped placemarks and changes only the floor. The effective floor is compared, not
// the key: selecting the map the user's location is already on changes nothing, and a null key
// falls back to that location.
void OVDSheetSearchResultsDataSource::setSelectedMapKey(const std::shared_ptr<const OVEditorKey>& mapKey) {
    foundation::assertMainThread();
    const auto floorBefore = currentFloorKeyIdentifier();
    selectedMapKey_ = mapKey ? mapKey->copy() : nullptr;
    if (aggResults_ && currentFloorKeyIdentifier() != floorBefore) processResults();
}

void OVDSheetSearchResultsDataSource::setCurrentLocation(OVLocationPtr location) {
    foundation::assertMainThread();
    // Read before the location is replaced. Moves within one map leave the rows as they are, so
    // frequent position updates stay cheap; when there was no map before, the rows are derived
    // again.
    const OVEditorKeyPtr before = currentLocation_ ? currentLocation_->mapKey() : nullptr;
    const bool sameMap = before && before->isEqualToKey(location ? location->mapKey() : nullptr);
    currentLocation_ = std::move(location);
    if (!sameMap) processResults();
}

// Maps may arrive after results or placemarks, so names are filled in for both. The rows need no
// new derivation, since names decide neither their number nor their order. Without maps, names set
// earlier remain.
void OVDSheetSearchResultsDataSource::setMapsByEditorKey(std::optional<OVMapsByKey> maps) {
    foundation::assertMainThread();
    mapsByEditorKey_ = std::move(maps);
    populatePlacemarkNamesFor(results_);
    for (const auto& [name, placemarks] : mapPlacemarksByTypeName_)
        for (const auto& placemark : placemarks) populatePlacemarkNames(*placemark);
}

// Forgets the response and what was derived from it, but keeps the floor, location, maps and
// grouped placemarks, so the next response can match categories at once. The ranges are reset too,
// or a row could still point into the emptied lists.
void OVDSheetSearchResultsDataSource::clearResults() {
    foundation::assertMainThread();
    results_.clear();
    aggResults_.reset();
    showsNoResultsOnCurrentFloor_ = false;
    matchingTypeNames_.clear();
    firstTypeNameIndex_.reset();
    lastTypeNameIndex_.reset();
    firstResultIndex_.reset();
    lastResultIndex_.reset();
}

// MARK: - Derivation

void OVDSheetSearchResultsDataSource::processResults() {
    processResultsForAnyOnCurrentFloor();
    populatePlacemarkNamesFor(results_);
    matchingTypeNames_ =
        categoryTypeNamePrefixMatchingQuery(aggResults_ ? std::optional(aggResults_->query()) : std::nullopt);
    computeFirstLastIndexes();
}

// A result without a map (an asset tag with no position) may well be on
// this floor, so it keeps the notice away.
void OVDSheetSearchResultsDataSource::processResultsForAnyOnCurrentFloor() {
    const auto floor = currentFloorKeyIdentifier();
    showsNoResultsOnCurrentFloor_ = false;
    // With no known floor or no results there is nothing to compare, so no notice is shown. For
    // floor F2, results on F1 and F3 bring up the notice, and one more on F2 takes it away.
    if (!floor || results_.empty()) return;
    bool anyOnFloor = false;
    bool anyWithoutMap = false;
    for (const auto& result : results_) {
        const auto map = result->mapKeyIdentifier();
        if (!map) anyWithoutMap = true;
        else if (*map == *floor) anyOnFloor = true;
    }
    showsNoResultsOnCurrentFloor_ = !anyOnFloor && !anyWithoutMap;
}

void OVDSheetSearchResultsDataSource::populatePlacemarkNamesFor(const Results& items) const {
    if (!mapsByEditorKey_) return;
    for (const auto& item : items)
        if (const auto placemark = placemarkOfSearchResult(item)) populatePlacemarkNames(*placemark);
}

// The parent of a placemark's key is the key of its map. The names are written into the shared
// placemark object, so other holders see them too. An unknown map leaves the earlier names in
// place.
void OVDSheetSearchResultsDataSource::populatePlacemarkNames(OVPlacemark& placemark) const {
    const auto& key = placemark.key();
    const auto map = key ? mapForKey(key->parent()) : nullptr;
    if (!map) return;
    placemark.setMapName(map->name());
    placemark.setMapGroupName(map->groupName());
}

std::vector<std::string>
OVDSheetSearchResultsDataSource::categoryTypeNamePrefixMatchingQuery(const std::optional<std::string>& query) const {
    if (!hasText(query)) return {};
    const std::string prefix = foundation::lowercaseString(*query);
    // Categories are offered for a floor, so without one there are none, however long the query
    // is.
    if (characterCount(prefix) < kMinimumCategoryQueryLength || !currentFloorKeyIdentifier()) return {};
    std::vector<std::string> names;
    // Matches the start of the name, ignoring case: "Res" finds "Restrooms", "rooms" does not. A
    // name also needs a placemark on the current floor, which guarantees that the category cell
    // gets a non-empty list.
    for (const auto& [name, placemarks] : mapPlacemarksByTypeName_)
        if (foundation::lowercaseString(name).starts_with(prefix) && !placemarksOnCurrentFloor(name).empty())
            names.push_back(name);
    return names;
}

// Ranges include both ends, and an empty group has none. With one notice row, two categories and
// five results, the categories take rows 1 to 2 and the results rows 3 to 7.
void OVDSheetSearchResultsDataSource::computeFirstLastIndexes() {
    const int shown = noticeRows();
    const int categories = static_cast<int>(matchingTypeNames_.size());
    const int results = static_cast<int>(results_.size());
    firstResultIndex_ = results > 0 ? std::optional(categories + shown) : std::nullopt;
    lastResultIndex_ = results > 0 ? std::optional(categories + shown + results - 1) : std::nullopt;
    firstTypeNameIndex_ = categories > 0 ? std::optional(shown) : std::nullopt;
    lastTypeNameIndex_ = categories > 0 ? std::optional(shown + categories - 1) : std::nullopt;
}

// Placemarks without a type name are left out; all restrooms form one
// category, named after the first restroom category met.
void OVDSheetSearchResultsDataSource::groupPlacemarks(const std::vector<OVPlacemarkPtr>& placemarks) {
    PlacemarksByTypeName grouped;
    std::optional<std::string> restroomName;
    for (const auto& placemark : placemarks) {
        if (!placemark) continue;
        if (!ov_isStringWithAnyText(placemark->typeName())) {
            OVLogWarn("dropping %@, no placemark typeName", placemark->description());
            continue;
        }
        std::optional<std::string> name = placemark->typeName();
        if (placemark->type().starts_with(kRestroomType)) {
            // The name is taken from the first restroom whose category has text, and later ones
            // join it whatever their own category. Restrooms met before such a name is found have
            // no group and are logged and left out, so the input order matters.
            if (!hasText(restroomName)) restroomName = placemark->typeCategory();
            name = restroomName;
        }
        if (!hasText(name)) {
            OVLogError("no type name key for %@", placemark->description());
            continue;
        }
        // Null placemarks were skipped above, which is why other loops over the groups dereference
        // without a check.
        grouped[*name].push_back(placemark);
    }
    mapPlacemarksByTypeName_ = std::move(grouped);
    for (const auto& [name, group] : mapPlacemarksByTypeName_)
        for (const auto& placemark : group) populatePlacemarkNames(*placemark);
}

// MARK: - Floors and maps

std::optional<std::string> OVDSheetSearchResultsDataSource::currentFloorKeyIdentifier() const {
    if (selectedMapKey_) return selectedMapKey_->identifier();
    if (currentLocation_ && currentLocation_->mapKey()) return currentLocation_->mapKey()->identifier();
    return std::nullopt;
}

// No value means the inputs were insufficient; an empty string means the map is unknown or has no
// names. A map without a building name gives its own name alone.
std::optional<std::string>
OVDSheetSearchResultsDataSource::buildingFloorTextWithMapKeyIdentifier(const std::optional<std::string>& mapId) const {
    if (!hasText(mapId) || !appKey_ || !ov_isStringWithAnyText(appKey_->identifier())) {
        OVLogWarn("couldn't generate a building floor string");
        return std::nullopt;
    }
    const auto map = mapForKey(OVEditorKey::keyForMap(mapId, appKey_->identifier()));
    if (!map) {
        OVLogWarn("couldn't generate a building floor string");
        return std::string();
    }
    if (hasText(map->groupName()))
        return foundation::stringWithFormat("%@ - %@", *map->groupName(), map->name().value_or(""));
    if (hasText(map->name())) return *map->name();
    OVLogWarn("couldn't generate a building-floor string");
    return std::string();
}

OVMapPtr OVDSheetSearchResultsDataSource::mapForKey(const std::shared_ptr<const OVEditorKey>& mapKey) const {
    if (!mapsByEditorKey_ || !mapKey) return nullptr;
    // The dictionary is keyed by mutable keys; the lookup only reads this one.
    const auto found = mapsByEditorKey_->find(std::const_pointer_cast<OVEditorKey>(mapKey));
    return found == mapsByEditorKey_->end() ? nullptr : found->second;
}

std::vector<OVPlacemarkPtr>
OVDSheetSearchResultsDataSource::placemarksOnCurrentFloor(const std::string& typeName) const {
    const auto floor = currentFloorKeyIdentifier();
    const auto group = mapPlacemarksByTypeName_.find(typeName);
    if (!floor || group == mapPlacemarksByTypeName_.end()) return {};
    std::vector<OVPlacemarkPtr> onFloor;
    // Both sides are optional strings and `floor` has a value here, so a placemark without a map
    // does not match.
    std::copy_if(group->second.begin(), group->second.end(), std::back_inserter(onFloor),
                 [&floor](const OVPlacemarkPtr& placemark) { return placemark->mapKeyIdentifier() == floor; });
    return onFloor;
}

// MARK: - Rows

bool OVDSheetSearchResultsDataSource::isInRange(int row, const std::optional<int>& first,
                                                const std::optional<int>& last) {
    return first && last && row >= *first && row <= *last;
}

std::optional<OVDSheetSearchResultsDataSource::Results>
OVDSheetSearchResultsDataSource::resultsAtIndexPath(const ui::IndexPath& indexPath) const {
    // If results start at row 3, row 4 gives the single result at index 1. A category row gives
    // the placemarks grouped under its name. The notice row lies in neither range and gives no
    // value, which tells the caller there is nothing to select.
    const int row = indexPath.row;
    if (isInRange(row, firstResultIndex_, lastResultIndex_))
        return Results{results_.at(static_cast<std::size_t>(row - *firstResultIndex_))};
    if (!isInRange(row, firstTypeNameIndex_, lastTypeNameIndex_)) return std::nullopt;
    const std::string& name = matchingTypeNames_.at(static_cast<std::size_t>(row - *firstTypeNameIndex_));
    const auto group = mapPlacemarksByTypeName_.find(name);
    if (!ov_isStringWithAnyText(name) || group == mapPlacemarksByTypeName_.end()) return std::nullopt;
    return Results(group->second.begin(), group->second.end());
}

// The notice row also reports the result type, so the type alone does not show that a row can be
// chosen; resultsAtIndexPath does.
OVDSheetSearchResultType OVDSheetSearchResultsDataSource::resultTypeAtIndexPath(const ui::IndexPath& indexPath) const {
    return isInRange(indexPath.row, firstTypeNameIndex_, lastTypeNameIndex_) ? OVDSheetSearchResultTypeCategory
                                                                             : OVDSheetSearchResultTypeResult;
}

int OVDSheetSearchResultsDataSource::numberOfSectionsInTableView(ui::TableView& /*tableView*/) {
    // The notice needs no condition of its own, because it is raised only when there are results.
    return hasResults() || hasMatchingTypes() ? 1 : 0;
}

int OVDSheetSearchResultsDataSource::numberOfRowsInSection(ui::TableView& /*tableView*/, int /*section*/) {
    // Adds up the same counts that computeFirstLastIndexes uses, so the last range ends at this
    // number minus one: 1 + 2 + 5 gives eight rows, the last being row 7.
    return static_cast<int>(results_.size() + matchingTypeNames_.size()) + noticeRows();
}

ui::TableViewCellPtr OVDSheetSearchResultsDataSource::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                            const ui::IndexPath& indexPath) {
    // Checked first because the notice has its own cell class and reuse identifier.
    if (isNoticeRow(indexPath)) return noticeCell(tableView, indexPath);
    auto cell = tableView.dequeueReusableCellWithIdentifier(OVDSheetSearchResultCell::reuseIdentifier(), indexPath);
    const auto resultCell = std::dynamic_pointer_cast<OVDSheetSearchResultCell>(cell);
    if (!resultCell) return cell;
    const int row = indexPath.row;
    if (isInRange(row, firstTypeNameIndex_, lastTypeNameIndex_)) {
        const auto& name = matchingTypeNames_.at(static_cast<std::size_t>(row - *firstTypeNameIndex_));
        // Looked up again for the current floor, so the count in the row covers this floor alone.
        resultCell->configureForPlacemarkTypeNameWith(placemarksOnCurrentFloor(name));
    } else if (isInRange(row, firstResultIndex_, lastResultIndex_)) {
        resultCell->configureWithResult(*results_.at(static_cast<std::size_t>(row - *firstResultIndex_)));
    }
    return cell;
}

ui::TableViewCellPtr OVDSheetSearchResultsDataSource::noticeCell(ui::TableView& tableView,
                                                                 const ui::IndexPath& indexPath) const {
    auto cell = tableView.dequeueReusableCellWithIdentifier(OVDSheetSearchNoCurrentFloorResultsCell::resuseIdentifier(),
                                                            indexPath);
    const auto notice = std::dynamic_pointer_cast<OVDSheetSearchNoCurrentFloorResultsCell>(cell);
    std::optional<std::string> searchText = overrideMessage_;
    // An override message wins over the query. With neither, the cell is returned as dequeued,
    // since the notice has no text to refer to.
    if (!searchText && aggResults_ && !aggResults_->query().empty()) searchText = aggResults_->query();
    if (!notice || !searchText) return cell;
    const auto floorText = buildingFloorTextWithMapKeyIdentifier(currentFloorKeyIdentifier());
    // Missing floor text becomes an empty string, so the notice still names the search when the
    // map is unknown.
    notice->configureWithSearchText(*searchText, floorText.value_or(""));
    return cell;
}
