/*
 * Runs the beacon location provider against a simulated device, a manual clock and a test editor
 * server. A test advances the clock, delivers beacons with signal strengths computed for a map
 * point and pumps the run loop; the provider then runs a cycle, started by the ranging callback or
 * by its timer, and passes fixes and errors to a recording delegate. A fix on a map also leads to
 * a request for that map's graph over a real socket, which tests wait for before they go on. The
 * remaining tests cover the shared engine configuration, OVFastLocation and the conversions
 * between engine and client points and maps.
 */
#include "Classes/Location/OVBeaconLocationProvider.h"
#include "Classes/Location/OVBeaconReading.h"
#include "Classes/Location/OVRegionIdentifiers.h"
#include "EmbeddedLibs/DuzadoveZev/LKConfig.h"
#include "EmbeddedLibs/DuzadoveZev/LKGeometry.h"
#include "EmbeddedLibs/DuzadoveZev/LKMap.h"
#include "EmbeddedLibs/DuzadoveZev/LKRandom.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/Environment.h"
#include "Platform/Motion/Environment.h"
#include "Tests/Classes/Location/EngineContextFixture.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ScopedValue.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <any>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using foundation::JSON;
using foundation::ManualClock;
using foundation::RunLoop;

namespace {

constexpr double kStart = 1000.0; // the manual clock's uptime when each test starts
constexpr double kUnitsPerMeter = 10;

// Four location beacons at the corners of a 20 m square on floor "m1"
// (map units, 10 per metre), major 1, minors 1 to 4.
struct Corner {
    std::uint16_t minor;
    double x, y;
};
const Corner kCorners[] = {{1, 0, 0}, {2, 200, 0}, {3, 0, 200}, {4, 200, 200}};

// Beacons get the ids 101 to 104 and carry no UUID; the one at the top level is what the provider
// ranges, and a test that wants no ranging erases it.
JSON floorData(const foundation::UUID& uuid, JSON outdoorAreas = JSON::array()) {
    JSON beacons = JSON::array();
    for (const auto& c : kCorners)
        beacons.push_back({{"id", 100 + c.minor},
                           {"map", "m1"},
                           {"type", "beacon"},
                           {"x", c.x},
                           {"y", c.y},
                           {"major", 1},
                           {"minor", c.minor}});
    return {{"location_beacon_uuid", uuid.uuidString()},
            {"beacons", beacons},
            {"units_per_meter", {{"m1", kUnitsPerMeter}}},
            {"outdoor_areas", std::move(outdoorAreas)}};
}

// The reply for the graph of "m1". The tests check that a graph arrives, not its geometry.
JSON routing() { return {{"data", {{"graph", {{"nodes", {0, 100, 200, 100}}, {"segments", {0, 1}}}}}}}; }

// Keeps everything in the order received. The two callbacks share a name and differ in their last
// parameter: a location or an error.
class Delegate : public OVLocationProviderDelegate {
public:
    std::vector<OVLocationPtr> locations;
    std::vector<foundation::ErrorPtr> errors;
    void locationProvider(OVLocationProvider&, const OVLocationPtr& location) override {
        locations.push_back(location);
    }
    void locationProvider(OVLocationProvider&, const foundation::ErrorPtr& error) override { errors.push_back(error); }
};

// Each test ranges a UUID of its own, so the process-wide recorders of
// other tests never meet it.
class BeaconLocationProviderTest : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    // The server's reply and the authorization are in place before a provider exists, so ranging
    // is not refused when start() creates one. The fixed seed makes each test draw the same
    // numbers, whichever tests ran before it.
    BeaconLocationProviderTest() {
        server.reply("GET", "/api/locations/app-1/maps/m1/routing", testsupport::Reply{.body = routing().dump()});
        device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
        motionDevice->setDeviceMotion(motion::DeviceMotion{});
        // The particle filter draws from the engine's process-wide generator.
        LKRandomSeed(20261212);
        pump();
    }
    // Some tests never create a provider, hence the check. The pump comes last in the body, while
    // the scoped device and clock still exist, so tasks already queued do not run in a later
    // test's surroundings.
    ~BeaconLocationProviderTest() override {
        if (provider) provider->shutdown();
        provider.reset();
        pump();
    }
    static void pump() { RunLoop::main().runPendingTasks(); }

