/*
 * Turns the editor service's location document into typed tables and, on request, into a context
 * for the positioning engine. Construction has two stages: the detached constructor stores copies
 * of the document and the application key and lets read() fill the tables, then the public
 * constructor also pushes two results into shared objects. Entries that cannot be used are dropped
 * rather than reported. The tables stay separate until createLKContextWithBeaconKind() joins them
 * by map key. Route graphs arrive only through setRouteGraph(), so they must be set before a
 * context that needs them is built.
 */
#include "Classes/Location/OVClientLocationData.h"

#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Classes/Core/REST/OVDictionaryCompletion.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Location/OVEngineMapKey.h"
#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKMemory.h"
#include "Platform/Foundation/Format.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <numbers>
#include <utarray.h>

namespace {

// Applied while a context is built, to a map without an entry in unitsPerMeter_. With it, a beacon
// at x = 80 lands at 5 in engine coordinates.
constexpr double kDefaultUnitsPerMeter = 16;

// A missing text and a text that does not parse both end as nullopt, and rssiOffsetForBeacon()
// then matches no beacon against that UUID.
std::optional<foundation::UUID> uuidForKey(const foundation::JSON& json, const char* key) {
    auto text = ovd_stringForKey(json, key);
    return text ? foundation::UUID::fromString(*text) : std::nullopt;
}

std::vector<OVPlacemarkPtr> placemarksForKey(const foundation::JSON& json, const char* key,
                                             const OVEditorKeyPtr& appKey) {
    std::vector<OVPlacemarkPtr> placemarks;
    const foundation::JSON* array = ovd_arrayForKey(json, key);
    if (!array) return placemarks;
    for (const auto& element : *array) {
        // Skipping non-objects here and null placemarks below lets the other methods dereference
        // each list entry without a check.
        if (!element.is_object()) continue;
        if (auto placemark = OVPlacemark::placemarkWithJSONApp(element, appKey)) placemarks.push_back(placemark);
    }
    return placemarks;
}

// Placemarks without a major/minor number are dropped. The ordered map matters:
// createLKContextWithBeaconKind() walks it in ascending number, and that walk decides how maps are
// numbered.
std::map<std::uint32_t, OVPlacemarkPtr> beaconsForKey(const foundation::JSON& json, const char* key,
                                                      const OVEditorKeyPtr& appKey) {
    std::map<std::uint32_t, OVPlacemarkPtr> beacons;
    for (auto& placemark : placemarksForKey(json, key, appKey))
        if (auto number = placemark->majorMinorNumber()) beacons[*number] = placemark; // the later one wins
    return beacons;
}

std::vector<OVMapPtr> mapsForKey(const foundation::JSON& json, const char* key, const OVEditorKeyPtr& appKey) {
    std::vector<OVMapPtr> maps;
    const foundation::JSON* array = ovd_arrayForKey(json, key);
    if (!array) return maps;
    for (const auto& element : *array)
        if (auto map = OVMap::mapWithJSON(element, appKey)) maps.push_back(map);
    return maps;
}

// Map identifier → number, read in single precision, keyed by map key.
// Values beyond single precision are left out, and so are those `convert`
// refuses.
template <class Convert>
OVEditorKeyMap<double> perMapNumbers(const foundation::JSON& json, const char* key, const OVEditorKeyPtr& appKey,
                                     Convert convert) {
    OVEditorKeyMap<double> numbers;
    const foundation::JSON* table = ovd_dictionaryForKey(json, key);
    // A map key is made of the map's identifier and the application's, so without an application
    // no entry could be keyed.
    if (!table || !appKey) return numbers;
    for (const auto& [identifier, value] : table->items()) {
        if (!value.is_number()) continue;
        const double number = value.template get<double>();
        // This check has to come before the cast below, because converting a double outside the
        // range of float is undefined. For example, 1e39 is skipped here, as the largest float is
        // about 3.4e38.
        if (std::fabs(number) > std::numeric_limits<float>::max()) continue;
        const std::optional<double> converted = convert(static_cast<float>(number));
        auto mapKey = OVEditorKey::keyForMap(identifier, appKey->identifier());
        if (mapKey && converted) numbers[mapKey] = *converted;
    }
    return numbers;
}

// The per-map bundle used while one context is built.
struct OVLocationMap {
    OVEditorKeyPtr key;
    // The map's position in the context plus one; it is copied into the engine map and into each
    // of its beacons to tie them together.
    long long integerKey = 0;
    std::vector<OVPlacemarkPtr> beacons;
    std::vector<OVPlacemarkPtr> exclusionAreas;
    std::vector<OVPlacemarkPtr> outdoorAreas;
    // Stays empty when the table has no scale for the map; the default is filled in only when the
    // engine map is written.
    std::optional<double> unitsPerMeter;
    std::optional<double> north;
    OVRouteGraphPtr routeGraph;
};

// Returns a copy of the stored value, and nullopt for an unknown key, so that a stored 0 (a map
// whose north is 0) differs from no entry.
template <class V>
std::optional<V> entryFor(const OVEditorKeyMap<V>& table, const OVEditorKeyPtr& key) {
    auto found = table.find(key);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

void appendPolygons(UT_array* polygons, const std::vector<OVPlacemarkPtr>& areas, double unitsPerMeter) {
    for (const auto& area : areas) {
        // An area without an outline, or one from which no polygon can be made, is left out and
        // the rest still go in.
        if (!area->area()) continue;
        OVPolygonPtr polygon = createPolygonWithUnitsPerMeter(*area->area(), unitsPerMeter);
        if (!polygon) continue;
        utarray_push_back(polygons, polygon.get()); // a copy; the temporary is released by its deleter
    }
}

} // namespace

OVClientLocationData::OVClientLocationData(const foundation::JSON& json,
                                           const std::shared_ptr<const OVEditorKey>& appKey)
    : OVClientLocationData(Detached{}, json, appKey) {
    // Has to run after the delegated constructor, since it publishes the isRSSIOffsetEnabled_
    // value that read() has just set.
    applyToSharedState();
}

OVClientLocationData::OVClientLocationData(Detached, const foundation::JSON& json,
                                           const std::shared_ptr<const OVEditorKey>& appKey)
    : json_(std::make_shared<const foundation::JSON>(json)), appKey_(appKey ? appKey->copy() : nullptr) {
    // Both members above must be set by now: read() dereferences json_ and uses appKey_ to build
    // the keys and placemarks.
    read();
}

OVClientLocationDataPtr OVClientLocationData::detachedDataWithJSON(const foundation::JSON& json,
                                                                   const std::shared_ptr<const OVEditorKey>& appKey) {
    // Plain new is used because std::make_shared cannot reach the private constructor.
    return std::shared_ptr<OVClientLocationData>(new OVClientLocationData(Detached{}, json, appKey));
}

void OVClientLocationData::applyToSharedState() const {
    // Without a shared configuration the switch is skipped, but the analytics dimensions are still
    // added.
    if (auto config = Orvane::sharedConfig()) config->setIsRSSIOffsetEnabled(isRSSIOffsetEnabled_);
    OVDAnalyticsManager::sharedManager()->addCustomDimensionsForLocationID(appKey_ ? appKey_->identifier() : "",
                                                                           *json_);
}

void OVClientLocationData::read() {
    const foundation::JSON& json = *json_;
    // The switch and the two UUIDs need no application key, so they are read before the early
    // return. Data without a key therefore keeps these three values while its beacon, area and map
    // tables stay empty.
    isRSSIOffsetEnabled_ = ovd_boolForKey(json, "enable_rssi_offset");
    locationBeaconUUID_ = uuidForKey(json, "location_beacon_uuid");
    proximityBeaconUUID_ = uuidForKey(json, "proximity_beacon_uuid");
    if (!appKey_) return; // placemarks and maps need their application
    locationBeacons_ = beaconsForKey(json, "beacons", appKey_);
    proximityBeacons_ = beaconsForKey(json, "proximity_beacons", appKey_);
    // Beacon and area positions are divided by the scale: a map whose scale
    // is not positive takes the default one, as a map without a scale does.
    unitsPerMeter_ = perMapNumbers(json, "units_per_meter", appKey_, [](float value) -> std::optional<double> {
        // Tests the value after rounding to float, so a tiny positive number such as 1e-50, which
        // rounds to 0, is refused as well and never becomes a divisor.
        if (!(value > 0)) return std::nullopt;
        return double(value);
    });
    // Converts degrees to radians, dividing in single precision and multiplying in double: 90
    // gives 0.5, then about 1.5708.
    north_ = perMapNumbers(json, "north", appKey_, [](float degrees) -> std::optional<double> {
        return double(degrees / 180.0f) * std::numbers::pi;
    });
    outdoorAreas_ = placemarksForKey(json, "outdoor_areas", appKey_);
    // Maps without a key are dropped, and of two maps with equal keys the later one stays.
    for (auto& map : mapsForKey(json, "outdoor_maps", appKey_))
        if (map->key()) outdoorAreaMaps_[map->key()] = map;
    exclusionAreas_ = placemarksForKey(json, "exclusion_areas", appKey_);
    appleLocationEnabled_ = ovd_boolForKey(json, "apple_location");
    // Keyed by level, so a map without a level is dropped and a second map on the same level
    // replaces the first.
    for (auto& map : mapsForKey(json, "apple_maps", appKey_))
        if (auto level = map->appleLevel()) appleLocationMaps_[*level] = map;
    if (const foundation::JSON* examples = ovd_valueForKey(json, "search_examples"))
        searchExamples_ = std::make_shared<const foundation::JSON>(*examples);
}

OVSessionOperationPtr
OVClientLocationData::getClientLocationDataForApp(const std::shared_ptr<const OVEditorKey>& appKey, Success success,
                                                  Failure failure) {
    auto manager = OVEditorRequestManager::manager();
    // Neither block is called in this case, so a caller waiting for a completion has to check for
    // the null result.
    if (!manager || !appKey) return nullptr;
    foundation::JSON parameters = {{"appid", appKey->identifier()}};
    auto key = appKey->copy();
    return manager->sendRequestAllowDuplicates(
        manager->GET("api/maps/client_location_data", &parameters), false,
        OVDictionaryCompletion("client location data", std::move(failure),
                               [key, success = std::move(success)](const foundation::JSON& json) {
                                   // Goes through the public constructor, so the shared
                                   // configuration and analytics are already updated when the
                                   // block runs. Without a success block no data is built and they
                                   // stay as they were.
                                   if (success) success(std::make_shared<OVClientLocationData>(json, key));
                               }));
}

std::optional<double> OVClientLocationData::rssiOffsetForBeacon(const foundation::UUID& proximityUUID,
                                                                std::uint32_t majorMinor) const {
    const std::map<std::uint32_t, OVPlacemarkPtr>* beacons = nullptr;
    // The location UUID is tested first: if both UUIDs are equal, only the location beacons are
    // searched. The isRSSIOffsetEnabled_ switch plays no part in this lookup.
    if (locationBeaconUUID_ && *locationBeaconUUID_ == proximityUUID) beacons = &locationBeacons_;
    else if (proximityBeaconUUID_ && *proximityBeaconUUID_ == proximityUUID) beacons = &proximityBeacons_;
    if (!beacons) return std::nullopt;
    auto found = beacons->find(majorMinor);
    if (found == beacons->end()) return std::nullopt;
    return found->second->rssiOffset();
}

OVLKContextPtr OVClientLocationData::createLKContextWithBeaconKind(long long kind) const {
    OVLKContextPtr context = OVNewLKContext();

    // Group beacons and areas by map, numbering maps from 1 in beacon order.
    std::vector<OVLocationMap> maps;
    // Map key to index in `maps`. Indices are stored rather than pointers because the vector moves
    // its elements when it grows.
    OVEditorKeyMap<std::size_t> positions;
    const auto& beacons = kind == 0 ? locationBeacons_ : proximityBeacons_;
    for (const auto& [number, beacon] : beacons) {
        // A beacon belongs to the map that is its key's parent; without one it cannot be grouped
        // and is left out.
        if (!beacon->key() || !beacon->key()->parent()) continue;
        OVEditorKeyPtr mapKey = beacon->key()->parent()->copy();
        // The next free index is offered and kept only if the map is new. Beacons on maps A, B, A
        // give A index 0 and integer key 1, B index 1 and integer key 2, and the third beacon
        // joins A.
        auto [position, inserted] = positions.try_emplace(mapKey, maps.size());
        if (inserted)
            maps.push_back(OVLocationMap{.key = mapKey, .integerKey = static_cast<long long>(maps.size()) + 1});
        maps[position->second].beacons.push_back(beacon);
    }
    auto placeAreas = [&](const std::vector<OVPlacemarkPtr>& areas, std::vector<OVPlacemarkPtr> OVLocationMap::*list) {
        for (const auto& area : areas) {
            if (!area->key() || !area->key()->parent()) continue;
            // Only looks maps up and never adds one, so the beacons must be grouped before the
            // areas are placed.
            auto found = positions.find(area->key()->parent()->copy());
            if (found != positions.end()) (maps[found->second].*list).push_back(area);
        }
    };
    placeAreas(outdoorAreas_, &OVLocationMap::outdoorAreas);
    placeAreas(exclusionAreas_, &OVLocationMap::exclusionAreas);
    for (auto& map : maps) {
        map.unitsPerMeter = entryFor(unitsPerMeter_, map.key);
        map.north = entryFor(north_, map.key);
        map.routeGraph = entryFor(routeGraph_, map.key).value_or(nullptr);
    }

    for (const auto& map : maps) {
        utarray_extend_back(context->maps);
        // Valid for this pass only: extending the array for the next map may move its elements.
        auto* engineMap = static_cast<LKMap*>(utarray_back(context->maps));
        const double unitsPerMeter = map.unitsPerMeter.value_or(kDefaultUnitsPerMeter);
        engineMap->unitsPerMeter = unitsPerMeter;
        if (map.north) {
            // North is held by pointer, so it is allocated only for a map that has one and a north
            // of 0 stays distinct from none.
            engineMap->north = static_cast<double*>(LKAllocate(sizeof(double)));
            *engineMap->north = *map.north;
        }
        engineMap->integerKey = static_cast<int>(map.integerKey);
        // The text is duplicated because the temporary string is gone at the end of this
        // statement.
        engineMap->key = LKDuplicateText(OVEngineMapKey(map.key->identifier()).c_str());
        // The map owns its graph from here on.
        if (map.routeGraph)
            engineMap->routeGraph = map.routeGraph->createLKGraphWithUnitsPerMeter(unitsPerMeter).release();

        for (const auto& beacon : map.beacons) {
            // Map units become engine units by dividing by the scale: at 16 units per meter, the
            // point (80, 32) becomes (5, 2). The number is present for each beacon here, since
            // beaconsForKey() keeps no others.
            const auto point = beacon->point();
            LKBeacon engineBeacon{beacon->majorMinorNumber().value_or(0),
                                  LKPoint{point.x / unitsPerMeter, point.y / unitsPerMeter}, engineMap->integerKey};
            utarray_push_back(engineMap->beacons, &engineBeacon);
            // The extent grows with beacons alone; areas reaching further do not widen it.
            if (engineBeacon.point.x > engineMap->maxX) engineMap->maxX = engineBeacon.point.x;
            if (engineBeacon.point.y > engineMap->maxY) engineMap->maxY = engineBeacon.point.y;
        }
        // Takes the same scale as the beacons, so that areas and beacons share one coordinate
        // system.
        appendPolygons(engineMap->exclusionAreas, map.exclusionAreas, unitsPerMeter);
        appendPolygons(engineMap->outdoorAreas, map.outdoorAreas, unitsPerMeter);
    }
    return context;
}

std::string OVClientLocationData::description() const {
    return foundation::stringWithFormat("<OVClientLocationData app=%@ %@ location beacons, %@ proximity beacons>",
                                        appKey_ ? appKey_->identifier() : std::string("(none)"),
                                        locationBeacons_.size(), proximityBeacons_.size());
}
