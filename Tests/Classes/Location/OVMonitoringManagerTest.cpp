/*
 * Drives a monitoring manager through simulated time on a simulated location device, then checks
 * the monitored regions, the errors its observers get and the background tasks it asks for. The
 * usual path is to build JSON data, create a manager for a kind, add an observer to switch it on,
 * advance the manual clock and read the device back. Regions change on a five-second timer, so a
 * check of regions has to follow at least 5 s of advanced time. Kind 1 works on the proximity
 * beacons, and the kinds 0 and 2 used here work on the location beacons. The recorders and the
 * role of each kind are process-wide, so a manager left on would affect the next one.
 */
#include "Classes/Location/OVMonitoringManager.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Location/OVBeaconLocationProvider.h"
#include "Classes/Location/OVBeaconReading.h"
#include "Classes/Location/OVBeaconRegionEvent.h"
#include "Classes/Location/OVRegionIdentifiers.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/CircularRegion.h"
#include "Platform/Location/Environment.h"
#include "Platform/Location/LocationError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using foundation::JSON;
using foundation::ManualClock;
using foundation::RunLoop;
using location::RegionState;

namespace {

constexpr double kStart = 1000.0; // the manual clock's uptime when each test starts

// One beacon of the test data. Positions are in map units, and data() sets 10 units per metre, so
// x = 200 lies 20 m from the origin. The map name is a bare pointer, so the text must outlive the
// spot; string literals do.
struct BeaconSpot {
    std::uint16_t major, minor;
    const char* map;
    double x, y;
};

JSON beaconsJSON(const std::vector<BeaconSpot>& spots) {
    // An explicit array keeps an empty list as [] in the JSON; a default-made value would be null.
    JSON beacons = JSON::array();
    for (const auto& s : spots)
        beacons.push_back({{"id", std::to_string(s.major) + "-" + std::to_string(s.minor)},
                           {"map", s.map},
                           {"type", "beacon"},
                           {"x", s.x},
                           {"y", s.y},
                           {"major", s.major},
                           {"minor", s.minor}});
    return beacons;
}

// `count` beacons of major 1, minors 1 to count, in a row on map "m1".
std::vector<BeaconSpot> row(int count) {
    // A count of 0 gives no beacons at all, which the region count cases rely on. row(3) puts its
    // beacons at x = 100, 200 and 300.
    std::vector<BeaconSpot> spots;
    // The cast is needed because a brace initializer does not accept narrowing an int to 16 bits.
    for (int i = 1; i <= count; ++i) spots.push_back({1, std::uint16_t(i), "m1", 100.0 * i, 0});
    return spots;
}

// Keeps the error codes in the order they arrive, and can run one action from inside the callback.
// Someone has to hold a shared pointer to it, because a manager stops counting an observer that
// has been released.
class Observer : public OVMonitoringManagerObserver {
public:
    std::vector<long> codes;
    std::function<void()> onError;
    void monitoringManager(OVMonitoringManager&, const foundation::ErrorPtr& error) override {
        EXPECT_TRUE(RunLoop::isMainThread());
        codes.push_back(error->code());
        // The exchange empties onError before the call, so the action runs once even if another
        // error arrives meanwhile, and the running function lives in a local that the action
        // cannot replace.
        if (auto run = std::exchange(onError, nullptr)) run();
    }
};

// Keeps the given order, which several tests compare as well as the content.
std::vector<std::string> identifiers(const std::vector<location::RegionPtr>& regions) {
    std::vector<std::string> ids;
    for (const auto& region : regions) ids.push_back(region->identifier());
    return ids;
}

// Keeps the ranking order. The number is dereferenced unchecked, so each beacon passed in must
// have a major and a minor.
std::vector<std::uint32_t> numbers(const std::vector<OVPlacemarkPtr>& beacons) {
    std::vector<std::uint32_t> result;
    for (const auto& beacon : beacons) result.push_back(*beacon->majorMinorNumber());
    return result;
}

// Each test uses beacon UUIDs and application keys of its own, and fresh
// process-wide recorders and shared managers (every test restarts the
// manual clock, so events of an earlier test would fall in its windows).
class MonitoringManagerTest : public ::testing::Test {
protected:
    // Permission is granted before a manager exists, and pumping lets anything the change queued
    // run before the test body starts.
    MonitoringManagerTest() {
        device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
        pump();
    }
    // The destructor body runs before the members are destroyed, so managers still on are switched
    // off while the clock, the device and the recorder scopes are in place. Observers a test added
    // directly are not covered and must be removed by that test.
    ~MonitoringManagerTest() override {
        for (const auto& [manager, observer] : switchedOn) manager->removeObserver(observer.get());
        pump();
    }
    // Simulated device events are followed by this call before their effects are checked, since
    // delivery goes through the main run loop.
    static void pump() { RunLoop::main().runPendingTasks(); }

