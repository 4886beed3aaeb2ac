/*
 * Checks how beacon records are read from the editor service's JSON and how they are fetched over
 * HTTP. The plain tests hand JSON straight to beaconWithJSON and inspect the keys, numbers and
 * coordinates that come out. The fixture tests script a reply on the test server, start a fetch
 * and drive the main run loop until a callback has fired. The server's request log then shows
 * which query went out, or that none did.
 */
#include "Classes/Location/OVBeacon.h"
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/TestHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

using foundation::JSON;

namespace {

const auto kApp = OVEditorKey::keyWithIdentifier("app-1");

std::vector<std::string> identifiers(const std::vector<OVEditorKeyPtr>& keys) {
    std::vector<std::string> list;
    for (const auto& key : keys) list.push_back(key->identifier());
    return list;
}

TEST(OVBeacon, ReadsTheServiceDescription) {
    // The numbers 7 and 9 stand where identifiers are expected, and map sits beside map_id. The
    // expectations below show that such numbers become text and that map_id wins over map.
    const JSON json = {{"mac", "AA:01"},
                       {"map_id", 7},
                       {"map", "ignored"},
                       {"x", 12.3456789},
                       {"y", 4},
                       {"major", 1},
                       {"minor", 2},
                       {"enter_campaigns", {"c1", 9}},
                       {"latitude", 46.05},
                       {"exit_campaigns", {"c2"}},
                       {"longitude", 14.5}};
    const auto beacon = OVBeacon::beaconWithJSON(json, kApp);
    ASSERT_TRUE(beacon->key());
    EXPECT_TRUE(beacon->key()->isEqualToKey(OVEditorKey::keyWithIdentifier("AA:01", kApp)));
    EXPECT_TRUE(beacon->mapKey()->isEqualToKey(OVEditorKey::keyForMap("7", "app-1")));
    // The coordinate passes through single precision, so the expected value is the float nearest
    // to 12.3456789 widened back to double. The plain double literal would not compare equal.
    EXPECT_EQ(beacon->point().x, static_cast<double>(12.3456789f));
    EXPECT_EQ(beacon->point().y, 4);
    EXPECT_EQ(beacon->major(), 1);
    EXPECT_EQ(beacon->minor(), 2);
    // Major fills the upper 16 bits and minor the lower ones: 1 * 65536 + 2 = 65538.
    EXPECT_EQ(beacon->majorMinorNumber(), 65538u);
    EXPECT_EQ(identifiers(beacon->enterCampaignKeys()), (std::vector<std::string>{"c1", "9"}));
    EXPECT_TRUE(beacon->exitCampaignKeys()[0]->parent()->isEqualToKey(kApp));
    ASSERT_TRUE(beacon->coordinates());
    EXPECT_EQ(beacon->coordinates()->coordinate(), (location::Coordinate2D{46.05, 14.5}));
}

TEST(OVBeacon, MissingAndMistypedFieldsFallBack) {
    struct Case {
        const char* name;
        JSON json;
        std::optional<std::string> map;
        bool coordinates;
    };
    // With map_id absent, map supplies the identifier. Coordinates need latitude and longitude
    // both present as numbers, so a latitude given as text or standing alone yields none instead
    // of a half-filled position.
    const Case cases[] = {
        {"nothing", JSON::object(), std::nullopt, false},
        {"map without map_id", {{"map", "m2"}}, "m2", false},
        {"latitude as text", {{"latitude", "46.05"}, {"longitude", 14.5}}, std::nullopt, false},
        {"longitude missing", {{"latitude", 46.05}}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto beacon = OVBeacon::beaconWithJSON(c.json, kApp);
        EXPECT_EQ(beacon->key(), nullptr);
        EXPECT_EQ(beacon->mapKey() ? std::optional(beacon->mapKey()->identifier()) : std::nullopt, c.map);
        EXPECT_EQ(beacon->point(), graphics::Point::zero());
        EXPECT_EQ(beacon->majorMinorNumber(), 0u);
        EXPECT_TRUE(beacon->enterCampaignKeys().empty());
        EXPECT_TRUE(beacon->exitCampaignKeys().empty());
        EXPECT_EQ(beacon->coordinates() != nullptr, c.coordinates);
    }
}

TEST(OVBeacon, WithoutAnApplicationKeyABeaconHasNoKeys) {
    // The keys need the application as their parent, so a null one leaves out the beacon, map and
    // campaign keys although the JSON names them. Plain numbers such as major are still read.
    const JSON json = {{"mac", "AA:01"}, {"map_id", "m1"}, {"major", 3}, {"enter_campaigns", {"c1"}}};
    const auto beacon = OVBeacon::beaconWithJSON(json, nullptr);
    EXPECT_EQ(beacon->key(), nullptr);
    EXPECT_EQ(beacon->mapKey(), nullptr);
    EXPECT_TRUE(beacon->enterCampaignKeys().empty());
    EXPECT_EQ(beacon->major(), 3);
}

class BeaconFetching : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    // The done flag is kept apart from the two outcomes because a fetch can finish with neither a
    // list nor an error, as the answer without results does below.
    struct Result {
        bool done = false;
        std::optional<std::vector<OVBeaconPtr>> beacons;
        foundation::ErrorPtr error;
    };
    // Both callbacks write into the local result by reference, so the run loop is driven here
    // until one of them has set done. The wait is checked with EXPECT because the ASSERT macros
    // cannot be used in a function that returns a value.
    Result fetch(const std::vector<OVEditorKeyPtr>& keys) {
        Result result;
        OVBeacon::getBeaconsForKeys(
            keys, [&](const std::optional<std::vector<OVBeaconPtr>>& b) { result.beacons = b, result.done = true; },
            [&](const foundation::ErrorPtr& e) { result.error = e, result.done = true; });
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return result.done; }));
        return result;
    }
};