    // The identifier "app-1" has to match the path served in the constructor, or the graph request
    // finds no reply. A second call replaces the provider, so a test that calls it again shuts the
    // earlier one down first.
    void start(JSON outdoorAreas = JSON::array()) {
        data = OVClientLocationData::detachedDataWithJSON(floorData(uuid, std::move(outdoorAreas)),
                                                          OVEditorKey::keyWithIdentifier("app-1"));
        provider = OVBeaconLocationProvider::create(data, delegate);
    }

    // One ranging callback heard at map point (x, y): a log-distance RSSI of
    // each corner beacon.
    void rangeAt(double x, double y) {
        std::vector<location::BeaconPtr> beacons;
        for (const auto& c : kCorners) {
            // From (60, 80) the beacon at the origin is 100 units or 10 m away, which gives -59 -
            // 20 = -79 dBm. The lower limit of 0.5 m keeps the logarithm finite for a point right
            // on a beacon and caps the signal at -53 dBm.
            const double metres = std::max(0.5, std::hypot(c.x - x, c.y - y) / kUnitsPerMeter);
            const long rssi = std::lround(-59 - 20 * std::log10(metres));
            beacons.push_back(
                std::make_shared<location::Beacon>(uuid, 1, c.minor, rssi, location::Proximity::Near, metres));
        }
        range(std::move(beacons));
    }
    // Pumps before returning, so the provider has handled the callback by the time the caller
    // checks it.
    void range(std::vector<location::BeaconPtr> beacons) {
        device->deliverRangedBeacons(std::move(beacons));
        pump();
    }
    // Adds one for each request with the graph's path, whether it was answered with a graph or
    // refused.
    std::size_t graphRequests() const {
        std::size_t n = 0;
        for (const auto& request : server.requests()) n += request.path == "/api/locations/app-1/maps/m1/routing";
        return n;
    }

    // The scopes come before the provider, so they are set up when it is created and, as members
    // are destroyed in reverse, would outlive it.
    ManualClock::Scope time{kStart};
    OVBeaconEngineConfiguration::Scope configuration;
    location::Environment::Scope device;
    motion::Environment::Scope motionDevice;
    foundation::UUID uuid = foundation::UUID::create();
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    OVClientLocationDataPtr data;
    OVBeaconLocationProviderPtr provider;
};

TEST_F(BeaconLocationProviderTest, SetUpObservesTheRecordersAndRunsOneCycle) {
    start();
    EXPECT_EQ(provider->type(), OVLocationProviderTypeBeacon);
    ASSERT_TRUE(provider->beaconRecorder());
    EXPECT_EQ(provider->beaconRecorder()->region()->identifier(), OVRangingIdForBeacon(uuid));
    EXPECT_EQ(provider->beaconRecorder()->rssiOffsetProvider(), data) << "offsets wired before observing";
    EXPECT_TRUE(provider->beaconRecorder()->monitoring());
    EXPECT_EQ(provider->accelerationRecorder(), OVAccelerationRecorder::sharedRecorder());
    EXPECT_TRUE(provider->accelerationRecorder()->monitoring());
    // The clock has not moved since the start, so this time shows that the first cycle ran during
    // creation, without waiting for the timer.
    EXPECT_DOUBLE_EQ(provider->lastUpdateTime(), kStart);
    ASSERT_TRUE(provider->timer());
    EXPECT_TRUE(provider->timer()->isValid());
    ASSERT_TRUE(provider->context());
    EXPECT_EQ(provider->context()->config->particleCount, OVBeaconLocationProvider::config()->current().particleCount);
    // Raises the count in the context only. If the context pointed at the shared record, both
    // would rise together and the next check would fail.
    provider->context()->config->particleCount += 1;
    EXPECT_NE(provider->context()->config->particleCount, OVBeaconLocationProvider::config()->current().particleCount)
        << "a copy, not the shared record";
}

