#pragma once

#include "Classes/Core/Model/OVDSearchResultDisplayable.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/MapScreen/SearchSheet/OVDSearchCoordinatorMetadataDelegate.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchAmenityItem.h"
#include "Platform/Foundation/Object.h"
#include "Platform/UI/Lists/TableViewDataSource.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The kinds of section of the recents table.
enum class OVDSheetSearchRecentsSection {
    // One row: the amenity shortcuts.
    Amenities,
    // One row per recent, under the "RECENT" header.
    Recents,
};

// What the search sheet shows before the user types: a row of up to
// kSheetSearchMaxAmenitiesCount amenity shortcuts made from the location's
// facility placemarks, then the recently chosen results, newest first. The
// shortcuts section comes first when there are shortcuts; the recents
// section follows, or comes first without shortcuts; a kind with nothing to
// show has no section.
//
// Main thread only.
class OVDSheetSearchRecentsDataSource : public foundation::Object, public ui::TableViewDataSource {
public:
    OVDSheetSearchRecentsDataSource() = default;

    // The facility placemarks, and the facility types in the order in which
    // they are offered as extra shortcuts.
    const std::vector<OVPlacemarkPtr>& placemarks() const { return placemarks_; }
    const std::vector<std::string>& placemarkTypes() const { return placemarkTypes_; }
    const OVMapsByKey& mapsByKey() const { return mapsByKey_; }
    const std::vector<OVDSheetSearchAmenityItemPtr>& amenities() const { return amenities_; }
    const std::vector<OVDSearchResultDisplayablePtr>& recents() const { return recents_; }
    // Kept for the search sheet; the data source does not read it.
    const OVLocationPtr& currentLocation() const { return currentLocation_; }

    // Stores the types, then the placemarks (setPlacemarks).
    void setFacilityPlacemarks(const std::optional<std::vector<OVPlacemarkPtr>>& placemarks,
                               std::vector<std::string> facilityTypes);
    // Stores the placemarks and makes the shortcuts of them; none (with a
    // warning) without placemarks.
    void setPlacemarks(const std::optional<std::vector<OVPlacemarkPtr>>& placemarks);
    void setRecents(std::vector<OVDSearchResultDisplayablePtr> recents);
    void setMapsByKey(OVMapsByKey mapsByKey);
    void setCurrentLocation(OVLocationPtr location) { currentLocation_ = std::move(location); }

    // The element at `index`; none past the end.
    OVDSheetSearchAmenityItemPtr amenityAtIndex(std::size_t index) const;
    OVDSearchResultDisplayablePtr recentAtIndex(std::size_t index) const;
    // The held placemarks of the amenity's type (of every restroom type for
    // the restroom shortcut), in order; none for no amenity or no type.
    std::vector<OVPlacemarkPtr> placemarksForAmenity(const OVDSheetSearchAmenityItemPtr& amenity) const;
    // Puts `result` first, without an equal older entry, and keeps the
    // newest kSheetSearchRecentsMaxCount; nothing for no result.
    void addRecent(const OVDSearchResultDisplayablePtr& result);
    bool hasAnyAmenities() const { return !amenities_.empty(); }
    // Names each recent placemark's map and building from mapsByKey (once
    // both recents and maps are known).
    void populatePlacemarkNames();

    // The shortcuts of `placemarks`: one per amenity type, the first
    // placemark of a type winning, untitled ones first and then by title
    // ignoring case, at most kSheetSearchMaxAmenitiesCount; fewer are padded
    // out with extra shortcuts of the facility types.
    std::vector<OVDSheetSearchAmenityItemPtr>
    amentiesWithPlacemarks(const std::vector<OVPlacemarkPtr>& placemarks) const;
    // Up to `count` overflow shortcuts, one per facility type (in the order
    // of placemarkTypes()) that has a placemark and is not among `items`,
    // sorted by title. None, with an error logged, when `items` is empty.
    std::vector<OVDSheetSearchAmenityItemPtr>
    additionalAmenityItems(std::size_t count, const std::vector<OVDSheetSearchAmenityItemPtr>& items) const;
    static bool placemarkTypeExists(const std::string& type,
                                    const std::vector<OVDSheetSearchAmenityItemPtr>& amenities);
    static OVPlacemarkPtr firstPlacemarkOfType(const std::string& type, const std::vector<OVPlacemarkPtr>& placemarks);

    // The kind of table section `section`; none for a section that does not exist.
    std::optional<OVDSheetSearchRecentsSection> sectionAt(int section) const;

    // ---- ui::TableViewDataSource
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    // The cell of the shortcuts, configured with all of them.
    ui::TableViewCellPtr amenitiesCellForTableView(ui::TableView& tableView, const ui::IndexPath& indexPath);
    // The cell of the recent of the row.
    ui::TableViewCellPtr recentsCellForTableView(ui::TableView& tableView, const ui::IndexPath& indexPath);

private:
    std::vector<OVPlacemarkPtr> placemarks_;
    std::vector<std::string> placemarkTypes_;
    OVMapsByKey mapsByKey_;
    std::vector<OVDSheetSearchAmenityItemPtr> amenities_;
    std::vector<OVDSearchResultDisplayablePtr> recents_;
    OVLocationPtr currentLocation_;
};
