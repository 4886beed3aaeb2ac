/*
 * Takes one sample document of client location data through reading, engine context building,
 * offset lookup, the beacon recorder and the fetch from the service. OVClientLocationData turns
 * the JSON into beacons, scales, norths and areas, and createLKContextWithBeaconKind groups those
 * into one engine map per floor, with positions divided by the floor's scale. Building the object
 * with its constructor also writes to the shared config and the analytics globals, whereas
 * detachedDataWithJSON leaves both alone. The fixture therefore resets the process-wide Orvane
 * state around its tests.
 */
#include "Classes/Location/OVClientLocationData.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Location/OVBeaconReading.h"
#include "Classes/Location/OVBeaconRecorder.h"
#include "Classes/Location/OVRegionIdentifiers.h"
#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/Environment.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <memory>
#include <numbers>

using foundation::JSON;

namespace {

const char* const kLocationUUID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
// Written in upper case although the document spells it in lower case, so comparing the two also
// shows that uuidString gives one fixed spelling.
const char* const kProximityUUID = "B9407F30-F5F8-466E-AFF9-25556B57FE6D";

// What the editor service answers for a two-floor shopping centre with a
// car park: location beacons on floors m1 and m2, a proximity beacon on m3.
JSON document() {
    // The irregular entries are there on purpose: 102 and 103 share major 1 and minor 2, 202 has
    // no numbers, a text sits among the beacons, the scale of m9 is a word, 402 lies on a map
    // without beacons and 403 has an empty outline. The counts expected below depend on them, so
    // an edit here has to be followed through the tests.
    return JSON::parse(R"({
      "enable_rssi_offset": true,
      "location_beacon_uuid": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
      "proximity_beacon_uuid": "b9407f30-f5f8-466e-aff9-25556b57fe6d",
      "org_id": "org-7", "org_name": "Harbour Holdings", "location_name": "Harbour Mall", "vertical": "Retail",
      "beacons": [
        {"id": 101, "map": "m1", "type": "beacon", "x": -80, "y": 32, "major": 1, "minor": 1, "rssi_offset": -3},
        {"id": 102, "map": "m1", "type": "beacon", "x": -48, "y": 64, "major": 1, "minor": 2},
        {"id": 103, "map": "m1", "type": "beacon", "x": -40, "y": 16, "major": 1, "minor": 2, "rssi_offset": 4},
        {"id": 201, "map": "m2", "type": "beacon", "x": 160, "y": 80, "major": 2, "minor": 1},
        {"id": 202, "map": "m2", "type": "beacon", "x": 32, "y": 8},
        "not a placemark"
      ],
      "proximity_beacons": [
        {"id": 301, "map": "m3", "type": "beacon", "x": 32, "y": 24, "major": 7, "minor": 1, "rssi_offset": 2}
      ],
      "units_per_meter": {"m1": 16.4, "m3": 8, "m9": "twelve"},
      "north": {"m1": 90},
      "outdoor_areas": [
        {"id": 401, "map": "m1", "type": "outdoor", "area": "0,0,160,0,160,160"},
        {"id": 402, "map": "m9", "type": "outdoor", "area": "0,0,16,0,16,16"},
        {"id": 403, "map": "m2", "type": "outdoor", "area": ""}
      ],
      "exclusion_areas": [
        {"id": 501, "map": "m2", "type": "exclusion", "area": "0,0,32,0,32,32,0,32"}
      ],
      "outdoor_maps": [{"id": "car-park", "name": "Car park", "is_outdoor": true}],
      "apple_location": true,
      "apple_maps": [{"id": "m1", "name": "Ground", "apple_level": 0}, {"id": "m2", "name": "First", "apple_level": 1}],
      "search_examples": ["Pharmacy", "Toilets"]
    })");
}

OVEditorKeyPtr appKey() { return OVEditorKey::keyWithIdentifier("app-1"); }

using ContextPtr = OVLKContextPtr;

