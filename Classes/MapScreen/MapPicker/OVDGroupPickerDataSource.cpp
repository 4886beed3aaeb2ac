/*
 * Keeps a narrowed copy of the building names and serves it as one table section, which is gone
 * while the copy is empty. A search rebuilds the copy from the full list and answers the
 * difference from what was shown; the rows have changed by then, so the caller must bring the
 * table in line. Two cached building keys decide which rows are marked. They are looked up among
 * the maps when the map key or location is set, not when maps arrive, so maps given later need the
 * two cache methods called again.
 */
#include "Classes/MapScreen/MapPicker/OVDGroupPickerDataSource.h"

#include "Classes/Core/Helpers/OVHelperFunctions.h"
#include "Classes/MapScreen/MapPicker/OVDMapPickerTableViewCell.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/StringCase.h"
#include "Platform/UI/Lists/TableView.h"

#include <algorithm>

namespace {

// Two null keys do not match. Otherwise a building without a known key would be marked whenever no
// building is selected.
bool sameKey(const OVEditorKeyPtr& a, const OVEditorKeyPtr& b) { return a && b && a->isEqualToKey(b); }

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Rows of `names` that `other` lacks, in section 0.
std::vector<ui::IndexPath> rowsMissingFrom(const std::vector<std::string>& names,
                                           const std::vector<std::string>& other) {
    std::vector<ui::IndexPath> rows;
    for (int row = 0; row < int(names.size()); ++row)
        if (!contains(other, names[std::size_t(row)])) rows.push_back(ui::IndexPath::forRow(row, 0));
    return rows;
}

} // namespace

void OVDGroupPickerDataSource::setMapKey(OVEditorKeyPtr mapKey) {
    OVDAbstractMapPickerDataSource::setMapKey(std::move(mapKey));
    // The lookup reads mapKey(), so the new key has to be stored first. A key found in no building
    // clears the selected building.
    cacheSelectedMapGroupKey();
}

void OVDGroupPickerDataSource::setLocation(OVLocationPtr location) {
    const OVLocationPtr previous = this->location();
    // Staying on one map skips the search through the maps. A location without a map key does not
    // count as the same map, so it is looked up and clears the cached building.
    const bool sameMap = previous && location && sameKey(previous->mapKey(), location->mapKey());
    OVDAbstractMapPickerDataSource::setLocation(std::move(location));
    if (!sameMap) cacheCurrentLocationGroupKey();
}

void OVDGroupPickerDataSource::setMapGroupNames(std::vector<std::string> names) {
    OVDAbstractMapPickerDataSource::setMapGroupNames(std::move(names));
    // The answered change is dropped, so a table on screen needs a full reload after new names.
    filterMapsForSearch(std::nullopt);
}

OVDTableViewUpdate OVDGroupPickerDataSource::filterMapsForSearch(const std::optional<std::string>& search) {
    foundation::assertMainThread();
    const std::vector<std::string> oldNames = std::move(filteredGroupNames_);
    // A moved-from vector has unspecified contents, so it is emptied before names are appended.
    filteredGroupNames_.clear();
    if (search && ov_isStringWithAnyText(*search)) {
        const std::string lowercasedSearch = foundation::lowercaseString(*search);
        for (const auto& name : mapGroupNames())
            if (foundation::lowercaseString(name).find(lowercasedSearch) != std::string::npos)
                filteredGroupNames_.push_back(name);
    } else {
        filteredGroupNames_ = mapGroupNames();
    }

    OVDTableViewUpdate update;
    // Removed rows are numbered in the old list, added rows in the new one. With A, B and C shown,
    // a search that leaves B removes rows 0 and 2; clearing the search adds rows 0 and 2.
    update.setRemovedRows(rowsMissingFrom(oldNames, filteredGroupNames_));
    update.setAddedRows(rowsMissingFrom(filteredGroupNames_, oldNames));
    // The section comes and goes with its rows, to agree with numberOfSectionsInTableView(). Going
    // from empty to empty reports neither.
    if (filteredGroupNames_.empty() && !oldNames.empty()) update.setRemovedSections({0});
    else if (oldNames.empty() && !filteredGroupNames_.empty()) update.setAddedSections({0});
    return update;
}

std::optional<std::string> OVDGroupPickerDataSource::groupNameForIndexPath(const ui::IndexPath& indexPath) const {
    if (indexPath.row < 0 || indexPath.row >= int(filteredGroupNames_.size())) return std::nullopt;
    return filteredGroupNames_[std::size_t(indexPath.row)];
}

void OVDGroupPickerDataSource::cacheSelectedMapGroupKey() {
    if (mapKey()) selectedGroupKey_ = groupKeyForMapKey(mapKey());
}

void OVDGroupPickerDataSource::cacheCurrentLocationGroupKey() {
    if (location()) currentLocationGroupKey_ = groupKeyForMapKey(location()->mapKey());
}

OVEditorKeyPtr OVDGroupPickerDataSource::groupKeyForMapKey(const OVEditorKeyPtr& mapKey) const {
    if (!mapKey || !allMaps()) return nullptr;
    // A linear search over the floors of the buildings; the cells read the cached results instead
    // of repeating it for each row.
    for (const auto& [building, floors] : *allMaps())
        for (const auto& map : floors)
            if (sameKey(map->key(), mapKey)) return map->groupKey();
    return nullptr;
}

// ---- ui::TableViewDataSource

int OVDGroupPickerDataSource::numberOfSectionsInTableView(ui::TableView& /*tableView*/) {
    return filteredGroupNames_.empty() ? 0 : 1;
}

int OVDGroupPickerDataSource::numberOfRowsInSection(ui::TableView& /*tableView*/, int /*section*/) {
    return int(filteredGroupNames_.size());
}

ui::TableViewCellPtr OVDGroupPickerDataSource::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                     const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(OVDMapPickerTableViewCell::reuseIdentifier(), indexPath);
    const auto pickerCell = std::dynamic_pointer_cast<OVDMapPickerTableViewCell>(cell);
    const auto name = groupNameForIndexPath(indexPath);
    // A cell of another class, or a row beyond the list, goes back as dequeued.
    if (!pickerCell || !name) return cell;
    pickerCell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    const auto key = groupKeyByName_.find(*name);
    const OVEditorKeyPtr groupKey = key == groupKeyByName_.end() ? nullptr : key->second;
    pickerCell->configureWithGroupName(*name);
    if (sameKey(groupKey, selectedGroupKey_)) pickerCell->setCurrentlyLoadedMap();
    if (sameKey(groupKey, currentLocationGroupKey_)) pickerCell->setCurrentlyLocatedHere(*name);
    return cell;
}
