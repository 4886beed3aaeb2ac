// Directions between moving ends in the sample location: from a friend on
// the ground floor to an asset tag upstairs, as the kit asks the sample
// editor service.

#include "Classes/Directions/OVDirections.h"
#include "Classes/Directions/OVDirectionsDestination.h"
#include "Classes/Directions/OVDirectionsRequest.h"
#include "Classes/Directions/OVDirectionsResponse.h"
#include "Classes/Directions/OVDirectionsSource.h"
#include "Classes/Directions/OVRoute.h"
#include "Classes/Directions/OVRouteStep.h"
#include "Classes/Live/OVFriend.h"
#include "Classes/Live/OVTag.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Tests/Classes/Directions/SampleServiceFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Adds to the sample service fixture a way to place a friend on a map and a route() that waits for
// its answer. The standard sample building supplies the two floors that the test routes between.
class DirectionsToMovingEnds : public directionstests::SampleServiceFixture {
protected:
    DirectionsToMovingEnds() : SampleServiceFixture(samples::SampleBuilding::standard()) {
        window->setRootViewController(std::make_shared<ui::ViewController>());
    }

    static OVLocationPtr at(const std::string& map, graphics::Point point) {
        auto location = std::make_shared<OVLocation>();
        location->setMapKey(OVEditorKey::keyForMap(map, std::string("venue-1")));
        location->setPoint(point);
        return location;
    }
    // Runs one calculation to its end and returns the first route, or null when there is no
    // response, no route list or an empty one. The handler writes to locals by reference, so this
    // frame has to last until it has run; waitFor() holds it.
    OVRoutePtr route(OVDirectionsSourcePtr source, OVDirectionsDestinationPtr destination) {
        auto request = std::make_shared<OVDirectionsRequest>();
        request->setApp(OVEditorKey::keyWithIdentifier(std::string("venue-1")));
        request->setSource(std::move(source));
        request->setDestination(std::move(destination));
        OVDirectionsResponsePtr response;
        bool done = false;
        // No controller is given to present a screen on: both ends bring their own location, so
        // the user has nothing to pick.
        const auto directions = OVDirections::create(request, nullptr);
        directions->calculateDirectionsWithCompletionHandler(
            [&](const OVDirectionsResponsePtr& r, const foundation::ErrorPtr& error) {
                EXPECT_FALSE(error);
                // The response is stored before done is set, so it is there when the wait ends.
                response = r, done = true;
            });
        waitFor([&] { return done; });
        if (!response || !response->routes() || response->routes()->empty()) return nullptr;
        return response->routes()->front();
    }
};

TEST_F(DirectionsToMovingEnds, FromAFriendToATagUpstairs) {
    auto ada = std::make_shared<OVFriend>();
    ada->setLocation(at("floor-1", {50, 40})); // in the meeting room
    // Unlike the friend, the tag is given no location by a setter: it has to read one from the
    // "default" calculation, which puts it at (270, 60) on floor-2.
    const auto projector = OVTag::tagWithJSON(
        {{"mac", "AC233F000004"},
         {"name", "Projector"},
         {"calculations",
          {{"default", {{"location", {{"x", 270}, {"y", 60}, {"map_id", "floor-2"}, {"location_id", "venue-1"}}}}}}}});
    ASSERT_TRUE(projector->location());

    const auto toTag =
        route(OVDirectionsSource::sourceWithFriend(ada), OVDirectionsDestination::destinationWithTag(projector));
    ASSERT_TRUE(toTag);
    // The first and last steps lie on different maps, which shows that the route really changes
    // floors.
    EXPECT_EQ(toTag->steps()->front()->mapKey()->identifier(), "floor-1");
    EXPECT_EQ(toTag->steps()->back()->mapKey()->identifier(), "floor-2");
    // Read before the next route() call, whose request would take its place as the last one.
    const auto query = lastDirectionsQuery();
    EXPECT_NE(query.find("from_map_id=floor-1"), std::string::npos) << query;
    EXPECT_NE(query.find("to_map_id=floor-2"), std::string::npos) << query;

    // The friend is now the destination, and both ends are on floor-1, so the last step must stay
    // on that map.
    const auto toFriend = route(
        OVDirectionsSource::sourceWithMapKey(OVEditorKey::keyForMap("floor-1", std::string("venue-1")), {380, 100}),
        OVDirectionsDestination::destinationWithFriend(ada));
    ASSERT_TRUE(toFriend);
    EXPECT_EQ(toFriend->steps()->back()->mapKey()->identifier(), "floor-1");

    // Returns a fixed text when nothing is thrown, so a missing exception shows up as a readable
    // mismatch. Exceptions of other types are not caught and fail the test.
    auto reasonOf = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const foundation::Exception& exception) {
            return exception.reason();
        }
        return std::string("no exception");
    };
    EXPECT_EQ(reasonOf([] { OVDirectionsSource::sourceWithFriend(nullptr); }), "Friend must not be nil.");
    EXPECT_EQ(reasonOf([] { OVDirectionsDestination::destinationWithFriend(nullptr); }), "Friend must not be nil.");
    EXPECT_EQ(reasonOf([] { OVDirectionsDestination::destinationWithTag(nullptr); }), "Tag must not be nil.");
}

} // namespace