TEST_F(BeaconLocationProviderTest, WithoutALocationBeaconUUIDCyclesRunWithoutRanging) {
    JSON json = floorData(uuid);
    json.erase("location_beacon_uuid");
    data = OVClientLocationData::detachedDataWithJSON(json, OVEditorKey::keyWithIdentifier("app-1"));
    provider = OVBeaconLocationProvider::create(data, delegate);
    EXPECT_EQ(provider->beaconRecorder(), nullptr);
    EXPECT_EQ(provider->locationError(), nullptr);
    EXPECT_TRUE(device->rangedRegionIdentifiers().empty());
    // Two periods of the 1.05 s timer, so the latest cycle falls exactly at the end. Advancing the
    // clock fires the timer itself; no pump is needed.
    time->advance(2.1);
    EXPECT_NEAR(provider->lastUpdateTime(), kStart + 2.1, 1e-6);
    EXPECT_TRUE(delegate->locations.empty());
}

// Ranging starts a cycle only if at least 1.0 s has passed since the last one, and the timer steps
// in 1.05 s after the last cycle of either kind.
TEST_F(BeaconLocationProviderTest, CyclesFollowTheGuardAndTheTimer) {
    start();
    struct Step {
        const char* name;
        double advance;
        bool ranging;
        double expectedLastUpdate; // seconds after Start
    };
    // On a running clock: 0.5 held back, 1.05 timer, 1.95 held back (0.9 s after), 2.05 ranging.
    // That cycle moves the timer's next turn from 2.10 to 3.10, then comes 4.15. The last step
    // ends at 5.15, just short of 5.20.
    const Step steps[] = {
        {"ranging 0.5 s after the first cycle runs none", 0.5, true, 0},
        {"the timer runs one 1.05 s after it", 0.55, false, 1.05},
        {"ranging 0.9 s later is held back", 0.9, true, 1.05},
        {"ranging 1.0 s after the last cycle runs one", 0.1, true, 2.05},
        {"without ranging: the timer 1.05 s later", 1.05, false, 3.10},
        {"and again", 1.05, false, 4.15},
        {"nothing in between", 1.0, false, 4.15},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The clock moves first, so a timer that is due fires before the step's beacons are heard.
        time->advance(step.advance);
        pump();
        if (step.ranging) rangeAt(100, 100);
        EXPECT_NEAR(provider->lastUpdateTime(), kStart + step.expectedLastUpdate, 1e-6);
    }
}

TEST_F(BeaconLocationProviderTest, StandingStillGivesFixesInMapUnitsAndLoadsTheGraphOnce) {
    start();
    const graphics::Point truth{60, 80};
    for (int second = 0; second < 12; ++second) {
        time->advance(1.0);
        rangeAt(truth.x, truth.y);
        // The graph answer comes from a real socket: let it land before the
        // next cycle, so that every run filters alike.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !provider->graphOperation(); }));
    }
    ASSERT_FALSE(provider->graphs().empty());
    // Twelve rounds leave room for up to four without a fix.
    ASSERT_GE(delegate->locations.size(), 8u);
    const auto& last = delegate->locations.back();
    ASSERT_TRUE(last->mapKey());
    EXPECT_EQ(last->mapKey()->identifier(), "m1");
    EXPECT_EQ(last->providerType(), OVLocationProviderTypeBeacon);
    EXPECT_EQ(last->provider(), provider);
    EXPECT_TRUE(last->context()) << "every fix carries a copy of the engine state";
    // Three metres, as 30 map units. The filter is random, so the test asks for closeness and not
    // for an exact point.
    EXPECT_LT(distanceBetweenCGPoints(last->point(), truth), 3 * kUnitsPerMeter) << last->description();
    EXPECT_TRUE(provider->currentWarningStates().empty());
    // Every fix names the same map, yet the graph is requested once because the loaded one is
    // kept.
    EXPECT_EQ(graphRequests(), 1u);
    EXPECT_EQ(provider->graphOperation(), nullptr);
    LKMap* map = OVGetMapForMapKey(last->mapKey(), provider->context());
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->routeGraph) << "the loaded graph reaches the engine map";
}

