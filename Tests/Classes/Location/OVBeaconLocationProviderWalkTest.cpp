// End to end: the client location data of the sample floor comes from the
// loopback server, the simulated walker's beacon readings and device motion
// reach the platform stand-ins, and the beacon location provider turns them
// into fixes in map units on the manual clock.
#include "Classes/Core/OVEditorRequestManager.h"
#include "Classes/Location/OVBeaconLocationProvider.h"
#include "EmbeddedLibs/DuzadoveZev/LKRandom.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/Environment.h"
#include "Platform/Location/Heading.h"
#include "Platform/Motion/Environment.h"
#include "Samples/WalkSimulator/SampleFloor.h"
#include "Samples/WalkSimulator/WalkSimulator.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

using foundation::JSON;
using foundation::RunLoop;

namespace {

constexpr double UnitsPerMeter = 10;
constexpr double Start = 1000.0; // uptime when the walk starts

class Fixes : public OVLocationProviderDelegate {
public:
    struct Fix {
        double uptime;
        OVLocationPtr location;
    };
    std::vector<Fix> fixes;
    void locationProvider(OVLocationProvider&, const OVLocationPtr& location) override {
        fixes.push_back({foundation::Clock::current()->uptime(), location});
    }
    void locationProvider(OVLocationProvider&, const foundation::ErrorPtr&) override {}
};

JSON clientLocationData(const samples::SampleFloor& floor, const foundation::UUID& uuid) {
    JSON beacons = JSON::array();
    for (const auto& beacon : floor.beacons())
        beacons.push_back({{"id", 1000 + beacon.number}, {"map", "floor-1"}, {"type", "beacon"},
                           {"x", beacon.point.x * UnitsPerMeter}, {"y", beacon.point.y * UnitsPerMeter},
                           {"major", 1}, {"minor", beacon.number}});
    return {{"location_beacon_uuid", uuid.uuidString()},
            {"beacons", beacons},
            {"units_per_meter", {{"floor-1", UnitsPerMeter}}},
            {"north", {{"floor-1", 0}}}};
}

JSON routing(const samples::SampleFloor& floor) {
    JSON nodes = JSON::array(), segments = JSON::array();
    for (const auto& node : floor.routeGraph().nodes) {
        nodes.push_back(node.x * UnitsPerMeter);
        nodes.push_back(node.y * UnitsPerMeter);
    }
    for (const auto& [a, b] : floor.routeGraph().segments) {
        segments.push_back(a);
        segments.push_back(b);
    }
    return {{"data", {{"graph", {{"nodes", nodes}, {"segments", segments}}}}}};
}

TEST(BeaconLocationProviderWalk, FollowsASimulatedWalkWithinAFewMetres) {
    foundation::ManualClock::Scope time(Start);
    location::Environment::Scope device;
    motion::Environment::Scope motionDevice;
    testsupport::TemporaryDirectory container;
    testsupport::TestHTTPServer server;
    foundation::Container::setRootPath(container.file("container"));
    OVEditorRequestManager::setManager(OVEditorRequestManager::create(server.baseURL()));
    device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
    // The shared motion recorder outlives tests and each test restarts the
    // manual clock: start and end with an empty motion series.
    const auto& motionSeries = OVAccelerationRecorder::sharedRecorder()->timeSeries();
    motionSeries->setMDataPoints({});
    LKRandomSeed(20261212); // the particle filter's process-wide generator

    const auto floor = samples::SampleFloor::standard();
    const samples::WalkSimulator simulator(floor);
    const samples::SimulatedWalk walk = simulator.simulate(floor.route());
    const auto uuid = foundation::UUID::create();
    server.reply("GET", "/api/maps/client_location_data",
                 testsupport::Reply{.body = clientLocationData(floor, uuid).dump()});
    server.reply("GET", "/api/locations/venue-1/maps/floor-1/routing",
                 testsupport::Reply{.body = routing(floor).dump()});

    OVClientLocationDataPtr data;
    bool done = false;
    OVClientLocationData::getClientLocationDataForApp(
        OVEditorKey::keyWithIdentifier("venue-1"), [&](const OVClientLocationDataPtr& d) { data = d, done = true; },
        [&](const foundation::ErrorPtr&) { done = true; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }));
    ASSERT_TRUE(data);

