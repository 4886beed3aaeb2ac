/*
 * Supplies the search sheet's table with up to two sections: one row holding all amenities, and
 * one row for each recent result. Amenities are derived from the placemarks whenever these are
 * set, then padded from a list of facility types up to a maximum. Recents are kept newest first as
 * they are added, and placemarks among them receive their map's names once both recents and maps
 * have arrived, in either order. The table methods only read this prepared state, and an empty
 * section is left out, which shifts the numbering.
 */
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentsDataSource.h"

#include "Classes/Core/Helpers/OVHelperFunctions.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/MapScreen/Search/OVSearchResultKind.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchAmenitiesCell.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchRecentsStore.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchResultCell.h"
#include "Platform/UI/Lists/TableView.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// A prefix test, so "restroom" and any longer type starting with it count as one family.
bool isRestroomType(std::string_view type) { return type.starts_with("restroom"); }

std::string lowercased(std::string text) {
    // The character goes in as unsigned because std::tolower is undefined for negative values,
    // which bytes above 127 can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool containsEqual(const std::vector<OVDSheetSearchAmenityItemPtr>& items, const OVDSheetSearchAmenityItem& item) {
    return std::any_of(items.begin(), items.end(), [&](const auto& other) { return other->isEqual(item); });
}

// Two nulls count as the same; a null and a result do not.
bool isSameResult(const OVDSearchResultDisplayablePtr& a, const OVDSearchResultDisplayablePtr& b) {
    return a == b || (a && b && a->isSameResult(*b));
}

} // namespace

void OVDSheetSearchRecentsDataSource::setFacilityPlacemarks(
    const std::optional<std::vector<OVPlacemarkPtr>>& placemarks, std::vector<std::string> facilityTypes) {
    // The types must be stored first: setPlacemarks() derives the amenities at once and reads them
    // for padding. Calling setPlacemarks() alone reuses the types set earlier.
    placemarkTypes_ = std::move(facilityTypes);
    setPlacemarks(placemarks);
}

void OVDSheetSearchRecentsDataSource::setPlacemarks(const std::optional<std::vector<OVPlacemarkPtr>>& placemarks) {
    // Stored before the amenities are derived, because the padding step searches this member and
    // not the argument passed along.
    placemarks_ = placemarks.value_or(std::vector<OVPlacemarkPtr>{});
    if (!placemarks) {
        OVLogWarn("can't derive amenities without placemarks");
        amenities_.clear();
        return;
    }
    amenities_ = amentiesWithPlacemarks(*placemarks);
}

void OVDSheetSearchRecentsDataSource::setRecents(std::vector<OVDSearchResultDisplayablePtr> recents) {
    recents_ = std::move(recents);
    populatePlacemarkNames();
}

void OVDSheetSearchRecentsDataSource::setMapsByKey(OVMapsByKey mapsByKey) {
    mapsByKey_ = std::move(mapsByKey);
    populatePlacemarkNames();
}

OVDSheetSearchAmenityItemPtr OVDSheetSearchRecentsDataSource::amenityAtIndex(std::size_t index) const {
    return index < amenities_.size() ? amenities_[index] : nullptr;
}

OVDSearchResultDisplayablePtr OVDSheetSearchRecentsDataSource::recentAtIndex(std::size_t index) const {
    return index < recents_.size() ? recents_[index] : nullptr;
}

// Returns the matching placemarks in their stored order. An amenity of any restroom type collects
// the whole restroom family, while other types must match exactly; an amenity without a type gives
// an empty list.
std::vector<OVPlacemarkPtr>
OVDSheetSearchRecentsDataSource::placemarksForAmenity(const OVDSheetSearchAmenityItemPtr& amenity) const {
    if (!amenity || !amenity->placemarkType() || !ov_isStringWithAnyText(*amenity->placemarkType())) return {};
    const std::string& type = *amenity->placemarkType();
    std::vector<OVPlacemarkPtr> found;
    for (const auto& placemark : placemarks_) {
        if (!placemark) continue;
        if (isRestroomType(type) ? isRestroomType(placemark->type()) : placemark->type() == type)
            found.push_back(placemark);
    }
    return found;
}