TEST_F(BeaconLocationProviderTest, AFailedGraphRequestIsAskedAgainAtTheNextFix) {
    // Replaces the graph that the constructor set up for this path.
    server.reply("GET", "/api/locations/app-1/maps/m1/routing",
                 testsupport::Reply{.status = 404, .body = R"({"detail": "Not found."})"});
    start();
    // Stops as soon as a second request has been seen. The limit of eight rounds keeps a provider
    // that never asks again from looping forever.
    for (int second = 0; second < 8 && graphRequests() < 2; ++second) {
        time->advance(1.0);
        rangeAt(100, 100);
        // The failed request has to be finished before the next round, so that the next fix can
        // start a new one.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !provider->graphOperation(); }));
    }
    EXPECT_GE(graphRequests(), 2u);
    EXPECT_TRUE(provider->graphs().empty());
}

// The records of failed graph loads, at any level.
std::vector<OVLogMessagePtr> graphLoadRecords(const testsupport::LogCapture& log) {
    std::vector<OVLogMessagePtr> records;
    // Picks records by their text and not by their level, so one logged at a wrong level is still
    // found and fails the caller's level check.
    for (const auto& message : log.messages())
        if (message->message().starts_with("Error loading graph")) records.push_back(message);
    return records;
}

TEST_F(BeaconLocationProviderTest, AFailedGraphLoadIsLoggedAsAnErrorWithItsError) {
    start();
    ASSERT_EQ(provider->graphOperation(), nullptr) << "no fix yet, so no request in flight";
    {
        testsupport::LogCapture log;
        const auto error = foundation::Error::withDescription("OVTestDomain", 42, "The graph went missing");
        // Calls the completion callback directly. Operation and response are null, so the record
        // can only come from the error.
        provider->operation(nullptr, nullptr, error);
        const auto records = graphLoadRecords(log);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]->level(), OVLogLevelError);
        EXPECT_EQ(records[0]->message(), "Error loading graph: " + error->description());
    }
    {
        // A refused request: the editor service's answer reaches the log.
        server.reply("GET", "/api/locations/app-1/maps/m1/routing",
                     testsupport::Reply{.status = 404, .body = R"({"detail": "Not found."})"});
        // The first capture has ended with its block, so this one starts empty and holds just the
        // records of the refused request.
        testsupport::LogCapture log;
        for (int second = 0; second < 8 && graphLoadRecords(log).empty(); ++second) {
            time->advance(1.0);
            rangeAt(100, 100);
            ASSERT_TRUE(RunLoop::main().runUntil([&] { return !provider->graphOperation(); }));
        }
        const auto records = graphLoadRecords(log);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0]->level(), OVLogLevelError);
        // The text begins like a full error description, with domain and code, and not just with
        // the localized message.
        EXPECT_TRUE(records[0]->message().starts_with("Error loading graph: Error Domain=")) << records[0]->message();
    }
}

TEST_F(BeaconLocationProviderTest, EngineStatusesBecomeWarningStates) {
    struct Case {
        const char* name;
        JSON outdoorAreas;
        bool ranging;
        std::vector<std::string> warnings;
    };
    // The corners lie at plus and minus 1000 units while the beacons span 0 to 200, so a fix near
    // the beacons is inside the area.
    const JSON everywhere = {
        {{"id", 401}, {"map", "m1"}, {"type", "outdoor"}, {"area", "-1000,-1000,1000,-1000,1000,1000,-1000,1000"}}};
    const Case cases[] = {
        {"a fix inside an outdoor area", everywhere, true, {"insideOutdoorArea"}},
        {"no beacon heard", JSON::array(), false, {"lowsignal"}},
        {"a fix", JSON::array(), true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new delegate for each case, because the check below asks whether this case alone
        // delivered locations.
        delegate = std::make_shared<Delegate>();
        uuid = foundation::UUID::create(); // a recorder of its own, without earlier readings
        start(c.outdoorAreas);
        for (int second = 0; second < 6; ++second) {
            time->advance(1.0);
            // Without ranging, the timer alone drives the cycles, and they find no signal.
            if (c.ranging) rangeAt(100, 100);
        }
        // Compares the whole list: a warning repeated over several cycles appears once, and a good
        // fix leaves none.
        EXPECT_EQ(provider->warningStateInsertionOrder(), c.warnings);
        // Fixes and warnings exclude each other here: a position inside an outdoor area is
        // discarded, not delivered with a warning.
        EXPECT_EQ(delegate->locations.empty(), !c.warnings.empty());
        if (!c.warnings.empty() && c.warnings[0] == "insideOutdoorArea") {
            EXPECT_EQ(provider->currentWarningStates().at("insideOutdoorArea"),
                      "Beacon location falls within an outdoor area. Discarding.");
        }
        if (!c.warnings.empty() && c.warnings[0] == "lowsignal") {
            EXPECT_EQ(provider->currentWarningStates().at("lowsignal"), "Low beacon signal.");
        }
        // The old provider stops before the next case replaces it, and a graph request still in
        // flight is allowed to finish first.
        provider->shutdown();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !provider->graphOperation(); }));
    }
}