    auto fixes = std::make_shared<Fixes>();
    auto provider = OVBeaconLocationProvider::create(data, fixes);

    // Walk time t happens at uptime t + offset; motion samples and rangings
    // reach the stand-ins in time order.
    const double offset = foundation::Clock::current()->uptime() - walk.start;
    std::size_t nextSignal = 0;
    for (const LKMotion& sample : walk.motion) {
        motion::DeviceMotion reading;
        reading.userAcceleration = {sample.userAccelerationX, sample.userAccelerationY, sample.userAccelerationZ};
        motionDevice->setDeviceMotion(reading);
        device->deliverHeading(std::make_shared<location::Heading>(sample.trueHeading, sample.trueHeading, 5,
                                                                   foundation::Clock::current()->now()));
        const double until = sample.timestamp + offset;
        const double now = foundation::Clock::current()->uptime();
        if (until > now) time->advance(until - now);
        std::vector<location::BeaconPtr> heard;
        double rangingTime = 0;
        while (nextSignal < walk.signals.size() && walk.signals[nextSignal].timestamp + offset <= until) {
            const LKSignal& signal = walk.signals[nextSignal++];
            if (!heard.empty() && signal.timestamp != rangingTime) {
                device->deliverRangedBeacons(heard);
                RunLoop::main().runPendingTasks();
                heard.clear();
            }
            rangingTime = signal.timestamp;
            heard.push_back(std::make_shared<location::Beacon>(uuid, 1, signal.majorMinor & 0xFFFF,
                                                               std::lround(signal.rssi), location::Proximity::Near,
                                                               1.0));
        }
        if (!heard.empty()) device->deliverRangedBeacons(heard);
        RunLoop::main().runPendingTasks();
        // The graph answer comes from a real socket: let it land at once, so
        // that every run filters alike.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !provider->graphOperation(); }));
    }

    // Score every fix after the first ten seconds against the true position.
    std::vector<double> errors;
    for (const auto& fix : fixes->fixes) {
        const double t = fix.uptime - offset;
        if (t < walk.start + 10) continue;
        const auto truth = std::min_element(walk.path.begin(), walk.path.end(), [&](const auto& a, const auto& b) {
            return std::fabs(a.timestamp - t) < std::fabs(b.timestamp - t);
        });
        ASSERT_TRUE(fix.location->mapKey());
        EXPECT_EQ(fix.location->mapKey()->identifier(), "floor-1");
        const graphics::Point expected = CGPointFromLKPoint(truth->point, UnitsPerMeter);
        errors.push_back(distanceBetweenCGPoints(fix.location->point(), expected) / UnitsPerMeter);
    }
    ASSERT_GE(errors.size(), static_cast<std::size_t>((walk.end - walk.start - 10) * 0.8)) << "about one fix a second";
    std::sort(errors.begin(), errors.end());
    const double median = errors[errors.size() / 2];
    const double p90 = errors[errors.size() * 9 / 10];
    RecordProperty("median_error_m", std::to_string(median));
    RecordProperty("p90_error_m", std::to_string(p90));
    // The engine's own replay of such a walk (Samples/WalkSimulator) gives
    // about 2.5 m median and 5 m at the 95th percentile.
    EXPECT_LT(median, 3.5) << "metres";
    EXPECT_LT(p90, 7.0) << "metres";
    EXPECT_EQ(provider->graphs().size(), 1u) << "the floor's route graph was loaded";

    provider->shutdown();
    provider.reset();
    RunLoop::main().runPendingTasks();
    motionSeries->setMDataPoints({});
    OVEditorRequestManager::setManager(nullptr);
    foundation::Container::setRootPath("");
}

} // namespace
