// libFuzzer target for the positioning data of an application: the editor
// service's client location data read as OVClientLocationData (as a fetch
// does, analytics dimensions included), the engine contexts built from it
// for both beacon kinds, with a route graph for every map read from the
// same document (its "data": {"graph": …}), and the engine run on readings
// of the document's beacons. Checks the context as the builder describes it
// and that a position the engine reports is a usable one.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/ClientLocationDataFuzz -max_total_time=60 -timeout=10
//       build/fuzz/corpus/ClientLocationData Tests/Fuzz/corpus/ClientLocationData

#include "Classes/Core/Helpers/OVEngineRecordPtr.h"
#include "Classes/Location/OVClientLocationData.h"
#include "Classes/Location/OVEngineMapKey.h"
#include "Classes/Location/OVLocation.h"
#include "EmbeddedLibs/DuzadoveZev/LKConfig.h"
#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKLocationFunc.h"
#include "EmbeddedLibs/DuzadoveZev/LKLog.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>
#include <utarray.h>

#include <cmath>
#include <cstring>
#include <set>

using foundation::JSON;
using fuzzing::appKey;
using fuzzing::check;

namespace {

constexpr double kWalkSeconds = 12;
constexpr double kReadingInterval = 1;

std::vector<const LKMap*> mapsOf(const LKContext& context) {
    std::vector<const LKMap*> maps;
    for (unsigned i = 0; i < utarray_len(context.maps); ++i)
        maps.push_back(static_cast<const LKMap*>(utarray_eltptr(context.maps, i)));
    return maps;
}

void checkContext(const LKContext& context, const std::map<std::uint32_t, OVPlacemarkPtr>& beacons) {
    std::set<std::uint32_t> placed;
    int number = 0;
    for (const LKMap* map : mapsOf(context)) {
        check(map->integerKey == ++number, "maps are numbered from 1");
        check(map->key != nullptr, "every map has its key");
        check(map->unitsPerMeter > 0 && std::isfinite(map->unitsPerMeter), "every map has a usable scale");
        check(map->maxX >= 0 && map->maxY >= 0, "the search box never lies below 0");
        for (unsigned i = 0; i < utarray_len(map->beacons); ++i) {
            const auto* beacon = static_cast<const LKBeacon*>(utarray_eltptr(map->beacons, i));
            check(beacon->map == map->integerKey, "a beacon names its map");
            check(beacons.contains(beacon->majorMinor), "a beacon of the document");
            placed.insert(beacon->majorMinor);
        }
    }
    for (const auto& [number, beacon] : beacons)
        if (beacon->key() && beacon->key()->parent())
            check(placed.contains(number), "every beacon with a map is placed");
}

// Every beacon of the document heard through the walk, each at its own
// strength.
OVLKLogPtr signalLog(const std::map<std::uint32_t, OVPlacemarkPtr>& beacons) {
    OVLKLogPtr log = OVNewLKLog(LKLogKindSignal);
    log->start = 0;
    log->duration = kWalkSeconds;
    for (double t = 0; t < kWalkSeconds; t += kReadingInterval) {
        int k = 0;
        for (const auto& [number, beacon] : beacons) {
            const LKSignal signal{t, number, -55.0 - 4 * ((k++ + static_cast<int>(t)) % 8)};
            utarray_push_back(log->items, &signal);
        }
    }
    return log;
}

OVLKLogPtr motionLog() {
    OVLKLogPtr log = OVNewLKLog(LKLogKindMotion);
    log->start = 0;
    log->duration = kWalkSeconds;
    for (double t = 0; t < kWalkSeconds; t += 0.1) {
        const LKMotion motion{t, 0.05 * std::sin(t * 6), 0.05 * std::cos(t * 6), 0.02, std::fmod(t * 10, 360)};
        utarray_push_back(log->items, &motion);
    }
    return log;
}

void locate(const OVClientLocationData& data, long long kind, bool fast) {
    const OVLKContextPtr context = data.createLKContextWithBeaconKind(kind);
    check(context != nullptr, "a context for every document");
    const auto& beacons = kind == 0 ? data.locationBeacons() : data.proximityBeacons();
    checkContext(*context, beacons);
    // The particle filter's paths with fewer particles: the same code, many
    // more inputs a second.
    if (fast) LKFastConfig(context->config);
    else context->config->particleCount = 40;
    const OVLKLogPtr signals = signalLog(beacons);
    const OVLKLogPtr motion = motionLog();
    std::set<int> keys;
    for (const LKMap* map : mapsOf(*context)) keys.insert(map->integerKey);
    for (double time = kWalkSeconds / 2; time <= kWalkSeconds; time += kWalkSeconds / 2) {
        const LKLocation result = LKLocationFunc(signals.get(), motion.get(), context.get(), time);
        if (result.status != LKLocationStatusFix) continue;
        check(std::isfinite(result.point.x) && std::isfinite(result.point.y), "a fix is a finite position");
        check(keys.contains(result.map), "a fix lies on a map of the context");
        const auto location = OVLocation::locationWithLKLocation(result, data.appKey(), context.get(), false);
        check(location && location->mapKey(), "a fix becomes a location on a map");
    }
}

} // namespace

ORVANE_FUZZ_TARGET(ClientLocationData) {
    const auto json = fuzzing::jsonOf(data, size);
    if (!json || !json->is_object()) return 0;
    const auto clientData = std::make_shared<OVClientLocationData>(*json, appKey());
    clientData->description();
    for (const auto* beacons : {&clientData->locationBeacons(), &clientData->proximityBeacons()})
        for (const auto& [number, beacon] : *beacons)
            check(beacon->majorMinorNumber() == number, "beacons are listed by their number");

    // A route graph for every map that has beacons, read from the document.
    OVEditorKeyMap<OVRouteGraphPtr> graphs;
    for (const auto& [number, beacon] : clientData->locationBeacons())
        if (beacon->key() && beacon->key()->parent())
            graphs[beacon->key()->parent()->copy()] = std::make_shared<OVRouteGraph>(*json, beacon->key()->parent());
    clientData->setRouteGraph(std::move(graphs));

    locate(*clientData, 0, false);
    locate(*clientData, 1, true);
    return 0;
}
