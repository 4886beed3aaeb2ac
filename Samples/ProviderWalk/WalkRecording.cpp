/*
 * Converts a simulated walk directly into a walkthrough, without a clock or a location provider.
 * Beacon readings, device motion and true positions become three separate time series, which stay
 * aligned because they all keep the walk's own timestamps. The application's key is derived from
 * the map's key and shared by the walkthrough and its client location data.
 */
#include "Samples/ProviderWalk/WalkRecording.h"

#include "Classes/Location/OVBeaconReading.h"
#include "Classes/Location/OVClientLocationData.h"
#include "Classes/Location/OVDeviceMotion.h"
#include "Classes/Location/OVPathPoint.h"
#include "Classes/Location/OVTimeSeries.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace samples {

namespace {

std::vector<OVDataPointPtr> readings(const SimulatedWalk& walk, const foundation::UUID& beaconUUID) {
    std::vector<OVDataPointPtr> points;
    for (const LKSignal& signal : walk.signals) {
        auto reading = std::make_shared<OVBeaconReading>();
        reading->setTimestamp(signal.timestamp);
        reading->setProximityUUID(beaconUUID);
        // Both halves of `majorMinor` are used here: 0x00010007 gives major 1 and minor 7.
        reading->setMajor(static_cast<std::uint16_t>(signal.majorMinor >> 16));
        reading->setMinor(static_cast<std::uint16_t>(signal.majorMinor & 0xffff));
        // Rounds to a whole number, halves away from zero: -70.5 becomes -71.
        reading->setRssi(std::lround(signal.rssi));
        points.push_back(reading);
    }
    return points;
}

std::vector<OVDataPointPtr> motion(const SimulatedWalk& walk) {
    std::vector<OVDataPointPtr> points;
    for (const LKMotion& sample : walk.motion) {
        auto deviceMotion = std::make_shared<OVDeviceMotion>();
        deviceMotion->setTimestamp(sample.timestamp);
        deviceMotion->setUserAcceleration(
            {sample.userAccelerationX, sample.userAccelerationY, sample.userAccelerationZ});
        deviceMotion->setTrueHeading(sample.trueHeading);
        points.push_back(deviceMotion);
    }
    return points;
}

std::vector<OVDataPointPtr> truth(const SimulatedWalk& walk, const OVEditorKeyPtr& mapKey, double unitsPerMeter) {
    std::vector<OVDataPointPtr> points;
    double nextSecond = walk.start;
    for (const LKPathPoint& point : walk.path) {
        // The next second counts from the point last kept, not from a fixed grid. With path points
        // every 0.4 s from 0, those at 0, 1.2 and 2.4 are kept.
        if (point.timestamp < nextSecond) continue;
        nextSecond = point.timestamp + 1;
        // The path is in metres; at 20 units per metre, (5, 4) becomes (100, 80) on the map.
        const graphics::Point onMap{point.point.x * unitsPerMeter, point.point.y * unitsPerMeter};
        points.push_back(std::make_shared<OVPathPoint>(onMap, mapKey, point.timestamp));
    }
    return points;
}

} // namespace

OVWalkthroughPtr recordWalkthrough(const SimulatedWalk& walk, const foundation::UUID& beaconUUID,
                                   const OVEditorKeyPtr& mapKey, const foundation::JSON& clientLocationData,
                                   double unitsPerMeter) {
    // A null map key, or one without a parent, gives a null application key, and the walkthrough
    // is still built with it.
    const OVEditorKeyPtr appKey = mapKey && mapKey->parent() ? mapKey->parent()->copy() : nullptr;
    auto walkthrough = std::make_shared<OVWalkthrough>();
    walkthrough->setAppKey(appKey);
    walkthrough->setBeaconTimeSeries(std::make_shared<OVTimeSeries>(readings(walk, beaconUUID)));
    walkthrough->setMotionTimeSeries(std::make_shared<OVTimeSeries>(motion(walk)));
    walkthrough->setPath(std::make_shared<OVTimeSeries>(truth(walk, mapKey, unitsPerMeter)));
    walkthrough->setClientLocationData(OVClientLocationData::detachedDataWithJSON(clientLocationData, appKey));
    return walkthrough;
}

} // namespace samples