TEST_F(BeaconLocationProviderTest, RangingFailuresReachTheDelegateAndTheProviderRunsOn) {
    start();
    // Permission is withdrawn after ranging has begun, so the failure arrives through the pump and
    // not from start().
    device->setAuthorizationStatus(location::AuthorizationStatus::Denied);
    pump();
    ASSERT_FALSE(delegate->errors.empty());
    // The number of errors is left open, but each one must be the denial.
    for (const auto& error : delegate->errors) EXPECT_EQ(error->code(), 3001);
    ASSERT_TRUE(provider->locationError());
    EXPECT_EQ(provider->locationError()->code(), 3001);
    // The error does not stop the timer: the next cycle comes at its usual time.
    time->advance(1.05);
    EXPECT_NEAR(provider->lastUpdateTime(), kStart + 1.05, 1e-6);
}

TEST_F(BeaconLocationProviderTest, ShutdownStopsEverythingOnce) {
    start();
    // Held separately, so the test checks the very timer that was running, whatever the provider
    // does with its own pointer.
    auto timer = provider->timer();
    provider->shutdown();
    EXPECT_TRUE(provider->hasShutdown());
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(provider->beaconRecorder()->monitoring());
    // Tries each way into a cycle: the timer's time passes, beacons are heard, and the update is
    // called directly. The last update stays at the start, so none of them ran one.
    time->advance(3.0);
    rangeAt(100, 100);
    provider->updateLocation();
    EXPECT_DOUBLE_EQ(provider->lastUpdateTime(), kStart);
    // A repeated shutdown has to be accepted, as the fixture's destructor calls it once more.
    provider->shutdown();
    EXPECT_TRUE(delegate->locations.empty());
}