    // Builds client data with both beacon lists. Without UUIDs both UUID keys are left out, so
    // beacons can be chosen but no region can be made for them.
    OVClientLocationDataPtr data(const std::vector<BeaconSpot>& proximity, const std::vector<BeaconSpot>& location = {},
                                 bool withUUIDs = true) {
        JSON json = {{"proximity_beacons", beaconsJSON(proximity)},
                     {"beacons", beaconsJSON(location)},
                     {"units_per_meter", {{"m1", 10}, {"m2", 10}}}};
        if (withUUIDs) {
            json["proximity_beacon_uuid"] = proximityUUID.uuidString();
            json["location_beacon_uuid"] = locationUUID.uuidString();
        }
        // A new application identifier for each call means that two results never share an
        // application, even when their beacons are the same.
        const std::string app = "app-" + foundation::UUID::create().uuidString();
        return OVClientLocationData::detachedDataWithJSON(json, OVEditorKey::keyWithIdentifier(app));
    }
    // Adds an observer, removed again when the test ends.
    std::shared_ptr<Observer> switchOn(const OVMonitoringManagerPtr& manager) {
        // The first observer switches the manager on, and an error may already be recorded by the
        // time this returns. The stored pair keeps manager and observer alive until switchOff() or
        // the end of the test.
        auto observer = std::make_shared<Observer>();
        manager->addObserver(observer);
        switchedOn.emplace_back(manager, observer);
        return observer;
    }
    // Removes each observer that switchOn() registered for this manager, as one manager may have
    // several and stays on until the last is gone.
    void switchOff(const OVMonitoringManagerPtr& manager) {
        for (auto it = switchedOn.begin(); it != switchedOn.end();) {
            if (it->first == manager) {
                manager->removeObserver(it->second.get());
                // Erasing returns the next position, so the iterator is advanced only in the other
                // branch; doing both would skip an entry.
                it = switchedOn.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Comes in the device's own order, which the tests expect to be the order in which the regions
    // were started.
    std::vector<std::string> monitored() const { return identifiers(device->monitoredRegions()); }
    // Reads the device's log of requests rather than its present state, so it shows what was sent
    // since the last clearRequests().
    std::vector<std::string> requested(location::Environment::RequestKind kind) const {
        std::vector<std::string> ids;
        for (const auto& request : device->requests())
            if (request.kind == kind) ids.push_back(request.regionIdentifier);
        return ids;
    }
    // A reading of a proximity beacon, stamped now, straight into the series.
    void hear(const OVMonitoringManagerPtr& manager, std::uint16_t minor, long rssi) {
        // The manager must be on, because its beacon recorder is null while it is off. The major
        // is always 1, which matches the beacons made by row().
        auto reading = std::make_shared<OVBeaconReading>();
        reading->setMajor(1);
        reading->setMinor(minor);
        reading->setProximityUUID(proximityUUID);
        reading->setRssi(rssi);
        reading->setTimestamp(time->uptime());
        manager->beaconRecorder()->timeSeries()->addDataPoint(reading);
    }
    // An entry into a proximity beacon's region, stamped now.
    void enter(std::uint16_t minor) {
        // Goes straight into the shared event series and not through the device. The identifier is
        // built the same way as the manager's own for kind 1, and the final true marks an entry.
        auto region = std::make_shared<location::BeaconRegion>(proximityUUID, 1, minor,
                                                               OVMonitoringIdForBeacon(proximityUUID, 1, minor, 1));
        OVBeaconEventRecorder::sharedRecorder()->timeSeries()->addDataPoint(
            std::make_shared<OVBeaconRegionEvent>(time->uptime(), region, true));
    }
    std::string beaconId(std::uint16_t minor, std::int64_t kind = 1) const {
        // The kind picks the UUID as well as being part of the identifier: 1 takes the proximity
        // UUID, anything else the location UUID.
        return OVMonitoringIdForBeacon(kind == 1 ? proximityUUID : locationUUID, 1, minor, kind);
    }

    // Members are destroyed in reverse order, so the clock goes last, after the registries, the
    // recorders and the device that are used along with it.
    ManualClock::Scope time{kStart};
    location::Environment::Scope device;
    OVBeaconEventRecorder::Scope beaconEvents;
    OVAppStateRecorder::Scope appStates;
    OVBeaconRecorder::Registry::Scope beaconRecorders;
    OVMonitoringManager::Registry::Scope sharedManagers;
    foundation::UUID proximityUUID = foundation::UUID::create();
    foundation::UUID locationUUID = foundation::UUID::create();
    // Declared last and so destroyed first: its managers are released while the scopes above still
    // exist.
    std::vector<std::pair<OVMonitoringManagerPtr, std::shared_ptr<Observer>>> switchedOn;
};

// Follows one manager through a full cycle: off, on at 1000, first update at 1005, a reading, then
// off again with its parts released.
TEST_F(MonitoringManagerTest, SwitchingOnRecordsAndTheFirstRegionUpdateComesFiveSecondsLater) {
    auto manager = OVMonitoringManager::create(data(row(3)), 1);
    EXPECT_FALSE(manager->monitoring());
    EXPECT_EQ(manager->stateForMajorMinor(OVPackMajorMinor(1, 1)), RegionState::Unknown);

    switchOn(manager);
    EXPECT_TRUE(manager->monitoring());
    ASSERT_TRUE(manager->locationManager());
    EXPECT_EQ(manager->locationManager()->delegate(), manager);
    ASSERT_TRUE(manager->beaconRecorder());
    EXPECT_EQ(manager->beaconRecorder()->region()->identifier(), OVRangingIdForBeacon(proximityUUID));
    EXPECT_TRUE(manager->beaconRecorder()->monitoring());
    EXPECT_EQ(manager->beaconRecorder()->rssiOffsetProvider(), manager->clientLocationData());
    EXPECT_EQ(manager->beaconEventRecorder(), OVBeaconEventRecorder::sharedRecorder());
    EXPECT_EQ(manager->appStateRecorder(), OVAppStateRecorder::sharedRecorder());
    EXPECT_TRUE(manager->appStateRecorder()->monitoring());
    ASSERT_TRUE(manager->updateRegionsTimer());
    EXPECT_EQ(manager->updateRegionsTimer()->interval(), 5.0);
    // The leeway lets a real timer fire late; the manual clock is expected to fire it at exactly 5
    // s.
    EXPECT_EQ(manager->updateRegionsTimer()->leeway(), 1.0);
    EXPECT_EQ(manager->error(), nullptr);

    // At 4.9 s the interval has not passed yet, and the next 0.1 s completes it. Together the two
    // steps pin the moment of the first update.
    time->advance(4.9);
    EXPECT_TRUE(monitored().empty()) << "no update before the first fire";
    time->advance(0.1);
    const std::vector<std::string> expected = {OVGlobalMonitoringIdForBeacon(proximityUUID, 1), beaconId(1),
                                               beaconId(2), beaconId(3)};
    EXPECT_EQ(monitored(), expected) << "the global region first, then the three beacons";
    for (const auto& region : device->monitoredRegions()) {
        auto beaconRegion = std::dynamic_pointer_cast<location::BeaconRegion>(region);
        ASSERT_TRUE(beaconRegion);
        EXPECT_EQ(beaconRegion->proximityUUID(), proximityUUID);
        EXPECT_TRUE(beaconRegion->notifyEntryStateOnDisplay());
    }
    // Index 0 is the global region, so index 3 holds the third beacon, with minor 3.
    const auto third = std::dynamic_pointer_cast<location::BeaconRegion>(device->monitoredRegions()[3]);
    EXPECT_EQ(third->major(), 1);
    EXPECT_EQ(third->minor(), 3);

    // The readings, ticks and crossings it gathered give region states.
    hear(manager, 2, -70);
    // The reading is now half a second old. That is recent enough for Inside by default, but
    // asking from the present uptime onward leaves it out, hence Unknown.
    time->advance(0.5);
    EXPECT_EQ(manager->stateForMajorMinor(OVPackMajorMinor(1, 2)), RegionState::Inside);
    EXPECT_EQ(manager->stateForMajorMinor(OVPackMajorMinor(1, 2), time->uptime()), RegionState::Unknown)
        << "nothing since the start time";
    EXPECT_EQ(manager->stateForMajorMinor(OVPackMajorMinor(1, 3)), RegionState::Unknown);
    // Minors 1 and 3 have not been heard and major 7 has no beacon, so one number is left.
    EXPECT_EQ(manager->majorMinorsMatchingMajorArray({1, 7}), std::vector<std::uint32_t>{OVPackMajorMinor(1, 2)});

    switchOff(manager);
    EXPECT_FALSE(manager->monitoring());
    EXPECT_TRUE(monitored().empty()) << "the role holder stops the regions of its kind";
    EXPECT_EQ(manager->locationManager(), nullptr);
    EXPECT_EQ(manager->beaconRecorder(), nullptr);
    EXPECT_EQ(manager->beaconEventRecorder(), nullptr);
    EXPECT_EQ(manager->appStateRecorder(), nullptr);
    EXPECT_EQ(manager->updateRegionsTimer(), nullptr);
    EXPECT_TRUE(device->rangedRegionIdentifiers().empty());
    // The reading is still only 0.5 s old, yet the state is Unknown, because the manager has let
    // go of the recorders that states are drawn from.
    EXPECT_EQ(manager->stateForMajorMinor(OVPackMajorMinor(1, 2)), RegionState::Unknown);
    EXPECT_TRUE(manager->majorMinorsMatchingMajorArray({1}).empty());
}

// The total is the global region plus at most eight beacons, so twelve beacons give 1 + 8 = 9
// regions.
TEST_F(MonitoringManagerTest, RegionCountsFollowTheBeaconsOfTheKind) {
    struct Case {
        const char* name;
        int proximityBeacons;
        int locationBeacons;
        std::int64_t kind;
        bool withUUIDs;
        // Regions expected on the device, the global one included. This differs from the count of
        // chosen beacons below: without a UUID three beacons are chosen and no region results.
        std::size_t regions;
        std::size_t monitoredBeacons;
    };
    const Case cases[] = {
        {"no beacons: the global region alone", 0, 3, 1, true, 1, 0},
        {"three beacons: four regions", 3, 0, 1, true, 4, 3},
        {"twelve beacons: the global region and eight", 12, 0, 1, true, 9, 8},
        {"location kind", 2, 5, 0, true, 6, 5},
        {"any other kind counts as the location kind", 2, 5, 2, true, 6, 5},
        {"no UUID: no region can be made", 3, 0, 1, false, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto location = row(c.locationBeacons);
        auto manager = OVMonitoringManager::create(data(row(c.proximityBeacons), location, c.withUUIDs), c.kind);
        switchOn(manager);
        time->advance(5.0);
        // Also holds for the case without UUIDs, so a missing UUID is not reported as an error.
        EXPECT_EQ(manager->error(), nullptr);
        EXPECT_EQ(manager->monitoredBeacons().size(), c.monitoredBeacons);
        const auto ids = monitored();
        ASSERT_EQ(ids.size(), c.regions);
        // With one region or none there is no second identifier to read.
        if (c.regions > 1) {
            const bool proximity = c.kind == 1;
            const auto& uuid = proximity ? proximityUUID : locationUUID;
            EXPECT_EQ(ids[0], OVGlobalMonitoringIdForBeacon(uuid, proximity ? 1 : 0));
            EXPECT_EQ(ids[1], OVMonitoringIdForBeacon(uuid, 1, 1, proximity ? 1 : 0));
        }
        // Frees the role of the kind before the next case. Otherwise the next manager of that kind
        // would get error 8003 and monitor nothing.
        switchOff(manager);
        EXPECT_TRUE(monitored().empty());
    }
}

// Ten beacons compete for eight places, and with no location to measure from only their state can
// rank them.
TEST_F(MonitoringManagerTest, WithoutAQuickLocationTheBeaconsInsideAreTakenFirst) {
    auto manager = OVMonitoringManager::create(data(row(10)), 1);
    switchOn(manager);
    time->advance(5.0);
    // With none inside, all ten score 100000. Which eight win such a tie is not fixed, so the two
    // left out are worked out below rather than assumed.
    ASSERT_EQ(manager->monitoredBeacons().size(), 8u) << "none inside: any eight";

    // Entries into the regions of the two beacons left out make them inside.
    std::vector<std::uint16_t> leftOut;
    const auto chosen = numbers(manager->monitoredBeacons());
    for (std::uint16_t minor = 1; minor <= 10; ++minor)
        if (std::find(chosen.begin(), chosen.end(), OVPackMajorMinor(1, minor)) == chosen.end())
            leftOut.push_back(minor);
    ASSERT_EQ(leftOut.size(), 2u);
    for (auto minor : leftOut) enter(minor);
    // Empties the request log so that what is read later belongs to the second update alone.
    device->clearRequests();

    time->advance(5.0);
    // Both entered beacons score 0 and tie with each other, so the first two places are compared
    // as a set.
    const auto now = numbers(manager->monitoredBeacons());
    ASSERT_EQ(now.size(), 8u);
    EXPECT_EQ(std::set<std::uint32_t>(now.begin(), now.begin() + 2),
              (std::set<std::uint32_t>{OVPackMajorMinor(1, leftOut[0]), OVPackMajorMinor(1, leftOut[1])}))
        << "score 0 before 100000";
    // Only the difference reaches the platform: two regions out, two in.
    const auto stopped = requested(location::Environment::RequestKind::StopMonitoring);
    const auto started = requested(location::Environment::RequestKind::StartMonitoring);
    EXPECT_EQ(stopped.size(), 2u);
    EXPECT_EQ(std::set<std::string>(started.begin(), started.end()),
              (std::set<std::string>{beaconId(leftOut[0]), beaconId(leftOut[1])}));
    // Two regions went and two came, so the total stays at the global region plus eight.
    EXPECT_EQ(monitored().size(), 9u);
}

// Nine beacons for eight places, laid out so that state, map and distance each decide part of the
// order.
TEST_F(MonitoringManagerTest, WithAQuickLocationBeaconsRankByStateMapAndDistance) {
    // Four corners of a 20 m square on m1, heard (the one at the origin
    // loudest), one more on m1 far away, unheard; four on m2, one entered.
    const std::vector<BeaconSpot> spots = {{1, 1, "m1", 0, 0},     {1, 2, "m1", 200, 0},   {1, 3, "m1", 0, 200},
                                           {1, 4, "m1", 200, 200}, {1, 5, "m1", 900, 900}, {1, 6, "m2", 0, 0},
                                           {1, 7, "m2", 10, 0},    {1, 8, "m2", 20, 0},    {1, 9, "m2", 30, 0}};
    auto manager = OVMonitoringManager::create(data(spots), 1);
    switchOn(manager);
    // Readings are stamped 1001 to 1006. The update at 1005 falls within this loop, so the ranking
    // is read after the one at 1010, when the last readings are 4 s old and still have to count as
    // inside.
    for (int second = 0; second < 6; ++second) {
        time->advance(1.0);
        for (std::uint16_t minor = 1; minor <= 4; ++minor) hear(manager, minor, minor == 1 ? -60 : -80);
    }
    // A crossing makes this beacon inside without a reading from its map.
    enter(6);
    time->advance(4.0); // the second update, 10 s after switching on
    // A precondition: with no quick location, map and distance would not count and all inside
    // beacons would tie at 0.
    ASSERT_TRUE(OVFastLocation(manager->clientLocationData(), manager->beaconRecorder(), 1));

    // Expected scores are at most 10000 for the four corners, 20000 for minor 6, between 100000
    // and 110000 for minor 5, and 120000 for minors 7 to 9, of which two fit.
    const auto ranked = numbers(manager->monitoredBeacons());
    ASSERT_EQ(ranked.size(), 8u);
    EXPECT_EQ(ranked[0], OVPackMajorMinor(1, 1)) << "inside, nearest the quick location";
    // The other three corners are equally loud, so their order among themselves is left open.
    EXPECT_EQ(std::set<std::uint32_t>(ranked.begin(), ranked.begin() + 4),
              (std::set<std::uint32_t>{OVPackMajorMinor(1, 1), OVPackMajorMinor(1, 2), OVPackMajorMinor(1, 3),
                                       OVPackMajorMinor(1, 4)}));
    EXPECT_EQ(ranked[4], OVPackMajorMinor(1, 6)) << "inside on another map";
    EXPECT_EQ(ranked[5], OVPackMajorMinor(1, 5)) << "not inside, on the location's map";
    // Minors 7, 8 and 9 tie, so any two may appear. The comparison relies on a higher minor
    // packing to a higher number within one major.
    for (std::size_t i = 6; i < 8; ++i) {
        EXPECT_GE(ranked[i], OVPackMajorMinor(1, 7)) << "not inside, on another map";
    }
    EXPECT_EQ(monitored().size(), 9u);
}

// The score adds 100000 when the state is not Inside. With a location it also adds the distance,
// cut to a whole number and capped at 10000, or 20000 for another map. The worst inside score,
// 20000, stays below the best outside score, 100000, so state outranks map, and map outranks
// distance.
TEST(OVMonitoringManagerScore, StateMapAndCappedDistance) {
    const auto m1 = OVEditorKey::keyForMap("m1", "app-score");
    const auto m2 = OVEditorKey::keyForMap("m2", "app-score");
    auto location = std::make_shared<OVLocation>();
    location->setMapKey(m1);
    // Distances are measured from here: (103, 104) is a 3-4-5 triangle and gives 5, while (101,
    // 101) is 1.41 away and gives 1.
    location->setPoint({100, 100});

    struct Case {
        const char* name;
        RegionState state;
        std::shared_ptr<const OVEditorKey> map;
        graphics::Point point;
        // When false a null location is passed, and the state alone makes the score.
        bool withLocation;
        std::int64_t score;
    };
    const Case cases[] = {
        {"inside, no location", RegionState::Inside, m1, {0, 0}, false, 0},
        {"outside, no location", RegionState::Outside, m1, {0, 0}, false, 100000},
        {"unknown, no location", RegionState::Unknown, m1, {0, 0}, false, 100000},
        {"inside, same map, 5 units", RegionState::Inside, m1, {103, 104}, true, 5},
        {"inside, same map, truncated", RegionState::Inside, m1, {101, 101}, true, 1},
        {"outside, same map", RegionState::Outside, m1, {100, 160}, true, 100060},
        {"10000 units away", RegionState::Inside, m1, {100, 10100}, true, 10000},
        {"15000 units away counts 10000", RegionState::Inside, m1, {15100, 100}, true, 10000},
        {"inside, another map", RegionState::Inside, m2, {100, 100}, true, 20000},
        {"outside, another map", RegionState::Outside, m2, {100, 100}, true, 120000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OVPlacemark beacon(c.map, c.point);
        EXPECT_EQ(OVMonitoringManager::scoreForBeacon(c.state, beacon, c.withLocation ? location.get() : nullptr),
                  c.score);
    }
    OVPlacemark keyless;
    EXPECT_EQ(OVMonitoringManager::scoreForBeacon(RegionState::Inside, keyless, location.get()), 20000)
        << "a beacon without a map is on another map";
}

// Regions are told apart by identifier. An update stops legacy identifiers and those of its own
// kind that are no longer wanted, and leaves the rest.
TEST_F(MonitoringManagerTest, UpdatesStopLegacyAndStaleRegionsAndLeaveOthersAlone) {
    // A second location manager stands for the host application; both work on the same set of
    // monitored regions on the device.
    auto host = std::make_shared<location::LocationManager>();
    // The identifier is just major and minor, without UUID or kind. A manager of kind 1 stops it
    // although the region carries the location UUID.
    auto legacy = std::make_shared<location::BeaconRegion>(locationUUID, 1, 2, "1/2");
    // The same UUID, major and minor as one of the manager's beacons but a foreign identifier, so
    // it has to survive next to the manager's own region.
    auto hostRegion = std::make_shared<location::BeaconRegion>(proximityUUID, 1, 1, "the host's own");
    auto circle = std::make_shared<location::CircularRegion>(location::Coordinate2D{52.5, 13.4}, 50, "square");
    auto otherKind = std::make_shared<location::BeaconRegion>(locationUUID, 1, 1, beaconId(1, 0));
    // Named like a region of kind 1, but the data below has no beacon 9/9, which makes it stale.
    auto stale =
        std::make_shared<location::BeaconRegion>(proximityUUID, 9, 9, OVMonitoringIdForBeacon(proximityUUID, 9, 9, 1));
    // Already monitored under the global identifier, without the display flag.
    auto global =
        std::make_shared<location::BeaconRegion>(proximityUUID, OVGlobalMonitoringIdForBeacon(proximityUUID, 1));
    // The order of starting sets the order expected later: the survivors keep their places and new
    // regions follow.
    for (const location::RegionPtr& region :
         std::vector<location::RegionPtr>{legacy, hostRegion, circle, otherKind, stale, global})
        host->startMonitoringForRegion(region);
    // Drops the host's own start requests, so the log compared below holds the manager's alone.
    device->clearRequests();

    auto manager = OVMonitoringManager::create(data(row(2)), 1);
    switchOn(manager);
    time->advance(5.0);
    const std::vector<std::string> expected = {"the host's own", "square",
                                               beaconId(1, 0),   OVGlobalMonitoringIdForBeacon(proximityUUID, 1),
                                               beaconId(1),      beaconId(2)};
    EXPECT_EQ(monitored(), expected);
    EXPECT_EQ(requested(location::Environment::RequestKind::StopMonitoring),
              (std::vector<std::string>{"1/2", stale->identifier()}));
    EXPECT_EQ(requested(location::Environment::RequestKind::StartMonitoring),
              (std::vector<std::string>{beaconId(1), beaconId(2)}))
        << "a region already monitored under the same identifier is left as it is";
    // Index 3 is the global region. The flag is still off although the manager sets it on regions
    // it makes, which shows that the region was not started again.
    const auto kept = std::dynamic_pointer_cast<location::BeaconRegion>(device->monitoredRegions()[3]);
    EXPECT_FALSE(kept->notifyEntryStateOnDisplay());

    switchOff(manager);
    // The global region goes too, although the host started it, because its identifier belongs to
    // this kind.
    EXPECT_EQ(monitored(), (std::vector<std::string>{"the host's own", "square", beaconId(1, 0)}));
}

// The first manager of a kind to be switched on takes the role; another one of that kind gets
// error 8003 and still records, but leaves regions alone.
TEST_F(MonitoringManagerTest, OneManagerPerKindHoldsTheMonitoringRole) {
    // Each data() call has its own application key, so the conflict below shows that the role is
    // held per kind across applications.
    auto first = OVMonitoringManager::create(data(row(2)), 1);
    auto second = OVMonitoringManager::create(data(row(3)), 1);
    auto location = OVMonitoringManager::create(data({}, row(1)), 0);
    auto otherLocation = OVMonitoringManager::create(data({}, row(1)), 2);

    const auto firstObserver = switchOn(first);
    const auto locationObserver = switchOn(location);
    EXPECT_TRUE(firstObserver->codes.empty());
    EXPECT_TRUE(locationObserver->codes.empty()) << "each kind has a role of its own";

    const auto secondObserver = switchOn(second);
    EXPECT_EQ(secondObserver->codes, std::vector<long>{8003});
    ASSERT_TRUE(second->error());
    EXPECT_EQ(second->error()->code(), 8003);
    EXPECT_EQ(second->multipleManagersError(), second->error());
    EXPECT_EQ(switchOn(second)->codes, std::vector<long>{8003}) << "an observer added later is told at once";
    EXPECT_EQ(secondObserver->codes.size(), 1u) << "the first one only once";
    EXPECT_TRUE(second->beaconRecorder()->monitoring()) << "it still ranges and records";
    EXPECT_EQ(switchOn(otherLocation)->codes, std::vector<long>{8003}) << "kind 2 is the location kind";

    time->advance(5.0);
    auto ids = monitored();
    // The first manager has the global region and two beacons, the location manager the global
    // region and one beacon.
    EXPECT_EQ(ids.size(), 3u + 2u) << "the role holders' regions only";
    // Only the second manager's data has minor 3, so its absence shows that this manager started
    // nothing.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), beaconId(3)), 0);
    EXPECT_TRUE(second->monitoredBeacons().empty()) << "no choice is made without the role";

    // Removes both observers the second manager has by now; with one left it would stay on and
    // keep its error.
    switchOff(second);
    EXPECT_EQ(second->error(), nullptr) << "cleared at switch-off";
    EXPECT_EQ(monitored().size(), 5u) << "a manager without the role stops nothing";

    switchOff(first);
    ids = monitored();
    EXPECT_EQ(ids, (std::vector<std::string>{OVGlobalMonitoringIdForBeacon(locationUUID, 0), beaconId(1, 0)}));

    const auto again = switchOn(second);
    EXPECT_TRUE(again->codes.empty()) << "the role was released";
    time->advance(5.0);
    // The location manager still has 2, and the second now adds its global region and three
    // beacons.
    EXPECT_EQ(monitored().size(), 2u + 4u);
}

TEST_F(MonitoringManagerTest, SharedManagersPerApplicationAndKind) {
    auto first = data(row(2));
    // The copied key is another object with the same content, so finding the manager again shows
    // that lookup goes by value and not by address.
    auto newer = OVClientLocationData::detachedDataWithJSON(first->JSON(), first->appKey()->copy());
    auto manager = OVMonitoringManager::sharedManagerWithClientLocationData(first, 1);
    ASSERT_TRUE(manager);
    EXPECT_EQ(OVMonitoringManager::sharedManagerWithClientLocationData(newer, 1), manager);
    EXPECT_EQ(manager->clientLocationData(), first) << "an existing manager keeps its data";
    auto locationKind = OVMonitoringManager::sharedManagerWithClientLocationData(first, 0);
    EXPECT_NE(locationKind, manager);
    EXPECT_EQ(locationKind->kind(), 0);
    // A fresh data() call has another application key, hence another manager for the same kind.
    EXPECT_NE(OVMonitoringManager::sharedManagerWithClientLocationData(data(row(2)), 1), manager);
    const auto all = OVMonitoringManager::sharedManagers();
    EXPECT_NE(std::find(all.begin(), all.end(), manager), all.end());
    EXPECT_EQ(OVMonitoringManager::sharedManagerWithClientLocationData(nullptr, 1), nullptr);
}

// The manager is on exactly while it has a living observer, and each switching on starts the five
// seconds anew.
TEST_F(MonitoringManagerTest, ObserversSwitchItOnAndOff) {
    auto manager = OVMonitoringManager::create(data(row(2)), 1);
    auto a = std::make_shared<Observer>();
    auto b = std::make_shared<Observer>();
    manager->addObserver(a);
    manager->addObserver(b);
    EXPECT_EQ(manager->observers().size(), 2u);
    manager->removeObserver(a.get());
    EXPECT_TRUE(manager->monitoring()) << "one observer is left";

    // On at 1000, off at 1003, on again at 1004. A timer left from the first period would fire at
    // 1005, but nothing may happen until 1009.
    time->advance(3.0);
    manager->removeObserver(b.get());
    EXPECT_FALSE(manager->monitoring());
    time->advance(1.0);
    manager->addObserver(b);
    EXPECT_TRUE(manager->monitoring());
    time->advance(4.9);
    EXPECT_TRUE(monitored().empty()) << "no update in between: the timer was made anew";
    time->advance(0.1);
    EXPECT_EQ(monitored().size(), 3u);

    // A released observer counts no more: the next change drops it.
    b.reset();
    manager->addObserver(a);
    EXPECT_EQ(manager->observers().size(), 1u);
    // If the released observer still counted, removing this one would leave the manager on.
    manager->removeObserver(a.get());
    EXPECT_FALSE(manager->monitoring());
    EXPECT_TRUE(monitored().empty());
}

// Errors of the platform's monitoring and of the ranging recorder reach the observers by the same
// callback, and neither switches the manager off.
TEST_F(MonitoringManagerTest, FailuresOfMonitoringAndRangingReachTheObservers) {
    auto manager = OVMonitoringManager::create(data(row(2)), 1);
    const auto observer = switchOn(manager);
    time->advance(5.0);

    device->failMonitoringForRegion(beaconId(1), location::ErrorRegionMonitoringFailure);
    pump();
    EXPECT_EQ(observer->codes, std::vector<long>{location::ErrorRegionMonitoringFailure}) << "passed on unchanged";
    EXPECT_TRUE(manager->monitoring());

    device->setAuthorizationStatus(location::AuthorizationStatus::Denied);
    pump();
    EXPECT_EQ(observer->codes, (std::vector<long>{location::ErrorRegionMonitoringFailure, 3001}));
    ASSERT_TRUE(manager->error());
    EXPECT_EQ(manager->error()->code(), 3001) << "the ranging recorder's error";

    // An observer that switches the manager off from inside a callback.
    device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
    // Settles the permission change before the one-shot action is set, so that the action is kept
    // for the monitoring failure below.
    pump();
    // This removes the observer while it is being notified. The locals still hold the manager and
    // the observer, so both outlive the callback.
    observer->onError = [&] { switchOff(manager); };
    device->failMonitoringForRegion(beaconId(2), location::ErrorRegionMonitoringFailure);
    pump();
    EXPECT_FALSE(manager->monitoring());
    device->failMonitoringForRegion(beaconId(2), location::ErrorRegionMonitoringFailure);
    pump();
    // The three are the first failure, 3001 and the failure that ran the action; the one sent
    // after switching off is not among them.
    EXPECT_EQ(observer->codes.size(), 3u) << "nothing is passed on while off";
}

// Background time is asked for in tasks that each last 160 s unless they expire earlier.
TEST_F(MonitoringManagerTest, InTheBackgroundCrossingsAskForAtMost160Seconds) {
    foundation::Application::Scope application;
    const auto tasks = [&] {
        std::vector<std::string> names;
        for (const auto& task : application->backgroundTasks()) names.push_back(task.name);
        return names;
    };
    auto manager = OVMonitoringManager::create(data(row(2)), 1);
    switchOn(manager);
    time->advance(5.0);

    device->enterRegion(beaconId(1));
    pump();
    EXPECT_TRUE(tasks().empty()) << "in the foreground nothing is asked";

    // The first task begins here, at 1005. The exit at 1105 begins a second; the first ends at
    // 1165 and the second at 1265, which the advances below step through.
    application->enterBackground();
    EXPECT_EQ(tasks(), std::vector<std::string>{"OVMonitoringManager"});
    time->advance(100.0);
    device->exitRegion(beaconId(1));
    pump();
    EXPECT_EQ(tasks().size(), 2u) << "each crossing begins a task of its own";
    time->advance(59.9);
    EXPECT_EQ(tasks().size(), 2u);
    time->advance(0.1);
    EXPECT_EQ(tasks().size(), 1u) << "the first one ended 160 s after it began";
    time->advance(100.0);
    EXPECT_TRUE(tasks().empty());

    device->enterRegion(beaconId(1));
    pump();
    ASSERT_EQ(tasks().size(), 1u);
    application->expireBackgroundTasks();
    EXPECT_TRUE(tasks().empty()) << "the expiration handler ends it";
    // Moves past the moment when the expired task's own timed end is due, which must not disturb
    // anything.
    time->advance(160.0); // the timed end of an ended task does nothing

    switchOff(manager);
    device->exitRegion(beaconId(1));
    // A full trip to the foreground and back gives a new move to the background, which would begin
    // a task if the manager were still on.
    application->enterForeground();
    application->becomeActive();
    application->enterBackground();
    pump();
    EXPECT_TRUE(tasks().empty()) << "switched off: nothing is asked";
}

} // namespace
