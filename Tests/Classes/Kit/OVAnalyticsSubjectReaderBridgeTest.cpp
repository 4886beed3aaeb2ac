/*
 * Builds routes from JSON and a request, hands them to the bridge's routeFacts() and checks what
 * comes back: field by field for one route, then the friend flag for several kinds of destination.
 * The second test also tracks the start of each route with a Google Analytics service in
 * test-harness mode, and compares its last hit with the same flag. The bridge sits in the shared
 * reader slot for the whole of that test, so it is in place before the first event is tracked.
 */
#include "Classes/Kit/OVAnalyticsSubjectReaderBridge.h"

#include "Classes/Analytics/Base/OVDAnalyticsDirectionsEvent.h"
#include "Classes/Analytics/GoogleAnalytics/OVDAnalyticsServiceGA.h"
#include "Classes/Directions/OVDirectionsDestination.h"
#include "Classes/Directions/OVDirectionsRequest.h"
#include "Classes/Directions/OVDirectionsSource.h"
#include "Classes/Directions/OVRoute.h"
#include "Classes/Live/OVFriend.h"
#include "Classes/Live/OVTag.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>

// A route's ends as analytics reports them: the map point its request sent,
// or else the placemark it asked for.
TEST(OVAnalyticsSubjectReaderBridge, RouteEndsComeFromWhatTheRequestSent) {
    const auto mapKey = OVEditorKey::keyForMap("floor-1", "venue-1");
    const auto placemark = OVEditorKey::keyForPlacemark("kitchen", mapKey);
    auto request = std::make_shared<OVDirectionsRequest>();
    request->setSource(OVDirectionsSource::sourceWithMapKey(mapKey, {20, 100}));
    request->setDestination(OVDirectionsDestination::destinationWithPlacemarkKey(placemark));
    // Only the source gets a sent point. The destination has none, so `from` must carry
    // coordinates and no placemark, while `to` carries the placemark and no x; its map ID can
    // still be told, since the placemark key was made from mapKey.
    request->setSentSource(mapKey, {20, 100});
    // With no steps in the route, the facts checked below can only come from the request.
    const auto route = OVRoute::routeWithJSON({{"distance", 24.5}, {"steps", nlohmann::json::array()}}, request);
    ASSERT_TRUE(route);

    const auto facts = OVAnalyticsSubjectReaderBridge().routeFacts(*route);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->from.mapID, "floor-1");
    EXPECT_EQ(facts->from.x, 20);
    EXPECT_EQ(facts->from.y, 100);
    EXPECT_FALSE(facts->from.placemarkID);
    EXPECT_EQ(facts->to.placemarkID, "kitchen");
    EXPECT_EQ(facts->to.mapID, "floor-1");
    EXPECT_FALSE(facts->to.x);
    EXPECT_FALSE(facts->toFriend);
}

// Directions to a friend are a sharing event: starting such a route sends
// Google Analytics its "Requested Directions" hit, other routes none.
TEST(OVAnalyticsSubjectReaderBridge, DirectionsToAFriendAreToAFriend) {
    OVDAnalyticsSubjectReader::Slot::Scope reader{std::make_shared<OVAnalyticsSubjectReaderBridge>()};
    const auto mapKey = OVEditorKey::keyForMap("floor-1", "venue-1");
    struct Case {
        const char* name;
        OVDirectionsDestinationPtr destination;
        bool toFriend;
    };
    const Case cases[] = {
        {"a friend", OVDirectionsDestination::destinationWithFriend(std::make_shared<OVFriend>()), true},
        {"an asset tag", OVDirectionsDestination::destinationWithTag(OVTag::tagWithJSON({{"mac", "AC01"}})), false},
        {"a placemark",
         OVDirectionsDestination::destinationWithPlacemarkKey(OVEditorKey::keyForPlacemark("kitchen", mapKey)), false},
        {"a map point", OVDirectionsDestination::destinationWithMapKey(mapKey, {5, 6}), false},
    };
    for (const auto& c : cases) {
        auto request = std::make_shared<OVDirectionsRequest>();
        request->setSource(OVDirectionsSource::sourceWithMapKey(mapKey, {20, 100}));
        request->setDestination(c.destination);
        const auto route = OVRoute::routeWithJSON({{"distance", 24.5}, {"steps", nlohmann::json::array()}}, request);
        ASSERT_TRUE(route) << c.name;
        const auto facts = OVAnalyticsSubjectReaderBridge().routeFacts(*route);
        ASSERT_TRUE(facts) << c.name;
        EXPECT_EQ(facts->toFriend, c.toFriend) << c.name;

        // Each case asks for its service inside the loop, so that the friend's hit, first in the
        // list, is not read as the last message of a later case.
        const auto service = OVDAnalyticsServiceGA::serviceWithTrackingID("UA-1");
        service->setTestHarness(true);
        service->track(OVDAnalyticsDirectionsEvent::startRoute(route));
        const auto& hit = service->testHarnessLastMessage();
        // The && stops at a missing hit before at() reads it, so one comparison serves both
        // outcomes: true for the friend, false for the others whether there is no hit or a
        // different one.
        EXPECT_EQ(hit && hit->at("ec") == "Sharing" && hit->at("ea") == "Requested Directions", c.toFriend) << c.name;
    }
}
