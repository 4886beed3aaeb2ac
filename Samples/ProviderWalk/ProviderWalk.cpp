/*
 * Replays a simulated walk on a manual clock: each motion sample sets the motion and heading,
 * moves the clock on, delivers the beacon rangings due by then and runs the main loop's tasks. The
 * provider's fixes come back through its delegate into a collector, which shifts clock time to
 * walk time with the same offset that the replay uses. The shared motion and ranging series are
 * emptied both before and after the walk. The collected fixes can then be measured against the
 * true path.
 */
#include "Samples/ProviderWalk/ProviderWalk.h"

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVAccelerationRecorder.h"
#include "Classes/Location/OVBeaconLocationProvider.h"
#include "Classes/Location/OVBeaconRecorder.h"
#include "Classes/Location/OVClientLocationData.h"
#include "Classes/Location/OVRegionIdentifiers.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/BeaconRegion.h"
#include "Platform/Location/Environment.h"
#include "Platform/Location/Heading.h"
#include "Platform/Motion/Environment.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace samples {

namespace {

using foundation::RunLoop;

class FixCollector : public OVLocationProviderDelegate {
public:
    FixCollector(double uptimeOfWalkStart, ProviderWalkListener* listener)
        : offset_(uptimeOfWalkStart), listener_(listener) {}
    std::vector<ProviderFix> fixes;

    void locationProvider(OVLocationProvider&, const OVLocationPtr& location) override {
        // The stamp is the clock's time at the call, not a time taken from the location. If the
        // walk starts at 0 when uptime is 100, the offset is 100 and a fix at uptime 103.5 gets
        // 3.5.
        fixes.push_back({foundation::Clock::current()->uptime() - offset_, location});
        if (listener_) listener_->walkDidMakeFix(fixes.back().walkTime, location);
    }
    // A provider error adds no entry and does not end the walk.
    void locationProvider(OVLocationProvider&, const foundation::ErrorPtr&) override {}

private:
    double offset_;
    ProviderWalkListener* listener_;
};

// Makes the callback fetch blocking by running the main loop until either callback sets `done`,
// for at most 30 seconds.
OVClientLocationDataPtr fetchClientLocationData(const std::string& appIdentifier) {
    OVClientLocationDataPtr data;
    foundation::ErrorPtr error;
    bool done = false;
    OVClientLocationData::getClientLocationDataForApp(
        OVEditorKey::keyWithIdentifier(appIdentifier),
        [&](const OVClientLocationDataPtr& fetched) { data = fetched, done = true; },
        [&](const foundation::ErrorPtr& failure) { error = failure, done = true; });
    RunLoop::main().runUntil([&] { return done; }, std::chrono::seconds(30));
    // Testing `data` rather than `done` covers failure, timeout and a null result alike; the
    // error's text is added only if there is one.
    if (!data)
        throw std::runtime_error("no client location data for " + appIdentifier +
                                 (error ? ": " + error->localizedDescription() : std::string()));
    return data;
}

// Empties the shared motion series: it outlives a walk, and every walk
// restarts the manual clock.
void clearMotionSeries() { OVAccelerationRecorder::sharedRecorder()->timeSeries()->setMDataPoints({}); }

} // namespace

void ProviderWalk::clearRangingSeries(const foundation::UUID& uuid) {
    const auto region = std::make_shared<location::BeaconRegion>(uuid, OVRangingIdForBeacon(uuid));
    OVBeaconRecorder::sharedRecorderWithRegion(region)->timeSeries()->setMDataPoints({});
}

ProviderWalk::ProviderWalk(const SimulatedWalk& walk, foundation::UUID beaconUUID, int major)
    : walk_(walk), beaconUUID_(beaconUUID), major_(major) {}