TEST_F(BeaconLocationProviderTest, TheBeaconsNotificationFollowsTheCounter) {
    start();
    std::vector<std::vector<OVBeaconReadingPtr>> posted;
    // Listens to this provider's posts only. The callback refers to local variables, so the token
    // must be removed before the test returns.
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        kOVBeaconLocationProviderDidUpdateBeacons, provider.get(), nullptr, [&](const foundation::Notification& note) {
            // A cast to another type throws, so the exact types stored under these keys are part
            // of what observers rely on.
            posted.push_back(std::any_cast<std::vector<OVBeaconReadingPtr>>(note.userInfo.at("beacons")));
            EXPECT_EQ(std::any_cast<OVClientLocationDataPtr>(note.userInfo.at("clientLocationData")), data);
            EXPECT_EQ(std::any_cast<OVEditorKeyPtr>(note.userInfo.at("appkey")), data->appKey());
        });
    const auto heard = [&](std::uint16_t major, std::uint16_t minor, long rssi) {
        return std::make_shared<location::Beacon>(uuid, major, minor, rssi, location::Proximity::Near, 1.0);
    };
    struct Case {
        const char* name;
        std::int64_t counter;
        std::size_t notifications;
    };
    const Case cases[] = {{"counter 0: none", 0, 0}, {"counter 2: one per update", 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        posted.clear();
        // The counter is shared by the process, so it is changed for the length of one row only.
        testsupport::ScopedValue counter(OVBeaconLocationProviderShouldPostNotification, c.counter);
        // The rows end 0.3 s and 0.6 s after the first cycle, both under the 1.0 s the guard
        // demands.
        time->advance(0.3); // also an update held back by the guard posts
        // Minors 1 and 3 remain. The reading of -20 is dropped while -21 is kept, which marks the
        // limit, and 9/9 is not in the floor data.
        range({heard(1, 1, -70), heard(1, 2, -20), heard(9, 9, -60), heard(1, 3, -21)});
        ASSERT_EQ(posted.size(), c.notifications);
        if (c.notifications) {
            ASSERT_EQ(posted[0].size(), 2u) << "-20 dBm and unknown beacons are left out";
            // Major in the upper 16 bits, minor in the lower: 1/1 gives 65537 and 1/3 gives 65539.
            EXPECT_EQ(posted[0][0]->majorMinorNumber(), (1u << 16) | 1u);
            EXPECT_EQ(posted[0][1]->majorMinorNumber(), (1u << 16) | 3u);
        }
    }
    foundation::NotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(BeaconLocationProviderTest, AnEditOfTheSharedConfigurationReachesTheNextCycle) {
    start();
    const int defaults = provider->context()->config->particleCount;
    // If the default were already 77, the edit below would prove nothing.
    ASSERT_NE(defaults, 77);
    OVBeaconLocationProvider::config()->edit([](LKConfig& config) { config.particleCount = 77; });
    time->advance(0.5);
    EXPECT_EQ(provider->context()->config->particleCount, defaults) << "not before the next cycle";
    // Brings the total to 1.05 s, when the timer's cycle takes over the shared configuration.
    time->advance(0.55);
    EXPECT_EQ(provider->context()->config->particleCount, 77);
    // Goes through the fixture's scope, which is the same instance that config() returns, and
    // swaps the whole record instead of editing one field.
    LKConfig replaced = configuration->current();
    replaced.particleCount = 78;
    configuration->replace(replaced);
    time->advance(1.05);
    EXPECT_EQ(provider->context()->config->particleCount, 78);
}

TEST(OVBeaconEngineConfiguration, AScopeIsolatesATestsEdits) {
    const LKConfig before = OVBeaconLocationProvider::config()->current();
    {
        OVBeaconEngineConfiguration::Scope scope;
        EXPECT_EQ(OVBeaconLocationProvider::config(), scope.instance());
        LKConfig defaults;
        LKDefaultConfig(&defaults);
        EXPECT_EQ(scope->current().particleCount, defaults.particleCount) << "a fresh one has the engine defaults";
        // One more than the outer value, so the last check is sure to notice an edit that outlived
        // the scope.
        scope->edit([&](LKConfig& config) { config.particleCount = before.particleCount + 1; });
        EXPECT_EQ(OVBeaconLocationProvider::config()->current().particleCount, before.particleCount + 1);
    }
    EXPECT_EQ(OVBeaconLocationProvider::config()->current().particleCount, before.particleCount);
}

TEST_F(BeaconLocationProviderTest, FastLocationRestsOnTheSeriesAlone) {
    // No provider is created and no beacon is ranged; the series is filled by hand, so the result
    // depends on these readings alone.
    auto recorder =
        OVBeaconRecorder::create(std::make_shared<location::BeaconRegion>(uuid, OVRangingIdForBeacon(uuid)));
    data = OVClientLocationData::detachedDataWithJSON(floorData(uuid), OVEditorKey::keyWithIdentifier("app-1"));
    EXPECT_EQ(OVFastLocation(data, recorder, 0), nullptr) << "empty series";
    // Six seconds of readings: the beacon at the origin is the strongest.
    for (int i = 0; i < 6; ++i) {
        time->advance(1.0);
        for (const auto& c : kCorners) {
            auto reading = std::make_shared<OVBeaconReading>();
            reading->setMajor(1);
            reading->setMinor(c.minor);
            reading->setProximityUUID(uuid);
            // Minor 1 at the origin is 20 dB stronger than the other three in every reading.
            reading->setRssi(c.minor == 1 ? -60 : -80);
            reading->setTimestamp(time->uptime());
            recorder->timeSeries()->addDataPoint(reading);
        }
    }
    time->advance(0.1);
    EXPECT_EQ(OVFastLocation(data, recorder, 1), nullptr) << "kind 1 positions on proximity beacons only";
    auto fix = OVFastLocation(data, recorder, 0);
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->mapKey()->identifier(), "m1");
    // Unlike the provider's fixes, this one carries no engine state.
    EXPECT_FALSE(fix->context());
    // Asks only that the fix lies nearer to the strong beacon than to the opposite corner, without
    // fixing an exact position.
    EXPECT_LT(distanceBetweenCGPoints(fix->point(), {0, 0}), distanceBetweenCGPoints(fix->point(), {200, 200}));
}