// utarray_eltptr gives an untyped pointer, and null when the index is past the end, so check
// utarray_len before calling this. The reference points into the context's own array and is valid
// only as long as the context.
const LKMap& mapAt(const LKContext& context, unsigned index) {
    return *static_cast<const LKMap*>(utarray_eltptr(context.maps, index));
}

class ClientLocationData : public ::testing::Test {
protected:
    void SetUp() override {
        // The shared config outlives a single test and live data switches a flag in it, so a fresh
        // one is installed here and cleared again in TearDown.
        Orvane::resetForTesting();
        Orvane::configure(std::make_shared<OVConfig>());
    }
    void TearDown() override { Orvane::resetForTesting(); }
};

TEST_F(ClientLocationData, ReadsTheDocument) {
    auto data = std::make_shared<OVClientLocationData>(document(), appKey());
    EXPECT_TRUE(data->isRSSIOffsetEnabled());
    EXPECT_EQ(data->locationBeaconUUID()->uuidString(), kLocationUUID);
    EXPECT_EQ(data->proximityBeaconUUID()->uuidString(), kProximityUUID);
    ASSERT_EQ(data->locationBeacons().size(), 3u) << "the beacon without numbers and the text are dropped";
    EXPECT_EQ(data->locationBeacons().at(OVPackMajorMinor(1, 2))->key()->identifier(), "103") << "the later one wins";
    EXPECT_EQ(data->proximityBeacons().size(), 1u);
    const auto m1 = OVEditorKey::keyForMap("m1", "app-1");
    // The scale of m9 is text and is dropped, which leaves m1 and m3.
    EXPECT_EQ(data->unitsPerMeter().size(), 2u);
    // Scales pass through single precision: the float nearest to 16.4, widened to double, is
    // 16.399999618530273.
    EXPECT_EQ(data->unitsPerMeter().at(m1), 16.399999618530273);
    // The document gives north in degrees and the property holds radians: 90 degrees is half of
    // pi.
    EXPECT_EQ(data->north().at(m1), 1.5707963267948966);
    // Reading keeps all three outdoor areas, including the one on m9 and the one with an empty
    // outline. Those two drop out only when an engine context is built.
    EXPECT_EQ(data->outdoorAreas().size(), 3u);
    EXPECT_EQ(data->exclusionAreas().size(), 1u);
    EXPECT_EQ(data->outdoorAreaMaps().size(), 1u);
    EXPECT_TRUE(data->outdoorAreaMaps().count(OVEditorKey::keyForMap("car-park", "app-1")));
    EXPECT_TRUE(data->appleLocationEnabled());
    // The Apple maps are looked up by level, so 1 finds m2, whose apple_level is 1.
    EXPECT_EQ(data->appleLocationMaps().at(1)->key()->identifier(), "m2");
    EXPECT_EQ(*data->searchExamples(), JSON({"Pharmacy", "Toilets"}));
    EXPECT_TRUE(data->routeGraph().empty());
    // The source document is handed back whole, including the entries that reading dropped.
    EXPECT_EQ(data->JSON(), document());
}

TEST_F(ClientLocationData, MissingAndMalformedValuesLeaveTheirPropertiesEmpty) {
    auto json = document();
    json["location_beacon_uuid"] = "E621E1F8-not-a-uuid";
    json.erase("proximity_beacon_uuid");
    json.erase("search_examples");
    json["enable_rssi_offset"] = false;
    auto data = std::make_shared<OVClientLocationData>(json, appKey());
    EXPECT_FALSE(data->locationBeaconUUID());
    EXPECT_FALSE(data->proximityBeaconUUID());
    EXPECT_FALSE(data->searchExamples());
    EXPECT_FALSE(data->isRSSIOffsetEnabled());
    EXPECT_EQ(data->locationBeacons().size(), 3u) << "the rest of the document is still read";

    // An empty object still produces a usable context, one with zero maps instead of a null
    // pointer.
    auto empty = std::make_shared<OVClientLocationData>(JSON::object(), appKey());
    ContextPtr context(empty->createLKContextWithBeaconKind(0));
    EXPECT_EQ(utarray_len(context->maps), 0u);
}

