#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/MapScreen/MapPicker/OVDAbstractMapPickerDataSource.h"
#include "Classes/MapScreen/MapPicker/OVDMapsByGroupName.h"
#include "Classes/MapScreen/MapPicker/OVDTableViewUpdate.h"
#include "Platform/UI/Lists/IndexPath.h"
#include "Platform/UI/Lists/TableViewDataSource.h"

#include <optional>
#include <string>
#include <vector>

// The building list of the map picker, for locations with many buildings:
// one section of building names in the order of specialCaseCompare,
// narrowed as the user types. The building of the map on screen carries a
// check mark, the building the user is in a location mark; every row leads
// on to the building's floors.
//
// Create with std::make_shared. Main thread only.
class OVDGroupPickerDataSource : public OVDAbstractMapPickerDataSource, public ui::TableViewDataSource {
public:
    OVDGroupPickerDataSource() = default;

    // Building name to the building's key, from the picker's map loader.
    const OVDGroupKeysByName& groupKeyByName() const { return groupKeyByName_; }
    void setGroupKeyByName(OVDGroupKeysByName keys) { groupKeyByName_ = std::move(keys); }
    // The names shown, in the order of mapGroupNames().
    const std::vector<std::string>& filteredGroupNames() const { return filteredGroupNames_; }
    // The building of the map on screen, and the one of the user's map.
    const OVEditorKeyPtr& selectedGroupKey() const { return selectedGroupKey_; }
    const OVEditorKeyPtr& currentLocationGroupKey() const { return currentLocationGroupKey_; }

    // Finds the building of the new map at once.
    void setMapKey(OVEditorKeyPtr mapKey) override;
    // Finds the user's building again when the user is on another map.
    void setLocation(OVLocationPtr location) override;
    // Shows every building again.
    void setMapGroupNames(std::vector<std::string> names) override;
    // Blank or no text shows every building; otherwise those whose names
    // contain the text, ignoring case.
    OVDTableViewUpdate filterMapsForSearch(const std::optional<std::string>& search) override;

    // The name of a row; none beyond the list (the section is not looked at).
    std::optional<std::string> groupNameForIndexPath(const ui::IndexPath& indexPath) const;
    // Shows no building, or every building, without computing a change.
    void clear() { filteredGroupNames_.clear(); }
    void reset() { filteredGroupNames_ = mapGroupNames(); }
    // The building of mapKey(), and of the location's map; each left as it
    // is without a key or location.
    void cacheSelectedMapGroupKey();
    void cacheCurrentLocationGroupKey();
    // The group key of the first map with `mapKey`; none without such a map.
    OVEditorKeyPtr groupKeyForMapKey(const OVEditorKeyPtr& mapKey) const;

    // ---- ui::TableViewDataSource
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    OVDGroupKeysByName groupKeyByName_;
    std::vector<std::string> filteredGroupNames_;
    OVEditorKeyPtr selectedGroupKey_;
    OVEditorKeyPtr currentLocationGroupKey_;
};