TEST_F(BeaconFetching, LoadsTheBeaconsOfTheKeysUnderTheFirstKeysApplication) {
    // The reply lists the beacons in the opposite order to the request, with a bare 3 between them
    // and a link to a second page. The 3 is skipped, the reply's order is kept, and the single
    // request counted below shows that the link is not followed.
    server.reply("GET", "/api/beacons",
                 testsupport::Reply{.body = R"({"results": [{"mac": "BB:02", "major": 4}, 3, {"mac": "AA:01"}],
                                               "next": "http://elsewhere/api/beacons?page=2"})"});
    // The second key belongs to another application, yet BB:02 comes back under kApp: the parent
    // of the first key is used for the whole list.
    const auto other = OVEditorKey::keyWithIdentifier("app-2");
    const auto result =
        fetch({OVEditorKey::keyWithIdentifier("AA:01", kApp), OVEditorKey::keyWithIdentifier("BB:02", other)});
    ASSERT_TRUE(result.beacons);
    ASSERT_EQ(result.beacons->size(), 2u);
    EXPECT_EQ((*result.beacons)[0]->major(), 4);
    EXPECT_TRUE((*result.beacons)[0]->key()->isEqualToKey(OVEditorKey::keyWithIdentifier("BB:02", kApp)));
    EXPECT_EQ((*result.beacons)[1]->key()->identifier(), "AA:01");
    ASSERT_EQ(server.requestCount(), 1u);
    // Both identifiers travel in one query value, in the order of the keys, with the colon escaped
    // as %3A and the joining comma as %2C.
    EXPECT_EQ(server.requests()[0].query, "macs=AA%3A01%2CBB%3A02");
}

TEST_F(BeaconFetching, AnswersWithoutResultsGiveNoList) {
    server.reply("GET", "/api/beacons", testsupport::Reply{.body = R"({"count": 0})"});
    const auto result = fetch({OVEditorKey::keyWithIdentifier("AA:01", kApp)});
    EXPECT_TRUE(result.done);
    EXPECT_FALSE(result.beacons);
    EXPECT_FALSE(result.error);
}

// An empty key list still calls back, with a list that is present but has no entries. That differs
// from the absent list of the previous test.
TEST_F(BeaconFetching, WithoutKeysNothingIsSentAndTheListIsEmpty) {
    const auto result = fetch({});
    ASSERT_TRUE(result.beacons);
    EXPECT_TRUE(result.beacons->empty());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(BeaconFetching, ServerErrorsReachTheFailureBlock) {
    server.reply("GET", "/api/beacons", testsupport::Reply{.status = 404, .body = R"({"detail": "Not found."})"});
    const auto result = fetch({OVEditorKey::keyWithIdentifier("AA:01", kApp)});
    EXPECT_TRUE(result.error);
    EXPECT_FALSE(result.beacons);
}

TEST_F(BeaconFetching, OneBeaconIsLoadedByItsEscapedKey) {
    // The slash inside the identifier has to be escaped so that AA:01/.. stays one path segment.
    // Left as it is, it would split the segment and the two dots would point at the parent path.
    server.reply("GET", "/api/locations/mall%201/beacons/AA%3A01%2F..",
                 testsupport::Reply{.body = R"({"mac": "AA:01/..", "minor": 5})"});
    const auto key = OVEditorKey::keyWithIdentifier("AA:01/..", OVEditorKey::keyWithIdentifier("mall 1"));
    OVBeaconPtr beacon;
    bool done = false;
    // The failure callback sets done as well, so a failed request ends the wait and is then caught
    // by the check on beacon.
    OVBeacon::getBeaconForKey(
        key, [&](const OVBeaconPtr& b) { beacon = b, done = true; }, [&](const foundation::ErrorPtr&) { done = true; });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return done; }));
    ASSERT_TRUE(beacon);
    EXPECT_TRUE(beacon->key()->isEqualToKey(key));
    EXPECT_EQ(beacon->minor(), 5);
}

// A key without a parent lacks the application that the request path names, so the fetch ends in
// the failure callback and the server's log stays empty.
TEST_F(BeaconFetching, OneBeaconWithoutItsApplicationIsNotRequested) {
    foundation::ErrorPtr error;
    OVBeacon::getBeaconForKey(
        OVEditorKey::keyWithIdentifier("AA:01"), [](const OVBeaconPtr&) { ADD_FAILURE() << "no beacon expected"; },
        [&](const foundation::ErrorPtr& e) { error = e; });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return error != nullptr; }));
    EXPECT_EQ(error->code(), ErrorHelpers::_networkIncompleteDataFound()->code());
    EXPECT_EQ(server.requestCount(), 0u);
}

} // namespace
