#include "Classes/Kit/OVAnalyticsSubjectReaderBridge.h"

#include "Classes/Directions/OVDirectionsDestination.h"
#include "Classes/Directions/OVDirectionsRequest.h"
#include "Classes/Directions/OVDirectionsSource.h"
#include "Classes/Directions/OVRoute.h"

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
    request->setSentSource(mapKey, {20, 100});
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
