#pragma once

#include "Classes/Core/Model/OVMap.h"
#include "Classes/Live/OVFriend.h"
#include "Classes/MapScreen/MapPicker/OVDAbstractMapPickerDataSource.h"
#include "Classes/MapScreen/MapPicker/OVDMapsByGroupName.h"
#include "Classes/MapScreen/MapPicker/OVDTableViewUpdate.h"
#include "Platform/UI/Lists/IndexPath.h"
#include "Platform/UI/Lists/TableViewDataSource.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVMapPickerViewController;

// The floor list of the map picker: one section per building, in
// alphabetical order ignoring case, one row per floor by ascending level.
// It can be narrowed to one building (the building filter) and, as the user
// types, to the floors whose building or floor name contains the search
// text; each narrowing answers the table change from the old list to the
// new. The floor on screen carries a check mark, the floor the user is on a
// location mark, and every floor the picker delegate's detail text.
//
// Create with std::make_shared. Main thread only.
class OVDMapPickerDataSource : public OVDAbstractMapPickerDataSource, public ui::TableViewDataSource {
public:
    OVDMapPickerDataSource() = default;

    // The part of the maps shown now, by building; mapGroupNames() lists
    // exactly its buildings.
    const std::optional<OVDMapsByGroupName>& filteredMaps() const { return filteredMaps_; }
    // Map identifier to the friends on that map, for the friend count of a
    // row; nothing fills it yet.
    const std::map<std::string, std::vector<OVFriendPtr>>& sortedFriends() const { return sortedFriends_; }
    const std::optional<std::string>& groupNameFilter() const { return groupNameFilter_; }
    // A building that the maps have narrows the list to it; clearing the
    // filter, or a building the maps lack, changes nothing else (the
    // picker widens the list itself).
    void setGroupNameFilter(std::optional<std::string> filter);
    // The picker, whose delegate gives the detail texts of the rows.
    const std::weak_ptr<OVMapPickerViewController>& mapPickerVC() const { return mapPickerVC_; }
    void setMapPickerVC(std::weak_ptr<OVMapPickerViewController> picker) { mapPickerVC_ = std::move(picker); }

    // Shows the new maps, still narrowed to the building filter.
    void setAllMaps(std::optional<OVDMapsByGroupName> maps) override;
    // With a building filter, its one name; else the shown buildings in
    // alphabetical order, each building's floors sorted by level.
    void generateMapGroupNames() override;
    // Blank or no text shows every floor of the building filter, or of all
    // buildings. Otherwise a building whose name contains the text (ignoring
    // case) keeps all its floors, another only those whose names contain it.
    OVDTableViewUpdate filterMapsForSearch(const std::optional<std::string>& search) override;

    // Where `map` (this very object) is listed; none when not shown.
    std::optional<ui::IndexPath> indexPathForMap(const OVMapPtr& map) const;
    // The map of a row; nullptr outside the list.
    OVMapPtr mapForIndexPath(const ui::IndexPath& indexPath) const;

    // ---- ui::TableViewDataSource
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    // Throws an internal-inconsistency exception for a section beyond the list.
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    bool hasGroupNameFilter() const;
    // What a blank search shows: the building filter's floors, else all.
    std::optional<OVDMapsByGroupName> unsearchedMaps() const;
    OVDMapsByGroupName mapsMatching(const std::string& search) const;
    // The change from the list shown now to `newNames` over `newMaps`.
    OVDTableViewUpdate changeTo(const std::vector<std::string>& newNames,
                                const std::optional<OVDMapsByGroupName>& newMaps) const;
    const std::vector<OVMapPtr>* shownMapsOf(const std::string& building) const;
    std::optional<std::string> detailTextForMap(const OVMapPtr& map) const;
    std::size_t friendCountForMap(const OVMap& map) const;
    bool isCurrentLocation(const OVMap& map) const;

    std::optional<OVDMapsByGroupName> filteredMaps_;
    std::map<std::string, std::vector<OVFriendPtr>> sortedFriends_;
    std::optional<std::string> groupNameFilter_;
    std::weak_ptr<OVMapPickerViewController> mapPickerVC_;
};