TEST_F(ClientLocationData, BuildsTheEngineContextOfLocationBeacons) {
    auto data = std::make_shared<OVClientLocationData>(document(), appKey());
    // Kind 0 selects the location beacons, so m1 and m2 get a map each, while m3, which has only a
    // proximity beacon, gets none.
    ContextPtr context(data->createLKContextWithBeaconKind(0));
    ASSERT_TRUE(context->config);
    ASSERT_EQ(utarray_len(context->maps), 2u);

    const LKMap& m1 = mapAt(*context, 0);
    // Integer keys count from 1, not from 0 like the array index, and a beacon's map field refers
    // to its map by this key.
    EXPECT_EQ(m1.integerKey, 1);
    EXPECT_STREQ(m1.key, "m1");
    EXPECT_EQ(m1.unitsPerMeter, 16.399999618530273);
    ASSERT_TRUE(m1.north);
    EXPECT_EQ(*m1.north, 1.5707963267948966);
    // The document lists three beacons on m1, but 102 and 103 share their numbers and only the
    // later one is left.
    ASSERT_EQ(utarray_len(m1.beacons), 2u);
    const auto* beacon = static_cast<const LKBeacon*>(utarray_eltptr(m1.beacons, 0));
    EXPECT_EQ(beacon->majorMinor, OVPackMajorMinor(1, 1));
    // Map units become metres by dividing by the scale: -80 / 16.4 is about -4.88.
    EXPECT_DOUBLE_EQ(beacon->point.x, -80 / 16.399999618530273);
    EXPECT_EQ(beacon->map, 1);
    EXPECT_EQ(m1.maxX, 0) << "beacons left of the origin leave the largest x at 0";
    // The largest y is the 32 of beacon 101. The 64 of beacon 102 does not count, because that
    // beacon gave way to 103, whose y is 16.
    EXPECT_DOUBLE_EQ(m1.maxY, 32 / 16.399999618530273);
    EXPECT_EQ(utarray_len(m1.outdoorAreas), 1u);
    EXPECT_EQ(utarray_len(m1.exclusionAreas), 0u);
    EXPECT_FALSE(m1.routeGraph);

    const LKMap& m2 = mapAt(*context, 1);
    EXPECT_EQ(m2.integerKey, 2);
    EXPECT_STREQ(m2.key, "m2");
    EXPECT_EQ(m2.unitsPerMeter, 16) << "no scale given";
    EXPECT_FALSE(m2.north);
    // Beacon 201 alone sets the extent of m2: 160 / 16 = 10 and 80 / 16 = 5. Beacon 202 has no
    // numbers and was dropped.
    EXPECT_DOUBLE_EQ(m2.maxX, 10);
    EXPECT_DOUBLE_EQ(m2.maxY, 5);
    EXPECT_EQ(utarray_len(m2.outdoorAreas), 0u) << "an outline without points adds no polygon";
    ASSERT_EQ(utarray_len(m2.exclusionAreas), 1u);
    const auto* polygon = static_cast<const LKPolygon*>(utarray_eltptr(m2.exclusionAreas, 0));
    // The area text is a flat run of x, y pairs, so eight numbers make four points. The point at
    // index 2 is 32,32, which the default scale of 16 turns into 2,2.
    ASSERT_EQ(utarray_len(polygon->points), 4u);
    EXPECT_DOUBLE_EQ(static_cast<const LKPoint*>(utarray_eltptr(polygon->points, 2))->x, 2);
}