// Puts the result first and drops its earlier entry, so choosing C again from A, B, C gives C, A,
// B. Beyond the maximum the oldest entries fall off the end.
void OVDSheetSearchRecentsDataSource::addRecent(const OVDSearchResultDisplayablePtr& result) {
    if (!result) return;
    std::vector<OVDSearchResultDisplayablePtr> recents{result};
    for (const auto& recent : recents_)
        if (!isSameResult(recent, result)) recents.push_back(recent);
    if (recents.size() > kSheetSearchRecentsMaxCount) recents.resize(kSheetSearchRecentsMaxCount);
    // Goes through the setter so that the new entry gets its map names too.
    setRecents(std::move(recents));
}

// Called after either input changes and does nothing until both are there. The names are written
// into the placemark objects themselves, so other holders of the same objects see them as well; a
// placemark whose map is not found keeps the names it had.
void OVDSheetSearchRecentsDataSource::populatePlacemarkNames() {
    if (recents_.empty() || mapsByKey_.empty()) return;
    for (const auto& recent : recents_) {
        const auto kind = searchResultKind(recent);
        const auto* found = std::get_if<OVPlacemarkPtr>(&kind);
        const OVPlacemarkPtr placemark = found ? *found : nullptr;
        if (!placemark || !placemark->key() || !placemark->key()->parent()) continue;
        // A placemark's parent key is the key of its map.
        const auto map = mapsByKey_.find(placemark->key()->parent()->copy());
        if (map == mapsByKey_.end() || !map->second) continue;
        placemark->setMapName(map->second->name());
        placemark->setMapGroupName(map->second->groupName());
    }
}

std::vector<OVDSheetSearchAmenityItemPtr>
OVDSheetSearchRecentsDataSource::amentiesWithPlacemarks(const std::vector<OVPlacemarkPtr>& placemarks) const {
    std::vector<OVDSheetSearchAmenityItemPtr> items;
    for (const auto& placemark : placemarks) {
        if (!placemark) continue;
        auto item = OVDSheetSearchAmenityItem::withPlacemark(*placemark);
        // Of several placemarks giving equal items, the first one's item is kept.
        if (item && !containsEqual(items, *item)) items.push_back(std::move(item));
    }
    // Untitled items have the empty title, which sorts first.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return lowercased(a->title()) < lowercased(b->title()); });
    const auto maximum = static_cast<std::size_t>(kSheetSearchMaxAmenitiesCount);
    if (items.size() >= maximum) {
        // Cutting after the sort means the titles latest in the alphabet are dropped.
        items.resize(maximum);
        return items;
    }
    // Only the free places are filled: with a maximum of 8 and 5 items, up to 3 are requested.
    // They are appended after the sorted items, not merged into them.
    const auto extra = additionalAmenityItems(maximum - items.size(), items);
    items.insert(items.end(), extra.begin(), extra.end());
    return items;
}

std::vector<OVDSheetSearchAmenityItemPtr>
OVDSheetSearchRecentsDataSource::additionalAmenityItems(std::size_t count,
                                                        const std::vector<OVDSheetSearchAmenityItemPtr>& items) const {
    // Padding only extends an existing list; without a single regular amenity the result stays
    // empty, whatever facility types are set.
    if (items.empty()) {
        OVLogError("unexpected existing amenities when trying to pad out amenity items");
        return {};
    }
    std::vector<OVDSheetSearchAmenityItemPtr> extra;
    // The order of the facility types decides which ones get a place; the sort by title below only
    // arranges those already picked.
    for (const auto& type : placemarkTypes_) {
        if (extra.size() >= count) break;
        if (placemarkTypeExists(type, items)) continue;
        const auto placemark = firstPlacemarkOfType(type, placemarks_);
        if (!placemark) continue;
        auto item = OVDSheetSearchAmenityItem::asOverflowWithPlacemark(*placemark);
        // Checked against both lists, since a different type can still yield an equal item and a
        // type may be listed twice.
        if (!containsEqual(items, *item) && !containsEqual(extra, *item)) extra.push_back(std::move(item));
    }
    std::stable_sort(extra.begin(), extra.end(), [](const auto& a, const auto& b) { return a->title() < b->title(); });
    return extra;
}