// The data keeps a long map identifier cut by OVEngineMapKey; a lookup by the
// same map key cuts it alike and finds that map.
TEST(OVBeaconLocationProviderBridges, LongMapIdentifiersFindTheMapsTheDataBuilt) {
    // In the second the character takes bytes 99 and 100, in the third bytes 98 to 100, so a cut
    // after 99 bytes falls inside either.
    const std::string identifiers[] = {
        std::string(150, 'a'), std::string(98, 'a') + "\xC3\xA9" + "b", // a two-byte character across the limit
        std::string(97, 'a') + "\xE2\x82\xAC" + "tail",                 // a three-byte character across the limit
    };
    for (const auto& identifier : identifiers) {
        SCOPED_TRACE(identifier);
        const JSON json = {
            {"beacons", {{{"id", 1}, {"map", identifier}, {"x", 16}, {"y", 16}, {"major", 1}, {"minor", 1}}}}};
        const auto data = OVClientLocationData::detachedDataWithJSON(json, OVEditorKey::keyWithIdentifier("app-1"));
        const OVLKContextPtr context = data->createLKContextWithBeaconKind(0);
        // The lookup gets the full identifier, not the shortened one, so it succeeds only if both
        // sides cut it at the same byte.
        const LKMap* map = OVGetMapForMapKey(OVEditorKey::keyForMap(identifier, "app-1"), context.get());
        ASSERT_TRUE(map);
        EXPECT_EQ(map->integerKey, 1);
    }
}

TEST(OVBeaconLocationProviderBridges, PointsAndMaps) {
    // Engine points are in metres and client points in map units: 1.5 m at 20 units per metre is
    // 30, and the way back divides by the same scale.
    const graphics::Point units = CGPointFromLKPoint(LKPoint{1.5, 2}, 20);
    EXPECT_DOUBLE_EQ(units.x, 30);
    EXPECT_DOUBLE_EQ(units.y, 40);
    const LKPoint metres = LKPointFromCGPoint({30, 40}, 20);
    EXPECT_DOUBLE_EQ(metres.x, 1.5);
    EXPECT_DOUBLE_EQ(metres.y, 2);
    EXPECT_DOUBLE_EQ(distanceBetweenCGPoints({0, 0}, {3, 4}), 5);

    // The identifier "m2" appears twice, with scales 8 and 4. The lookup is expected to return the
    // first, hence the 8 below.
    locationtests::EngineContext context({{1, "m1", 16}, {2, "m2", 8}, {3, "m2", 4}});
    struct Case {
        const char* identifier;
        std::optional<double> unitsPerMeter;
    };
    // "m" begins every identifier in the context but equals none, so a comparison by prefix would
    // fail here.
    const Case cases[] = {{"m2", 8}, {"m1", 16}, {"m3", std::nullopt}, {"m", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        LKMap* map = OVGetMapForMapKey(OVEditorKey::keyForMap(c.identifier, "app-1"), context.get());
        // Ends the test on a mismatch, so the optional is read below only when it has a value.
        ASSERT_EQ(map != nullptr, c.unitsPerMeter.has_value());
        if (map) {
            EXPECT_DOUBLE_EQ(map->unitsPerMeter, *c.unitsPerMeter);
        }
    }
}

} // namespace
