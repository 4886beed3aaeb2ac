#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/MapScreen/MapPicker/OVDMapsByGroupName.h"
#include "Classes/MapScreen/MapPicker/OVDTableViewUpdate.h"
#include "Platform/Foundation/Object.h"

#include <optional>
#include <string>
#include <vector>

// What the two lists of the map picker share: the maps of the location by
// building, the building names in the order the list shows them, the key of
// the map on screen and the user's location. Giving maps sorts each
// building's floors by level and names the buildings again. Subclasses
// narrow the list to a search text. Main thread only.
class OVDAbstractMapPickerDataSource : public foundation::Object {
public:
    OVDAbstractMapPickerDataSource() = default;
    explicit OVDAbstractMapPickerDataSource(OVEditorKeyPtr mapKey);

    const OVEditorKeyPtr& mapKey() const { return mapKey_; }
    virtual void setMapKey(OVEditorKeyPtr mapKey) { mapKey_ = std::move(mapKey); }
    const std::optional<OVDMapsByGroupName>& allMaps() const { return allMaps_; }
    // Stores the maps and generates the building names.
    virtual void setAllMaps(std::optional<OVDMapsByGroupName> maps);
    const std::vector<std::string>& mapGroupNames() const { return mapGroupNames_; }
    virtual void setMapGroupNames(std::vector<std::string> names) { mapGroupNames_ = std::move(names); }
    const OVLocationPtr& location() const { return location_; }
    virtual void setLocation(OVLocationPtr location) { location_ = std::move(location); }

    // Sorts every building's maps by level and names the buildings in the
    // order of specialCaseCompare; without maps, no names (and a warning).
    virtual void generateMapGroupNames();
    // Narrows the list to `search` and answers the table change. Subclasses
    // only: the base throws an internal-inconsistency exception.
    virtual OVDTableViewUpdate filterMapsForSearch(const std::optional<std::string>& search);

protected:
    // Orders each building's maps by ascending level, in place; maps of
    // one level keep their order.
    static void sortMapsByLevel(OVDMapsByGroupName& maps);
    void sortAllMapsByLevel();
    static void warnOfNoMaps();

private:
    OVEditorKeyPtr mapKey_;
    std::optional<OVDMapsByGroupName> allMaps_;
    std::vector<std::string> mapGroupNames_;
    OVLocationPtr location_;
};
