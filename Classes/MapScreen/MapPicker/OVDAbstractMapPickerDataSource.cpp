/*
 * Storing maps drives the rest: setAllMaps() keeps them, then generateMapGroupNames() sorts the
 * floors in place and passes the sorted building names to setMapGroupNames(). Both of those later
 * calls are virtual, so a subclass can replace the naming or react to new names. Absent maps and
 * an empty collection both end with no names, but just the absent ones log a warning.
 */
#include "Classes/MapScreen/MapPicker/OVDAbstractMapPickerDataSource.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/MapScreen/MapPicker/SpecialCaseCompare.h"
#include "Platform/Foundation/Exception.h"

#include <algorithm>

OVDAbstractMapPickerDataSource::OVDAbstractMapPickerDataSource(OVEditorKeyPtr mapKey) : mapKey_(std::move(mapKey)) {}

void OVDAbstractMapPickerDataSource::setAllMaps(std::optional<OVDMapsByGroupName> maps) {
    allMaps_ = std::move(maps);
    generateMapGroupNames();
}

void OVDAbstractMapPickerDataSource::generateMapGroupNames() {
    if (!allMaps_) {
        warnOfNoMaps();
        // Goes through the virtual setter, so that a subclass also drops the rows it built from
        // the old names.
        setMapGroupNames({});
        return;
    }
    sortAllMapsByLevel();
    std::vector<std::string> names;
    for (const auto& entry : *allMaps_) names.push_back(entry.first);
    // Names that compare equal stay in the order in which the collection yields them.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return specialCaseCompare(a, b) < 0; });
    setMapGroupNames(std::move(names));
}

OVDTableViewUpdate OVDAbstractMapPickerDataSource::filterMapsForSearch(const std::optional<std::string>& /*search*/) {
    throw foundation::Exception(foundation::InternalInconsistencyException,
                                "only subclasses of this abstract class should be used");
}

void OVDAbstractMapPickerDataSource::sortMapsByLevel(OVDMapsByGroupName& maps) {
    for (auto& entry : maps)
        std::stable_sort(entry.second.begin(), entry.second.end(),
                         [](const OVMapPtr& a, const OVMapPtr& b) { return a->compareByLevel(*b) < 0; });
}

void OVDAbstractMapPickerDataSource::sortAllMapsByLevel() {
    if (allMaps_) sortMapsByLevel(*allMaps_);
}

void OVDAbstractMapPickerDataSource::warnOfNoMaps() {
    OVLogWarn("when generating map group names, no maps to iterate through");
}