// The engine divides every position by the map's scale: a scale that is not
// positive, or lies beyond single precision, is no scale, and the map takes
// the default one.
TEST_F(ClientLocationData, ScalesThatAreNoScaleGiveTheDefault) {
    // Single precision ends near 3.4e38, so 1e300 and -1e39 both lie beyond it. Negative zero is
    // listed because it has to be refused just like zero.
    for (const JSON& scale : {JSON(0), JSON(-16), JSON(-0.0), JSON(1e300), JSON(-1e39)}) {
        JSON json = document();
        // The second map carries a valid scale in each round, which shows that a refused scale
        // affects only its own map.
        json["units_per_meter"] = {{"m1", scale}, {"m2", 8}};
        auto data = OVClientLocationData::detachedDataWithJSON(json, appKey());
        EXPECT_EQ(data->unitsPerMeter().size(), 1u) << scale;
        ContextPtr context(data->createLKContextWithBeaconKind(0));
        ASSERT_EQ(utarray_len(context->maps), 2u);
        EXPECT_EQ(mapAt(*context, 0).unitsPerMeter, 16) << scale;
        EXPECT_EQ(mapAt(*context, 1).unitsPerMeter, 8) << scale;
        const auto* beacon = static_cast<const LKBeacon*>(utarray_eltptr(mapAt(*context, 0).beacons, 0));
        EXPECT_EQ(beacon->point.x, -80.0 / 16) << scale;
    }
}

TEST_F(ClientLocationData, EveryOtherKindBuildsFromTheProximityBeacons) {
    auto data = std::make_shared<OVClientLocationData>(document(), appKey());
    // Only 0 means location beacons. The negative kind is included to show that the choice is a
    // test for zero and not a range check.
    for (long long kind : {1LL, 7LL, -1LL}) {
        SCOPED_TRACE(kind);
        ContextPtr context(data->createLKContextWithBeaconKind(kind));
        ASSERT_EQ(utarray_len(context->maps), 1u);
        const LKMap& m3 = mapAt(*context, 0);
        EXPECT_STREQ(m3.key, "m3");
        EXPECT_EQ(m3.unitsPerMeter, 8);
        EXPECT_EQ(utarray_len(m3.outdoorAreas), 0u) << "areas of maps without such beacons are dropped";
        // The proximity beacon's y of 24 at 8 units per metre gives 3.
        EXPECT_DOUBLE_EQ(static_cast<const LKBeacon*>(utarray_eltptr(m3.beacons, 0))->point.y, 3);
    }
}

TEST_F(ClientLocationData, RouteGraphsSetByTheHostReachTheEngine) {
    auto data = std::make_shared<OVClientLocationData>(document(), appKey());
    const auto m1 = OVEditorKey::keyForMap("m1", "app-1");
    // The nodes are a flat list of x, y pairs in map units and the segments are pairs of node
    // indices, so this is one segment from 0,0 to 164,0. At 16.4 units per metre it is 10 metres
    // long. The tolerance of 1e-6 below is needed because the single-precision scale makes it
    // about 2e-7 longer.
    const JSON routing = {{"data", {{"graph", {{"nodes", {0, 0, 164, 0}}, {"segments", {0, 1}}}}}}};
    OVEditorKeyMap<OVRouteGraphPtr> graphs;
    graphs[m1] = std::make_shared<OVRouteGraph>(routing, m1);
    // The sample document brings no route graph, so it has to be set before the context is built.
    // Only the map it is keyed to receives it, and m2 stays without one.
    data->setRouteGraph(graphs);
    ContextPtr context(data->createLKContextWithBeaconKind(0));
    const LKMap& map = mapAt(*context, 0);
    ASSERT_TRUE(map.routeGraph);
    ASSERT_EQ(utarray_len(map.routeGraph->segments), 1u);
    EXPECT_NEAR(static_cast<const LKSegment*>(utarray_eltptr(map.routeGraph->segments, 0))->length, 10, 1e-6);
    EXPECT_FALSE(mapAt(*context, 1).routeGraph);
}

