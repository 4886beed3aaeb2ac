#pragma once

// Search hits of the sample building, as the search sheet's lists receive
// them: its placemarks, nearby results with a distance, asset tags and the
// maps (floors) of the location.

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/Model/OVPlacemarkResult.h"
#include "Classes/Live/OVTag.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/MapScreen/SearchSheet/OVDSearchCoordinatorMetadataDelegate.h"
#include "Samples/Building/SampleBuilding.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace mapscreentests {

inline const samples::SampleBuilding& sampleBuilding() { return samples::SampleBuilding::standard(); }

inline OVEditorKeyPtr sampleMapKey(const std::string& map) {
    return OVEditorKey::keyForMap(map, sampleBuilding().appIdentifier());
}

// The sample placemark `id` (a fresh object each time); a failure when there is none.
inline OVPlacemarkPtr placemarkWithId(const std::string& id) {
    const auto appKey = OVEditorKey::keyWithIdentifier(sampleBuilding().appIdentifier());
    for (const auto& json : sampleBuilding().placemarks())
        if (json.value("id", "") == id) return OVPlacemark::placemarkWithJSONApp(json, appKey);
    ADD_FAILURE() << "the sample building has no placemark " << id;
    return std::make_shared<OVPlacemark>();
}

// Every placemark of `map`, in the data file's order.
inline std::vector<OVPlacemarkPtr> placemarksOn(const std::string& map) {
    std::vector<OVPlacemarkPtr> found;
    for (const auto& json : sampleBuilding().placemarks())
        if (json.value("map", "") == map) found.push_back(placemarkWithId(json.value("id", "")));
    return found;
}

// Every placemark of the location, as a host supplies its facilities to
// the search sheet, and the facility types it offers as extra shortcuts.
inline std::vector<OVPlacemarkPtr> sampleFacilities() {
    std::vector<OVPlacemarkPtr> found;
    for (const auto& json : sampleBuilding().placemarks()) found.push_back(placemarkWithId(json.value("id", "")));
    return found;
}
inline std::vector<std::string> sampleFacilityTypes() {
    return {"cafe", "stairs", "printer", "cafeteria", "coat_check"};
}

// The placemark `id` as the nearby search finds it, `metres` away.
inline OVPlacemarkResultPtr nearbyResult(const std::string& id, double metres) {
    auto result = std::make_shared<OVPlacemarkResult>();
    result->setPlacemark(placemarkWithId(id));
    result->setDistance(metres);
    return result;
}

// The asset tag at `index` of the data file, without a known position (no map).
inline std::shared_ptr<OVTag> unplacedTag(std::size_t index) {
    return std::make_shared<OVTag>(sampleBuilding().tags().at(index));
}

// The asset tag `mac` where the data file puts it (a failure when there is none).
inline std::shared_ptr<OVTag> placedTag(const std::string& mac) {
    for (const auto& json : sampleBuilding().tags()) {
        if (json.value("mac", "") != mac) continue;
        auto tag = std::make_shared<OVTag>();
        tag->setMac(mac);
        tag->setName(json.value("name", ""));
        auto location = std::make_shared<OVLocation>();
        location->setMapKey(sampleMapKey(json.value("map", "")));
        location->setPoint(graphics::Point{json.value("x", 0.0) * 10, json.value("y", 0.0) * 10});
        tag->setLocation(location);
        tag->setPoint(location->point());
        return tag;
    }
    ADD_FAILURE() << "no tag " << mac;
    return nullptr;
}

// The location's maps by key, named as the editor service names them.
inline OVMapsByKey sampleMapsByKey() {
    OVMapsByKey maps;
    for (const auto& building : sampleBuilding().maps()) {
        auto map = std::make_shared<OVMap>();
        map->setKey(sampleMapKey(building.identifier));
        map->setName(building.name);
        if (!building.groupName.empty()) map->setGroupName(building.groupName);
        maps[map->key()] = map;
    }
    return maps;
}

} // namespace mapscreentests