ProviderWalkResult ProviderWalk::run(const std::string& appIdentifier, foundation::ManualClock& clock,
                                     ProviderWalkListener* listener) const {
    const auto device = location::Environment::shared();
    const auto motionDevice = motion::Environment::shared();
    // Both series are emptied before the provider is created, so that it cannot start from an
    // earlier walk's points.
    clearMotionSeries();
    clearRangingSeries(beaconUUID_);
    const OVClientLocationDataPtr data = fetchClientLocationData(appIdentifier);

    // Walk time t happens at uptime t + offset.
    const double offset = clock.uptime() - walk_.start;
    auto collector = std::make_shared<FixCollector>(offset, listener);
    auto provider = OVBeaconLocationProvider::create(data, collector);

    // This index only moves forward, so the signals must be in time order: a late one would hold
    // back those behind it.
    std::size_t nextSignal = 0;
    for (const LKMotion& sample : walk_.motion) {
        motion::DeviceMotion reading;
        reading.userAcceleration = {sample.userAccelerationX, sample.userAccelerationY, sample.userAccelerationZ};
        motionDevice->setDeviceMotion(reading);
        // The heading carries the clock's time from before this sample's advance.
        device->deliverHeading(
            std::make_shared<location::Heading>(sample.trueHeading, sample.trueHeading, 5, clock.now()));
        const double until = sample.timestamp + offset;
        // A sample at or before the current uptime, such as one at the walk's start, is handled
        // without moving the clock.
        if (until > clock.uptime()) clock.advance(until - clock.uptime());

        // The rangings of this step, one delivery per ranging time.
        std::vector<location::BeaconPtr> heard;
        double rangingTime = 0;
        // The listener goes first because it may append beacons to `heard`; clearing afterwards
        // starts the next ranging empty.
        auto deliver = [&] {
            if (listener) listener->walkWillDeliverRanging(rangingTime, heard);
            device->deliverRangedBeacons(heard);
            heard.clear();
        };
        while (nextSignal < walk_.signals.size() && walk_.signals[nextSignal].timestamp + offset <= until) {
            const LKSignal& signal = walk_.signals[nextSignal++];
            // Equal timestamps form one ranging. With signals at 1.0, 1.0 and 1.1 in one step, the
            // third delivers the first two and then opens a new group.
            if (!heard.empty() && signal.timestamp != rangingTime) {
                deliver();
                RunLoop::main().runPendingTasks();
            }
            rangingTime = signal.timestamp;
            // The minor is the low 16 bits of `majorMinor`, but the major is the constructor's. An
            // rssi of -71.6 is delivered as -72.
            heard.push_back(std::make_shared<location::Beacon>(beaconUUID_, major_, signal.majorMinor & 0xFFFF,
                                                               std::lround(signal.rssi), location::Proximity::Near,
                                                               1.0));
        }
        // The step's last group has no later signal to trigger it. A step without signals delivers
        // nothing.
        if (!heard.empty()) deliver();
        RunLoop::main().runPendingTasks();
        // A route graph comes from a real socket: let it land before the
        // clock moves on, so that every run filters alike.
        if (!RunLoop::main().runUntil([&] { return !provider->graphOperation(); }, std::chrono::seconds(60)))
            throw std::runtime_error("the route graph did not come from the editor service within 60 s");
        if (listener) listener->walkDidReach(sample.timestamp);
    }

    // The graph count has to be read while the provider exists. The fixes are moved out, so
    // nothing the collector hears later reaches the result.
    ProviderWalkResult result{std::move(collector->fixes), provider->graphs().size()};
    provider->shutdown();
    provider.reset();
    // Queued tasks run before the series are emptied, so that anything they still record is
    // removed too.
    RunLoop::main().runPendingTasks();
    clearMotionSeries();
    clearRangingSeries(beaconUUID_);
    return result;
}

std::vector<double> ProviderWalk::errors(const std::vector<ProviderFix>& fixes, const std::string& mapIdentifier,
                                         double unitsPerMeter, double settleTime, std::size_t* otherMapFixes) const {
    std::vector<double> errors;
    std::size_t otherMap = 0;
    for (const ProviderFix& fix : fixes) {
        // Fixes from the settling time are left out of both the errors and the other-map count.
        if (fix.walkTime < walk_.start + settleTime) continue;
        // A fix without a map key counts as being on another map.
        if (!fix.location->mapKey() || fix.location->mapKey()->identifier() != mapIdentifier) {
            ++otherMap;
            continue;
        }
        // Picks the path point nearest in time, the earlier one on a tie. The path must not be
        // empty once a fix gets this far.
        const auto truth = std::min_element(walk_.path.begin(), walk_.path.end(), [&](const auto& a, const auto& b) {
            return std::fabs(a.timestamp - fix.walkTime) < std::fabs(b.timestamp - fix.walkTime);
        });
        const graphics::Point point = fix.location->point();
        // At 20 units per metre, a fix at (210, 80) is (10.5, 4) in metres; against a true
        // position of (10, 4) the error is 0.5.
        errors.push_back(
            std::hypot(point.x / unitsPerMeter - truth->point.x, point.y / unitsPerMeter - truth->point.y));
    }
    if (otherMapFixes) *otherMapFixes = otherMap;
    return errors;
}

} // namespace samples