TEST_F(ClientLocationData, LongMapIdentifiersAreCutToWholeCharactersInTheKeyBuffer) {
    struct Case {
        const char* name;
        std::string identifier;
        std::size_t expectedLength;
    };
    // The key holds at most 99 bytes. In the second case the first byte of the two-byte character
    // would be byte 99 and its second byte 100, so the cut moves back to 98 and the character is
    // left out whole.
    const Case cases[] = {
        {"ASCII, 150 bytes", std::string(150, 'a'), 99},
        {"two-byte character across the limit", std::string(98, 'a') + "\xC3\xA9" + "b", 98},
        {"exactly 99 bytes", std::string(99, 'z'), 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The outer pair of braces around the beacon makes the value a list with one object. With
        // one pair fewer, JSON would read it as the object itself.
        JSON json = {
            {"beacons", {{{"id", 1}, {"map", c.identifier}, {"x", 16}, {"y", 16}, {"major", 1}, {"minor", 1}}}}};
        auto data = std::make_shared<OVClientLocationData>(json, appKey());
        ContextPtr context(data->createLKContextWithBeaconKind(0));
        ASSERT_EQ(utarray_len(context->maps), 1u);
        const char* key = mapAt(*context, 0).key;
        EXPECT_EQ(std::strlen(key), c.expectedLength);
        EXPECT_EQ(std::string(key), c.identifier.substr(0, c.expectedLength));
    }
}

TEST_F(ClientLocationData, OffersTheRangedApplicationsOwnRSSIOffsets) {
    auto data = std::make_shared<OVClientLocationData>(document(), appKey());
    const auto location = *foundation::UUID::fromString(kLocationUUID);
    const auto proximity = *foundation::UUID::fromString(kProximityUUID);
    struct Case {
        const char* name;
        foundation::UUID uuid;
        std::uint32_t majorMinor;
        std::optional<double> offset;
    };
    // The UUID decides which set of beacons is searched before major and minor are compared.
    // Numbers 7 and 1 exist only among the proximity beacons, so asking for them under the
    // location UUID finds nothing. No offset is an empty optional, not 0.
    const Case cases[] = {
        {"location beacon", location, OVPackMajorMinor(1, 1), -3},
        {"later duplicate's offset", location, OVPackMajorMinor(1, 2), 4},
        {"proximity beacon", proximity, OVPackMajorMinor(7, 1), 2},
        {"proximity number under the location UUID", location, OVPackMajorMinor(7, 1), std::nullopt},
        {"unknown beacon", location, OVPackMajorMinor(9, 9), std::nullopt},
        {"another application's UUID", foundation::UUID::create(), OVPackMajorMinor(1, 1), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(data->rssiOffsetForBeacon(c.uuid, c.majorMinor), c.offset);
    }
}

TEST_F(ClientLocationData, LiveDataSetsTheSharedSwitchAndDimensionsButDetachedDataDoesNot) {
    OVDAnalyticsManager::Scope analytics;
    // The constructor is the live path: it turns on the shared switch and puts the application's
    // identifier and the location's name into the analytics globals.
    auto live = std::make_shared<OVClientLocationData>(document(), appKey());
    EXPECT_TRUE(Orvane::sharedConfig()->isRSSIOffsetEnabled());
    EXPECT_EQ(analytics->globals().at(OVDAnalyticsGlobalLocationID), "app-1");
    EXPECT_EQ(analytics->globals().at(OVDAnalyticsGlobalLocationName), "Harbour Mall");

    // The recorded copy differs from the live document in the switch, the name and the application
    // key, the values that live data publishes. If detached data wrote any of them, the last three
    // expectations would fail.
    auto recorded = document();
    recorded["enable_rssi_offset"] = false;
    recorded["location_name"] = "Recorded walk";
    auto walkthrough = OVClientLocationData::detachedDataWithJSON(recorded, OVEditorKey::keyWithIdentifier("walk-9"));
    EXPECT_FALSE(walkthrough->isRSSIOffsetEnabled());
    EXPECT_EQ(walkthrough->locationBeacons().size(), 3u);
    ContextPtr context(walkthrough->createLKContextWithBeaconKind(0));
    EXPECT_EQ(utarray_len(context->maps), 2u);
    EXPECT_TRUE(Orvane::sharedConfig()->isRSSIOffsetEnabled()) << "the live switch stays";
    EXPECT_EQ(analytics->globals().at(OVDAnalyticsGlobalLocationID), "app-1");
    EXPECT_EQ(analytics->globals().at(OVDAnalyticsGlobalLocationName), "Harbour Mall");
}

struct Counting : OVBeaconRecorderObserver {
    void beaconRecorder(OVBeaconRecorder&, const OVTimeSeriesPtr&) override { ++updates; }
    void beaconRecorder(OVBeaconRecorder&, const foundation::ErrorPtr&) override {}
    int updates = 0;
};

TEST_F(ClientLocationData, TheBeaconRecorderAddsTheRangedApplicationsOffsets) {
    foundation::ManualClock::Scope time;
    location::Environment::Scope device;
    device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
    auto data = std::make_shared<OVClientLocationData>(document(), appKey());
    const auto uuid = *data->locationBeaconUUID();
    auto recorder =
        OVBeaconRecorder::create(std::make_shared<location::BeaconRegion>(uuid, OVRangingIdForBeacon(uuid)));
    recorder->setRSSIOffsetProvider(data);
    auto listener = std::make_shared<Counting>();
    recorder->addObserver(listener);
    // Whatever adding the observer has queued on the main loop runs before readings are delivered.
    // The second call below does the same for the delivery, before the update count is read.
    foundation::RunLoop::main().runPendingTasks();
    device->deliverRangedBeacons({std::make_shared<location::Beacon>(uuid, 1, 1, -70, location::Proximity::Near, 2.0),
                                  std::make_shared<location::Beacon>(uuid, 9, 9, -60, location::Proximity::Far, 8.0)});
    foundation::RunLoop::main().runPendingTasks();
    // Two beacons ranged together make one update that holds both readings, not one update per
    // beacon.
    ASSERT_EQ(listener->updates, 1);
    std::map<std::uint32_t, long> rssi;
    for (const auto& point : recorder->timeSeries()->dataPoints()) {
        auto reading = std::dynamic_pointer_cast<OVBeaconReading>(point);
        rssi[reading->majorMinorNumber()] = static_cast<long>(reading->rssi());
    }
    // The offset is added to the measured value: -70 + -3 = -73.
    EXPECT_EQ(rssi[OVPackMajorMinor(1, 1)], -73) << "offset -3, switched on by the live data";
    EXPECT_EQ(rssi[OVPackMajorMinor(9, 9)], -60) << "no such beacon: no offset";
    // Tasks queued by the removal run here, while the clock and device are still in scope, and so
    // do not spill into a later test.
    recorder->removeObserver(listener.get());
    foundation::RunLoop::main().runPendingTasks();
}

class ClientLocationDataFetching : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    void SetUp() override { configureKit(); }
};

TEST_F(ClientLocationDataFetching, AsksWithTheApplicationIdentifier) {
    server.reply("GET", "/api/maps/client_location_data", testsupport::Reply{.body = document().dump()});
    OVClientLocationDataPtr received;
    bool done = false;
    auto operation = OVClientLocationData::getClientLocationDataForApp(
        OVEditorKey::keyWithIdentifier("app 1&x"),
        [&](const OVClientLocationDataPtr& data) { received = data, done = true; },
        [&](const foundation::ErrorPtr&) { done = true; });
    ASSERT_TRUE(operation);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return done; }));
    ASSERT_TRUE(received);
    EXPECT_EQ(received->appKey()->identifier(), "app 1&x");
    EXPECT_EQ(received->locationBeacons().size(), 3u);
    // The space and the ampersand have to be escaped. A bare ampersand would end the appid value
    // and start another parameter.
    EXPECT_EQ(server.requests().back().query, "appid=app%201%26x");
}

TEST_F(ClientLocationDataFetching, ReportsTheClientsError) {
    server.reply("GET", "/api/maps/client_location_data",
                 testsupport::Reply{.status = 404, .body = R"({"detail": "Not found."})"});
    foundation::ErrorPtr error;
    bool done = false;
    // Both callbacks set done, so an unexpected success also ends the wait and then fails the
    // check for an error.
    OVClientLocationData::getClientLocationDataForApp(
        appKey(), [&](const OVClientLocationDataPtr&) { done = true; },
        [&](const foundation::ErrorPtr& e) { error = e, done = true; });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return done; }));
    EXPECT_TRUE(error);
}

} // namespace
