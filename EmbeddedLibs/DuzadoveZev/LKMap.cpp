/*
 * Manages map records and finds beacons and maps in arrays by linear search. A map owns its key
 * text, its arrays, its north value and its route graph, so copying duplicates them and
 * deinitialising releases them. LKMapIcd passes these operations to utarray, which lets an array
 * of maps own its elements.
 */
#include "EmbeddedLibs/DuzadoveZev/LKMap.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"

namespace {

void mapInit(void* element) { LKMapInit(static_cast<LKMap*>(element)); }
void mapCopy(void* destination, const void* source) {
    LKMapCopy(static_cast<LKMap*>(destination), static_cast<const LKMap*>(source));
}
void mapDeinit(void* element) { LKMapDeinit(static_cast<LKMap*>(element)); }

} // namespace

extern "C" {

const UT_icd LKBeaconIcd = {sizeof(LKBeacon), nullptr, nullptr, nullptr};
const UT_icd LKMapIcd = {sizeof(LKMap), mapInit, mapCopy, mapDeinit};

void LKMapInit(LKMap* map) {
    *map = LKMap{};
    map->beacons = lk::newArray(&LKBeaconIcd);
    map->exclusionAreas = lk::newArray(&LKPolygonIcd);
    map->outdoorAreas = lk::newArray(&LKPolygonIcd);
}

// Overwrites the destination without releasing it, so that must be raw memory or a map that owns
// nothing.
void LKMapCopy(LKMap* destination, const LKMap* source) {
    *destination = LKMap{};
    destination->integerKey = source->integerKey;
    destination->key = LKDuplicateText(source->key);
    destination->beacons = lk::copyArray(source->beacons, &LKBeaconIcd);
    destination->exclusionAreas = lk::copyArray(source->exclusionAreas, &LKPolygonIcd);
    destination->outdoorAreas = lk::copyArray(source->outdoorAreas, &LKPolygonIcd);
    destination->unitsPerMeter = source->unitsPerMeter;
    // A null north means the map has no compass, so the copy keeps it null instead of storing 0.
    if (source->north) {
        destination->north = lk::newZeroed<double>();
        *destination->north = *source->north;
    }
    destination->maxX = source->maxX;
    destination->maxY = source->maxY;
    if (source->routeGraph) {
        destination->routeGraph = lk::newZeroed<LKGraph>();
        LKGraphCopy(destination->routeGraph, source->routeGraph);
    }
}

// Releases what the map owns but not the LKMap record itself, which belongs to its array or
// caller.
void LKMapDeinit(LKMap* map) {
    std::free(map->key);
    map->key = nullptr;
    lk::freeArray(map->beacons);
    lk::freeArray(map->exclusionAreas);
    lk::freeArray(map->outdoorAreas);
    std::free(map->north);
    map->north = nullptr;
    if (map->routeGraph) {
        // The graph's contents must go before the record that points to them.
        LKGraphDeinit(map->routeGraph);
        std::free(map->routeGraph);
        map->routeGraph = nullptr;
    }
}

// The result points into the map's array, so it is valid only while that array is neither changed
// nor released.
const LKBeacon* LKMapGetBeacon(const LKMap* map, uint32_t majorMinor) {
    unsigned n = lk::length(map->beacons);
    for (unsigned i = 0; i < n; ++i) {
        const LKBeacon* beacon = lk::at<LKBeacon>(map->beacons, i);
        if (beacon->majorMinor == majorMinor) return beacon;
    }
    return nullptr;
}

LKMap* LKMapsGetMap(const UT_array* maps, int integerKey) {
    // -1 stands for no map, so it finds nothing even if a record carries that key.
    if (integerKey == -1) return nullptr;
    unsigned n = lk::length(maps);
    for (unsigned i = 0; i < n; ++i) {
        LKMap* map = lk::at<LKMap>(maps, i);
        if (map->integerKey == integerKey) return map;
    }
    return nullptr;
}

LKMap* LKMapsGetMapForKeyString(const UT_array* maps, const char* key) {
    if (!key) return nullptr;
    unsigned n = lk::length(maps);
    for (unsigned i = 0; i < n; ++i) {
        LKMap* map = lk::at<LKMap>(maps, i);
        // Maps without a key are skipped, since strcmp needs two real strings.
        if (map->key && std::strcmp(map->key, key) == 0) return map;
    }
    return nullptr;
}

} // extern "C"