bool OVDSheetSearchRecentsDataSource::placemarkTypeExists(const std::string& type,
                                                          const std::vector<OVDSheetSearchAmenityItemPtr>& amenities) {
    // The comparison is with an optional, so an amenity without a type matches no type, not even
    // an empty one.
    return std::any_of(amenities.begin(), amenities.end(),
                       [&](const auto& amenity) { return amenity && amenity->placemarkType() == type; });
}

OVPlacemarkPtr OVDSheetSearchRecentsDataSource::firstPlacemarkOfType(const std::string& type,
                                                                     const std::vector<OVPlacemarkPtr>& placemarks) {
    const auto found = std::find_if(placemarks.begin(), placemarks.end(),
                                    [&](const auto& placemark) { return placemark && placemark->type() == type; });
    return found == placemarks.end() ? nullptr : *found;
}

// The counter advances only if amenities exist, since && skips the increment otherwise. With both
// present, section 0 is amenities and 1 is recents; without amenities, section 0 is recents. This
// must agree with numberOfSectionsInTableView().
std::optional<OVDSheetSearchRecentsSection> OVDSheetSearchRecentsDataSource::sectionAt(int section) const {
    int next = 0;
    if (hasAnyAmenities() && section == next++) return OVDSheetSearchRecentsSection::Amenities;
    if (!recents_.empty() && section == next) return OVDSheetSearchRecentsSection::Recents;
    return std::nullopt;
}

int OVDSheetSearchRecentsDataSource::numberOfSectionsInTableView(ui::TableView&) {
    return (hasAnyAmenities() ? 1 : 0) + (recents_.empty() ? 0 : 1);
}

int OVDSheetSearchRecentsDataSource::numberOfRowsInSection(ui::TableView&, int section) {
    const auto kind = sectionAt(section);
    if (!kind) {
        OVLogError("there should only be two sections");
        return 0;
    }
    // All amenities share one row, whose cell receives the whole list.
    return *kind == OVDSheetSearchRecentsSection::Amenities ? 1 : static_cast<int>(recents_.size());
}

ui::TableViewCellPtr OVDSheetSearchRecentsDataSource::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                            const ui::IndexPath& indexPath) {
    // Every section other than amenities, even one that does not exist, takes the recents path,
    // where the row lookup is bounds-checked.
    if (sectionAt(indexPath.section) == OVDSheetSearchRecentsSection::Amenities)
        return amenitiesCellForTableView(tableView, indexPath);
    return recentsCellForTableView(tableView, indexPath);
}

ui::TableViewCellPtr OVDSheetSearchRecentsDataSource::amenitiesCellForTableView(ui::TableView& tableView,
                                                                                const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(OVDSheetSearchAmenitiesCell::reuseIdentifer(), indexPath);
    if (const auto amenitiesCell = std::dynamic_pointer_cast<OVDSheetSearchAmenitiesCell>(cell))
        amenitiesCell->configureWithItems(amenities_);
    return cell;
}

ui::TableViewCellPtr OVDSheetSearchRecentsDataSource::recentsCellForTableView(ui::TableView& tableView,
                                                                              const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(OVDSheetSearchResultCell::reuseIdentifier(), indexPath);
    // A negative row becomes a huge index in this cast, so recentAtIndex() answers null for it as
    // for a row past the end.
    const auto recent = recentAtIndex(static_cast<std::size_t>(indexPath.row));
    // The cell is returned even when it is of another class or the row has no recent; it is then
    // just not configured here.
    if (const auto resultCell = std::dynamic_pointer_cast<OVDSheetSearchResultCell>(cell); resultCell && recent)
        resultCell->configureWithResult(*recent);
    return cell;
}
