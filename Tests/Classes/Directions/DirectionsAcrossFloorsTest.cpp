// Directions in the sample location: the kit's request to the sample
// editor service and the routes it reads back, across floors.

#include "Classes/Directions/OVDirections.h"
#include "Classes/Directions/OVDirectionsDestination.h"
#include "Classes/Directions/OVDirectionsRequest.h"
#include "Classes/Directions/OVDirectionsResponse.h"
#include "Classes/Directions/OVDirectionsSource.h"
#include "Classes/Directions/OVRoute.h"
#include "Classes/Directions/OVRouteStep.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Tests/Classes/Directions/SampleServiceFixture.h"

#include <gtest/gtest.h>

namespace {

// Asks for routes through OVDirections against the standard sample building, then reduces each
// route to the floors it crosses and the text of its steps, which the tests compare.
class DirectionsAcrossFloors : public directionstests::SampleServiceFixture {
protected:
    DirectionsAcrossFloors() : SampleServiceFixture(samples::SampleBuilding::standard()) {
        window->setRootViewController(std::make_shared<ui::ViewController>());
    }

    // Keys are made under venue-1, the same identifier the request in route() carries as its app.
    static OVEditorKeyPtr map(const std::string& identifier) {
        return OVEditorKey::keyForMap(identifier, std::string("venue-1"));
    }
    // The route the kit reads back; null when the reply has none.
    OVRoutePtr route(OVDirectionsSourcePtr source, OVDirectionsDestinationPtr destination,
                     OVDirectionsTransportType transport = OVDirectionsTransportTypeWalking) {
        auto request = std::make_shared<OVDirectionsRequest>();
        request->setApp(OVEditorKey::keyWithIdentifier(std::string("venue-1")));
        request->setSource(std::move(source));
        request->setDestination(std::move(destination));
        request->setTransportType(transport);
        OVDirectionsResponsePtr response;
        foundation::ErrorPtr error;
        bool done = false;
        // Held in a local until the wait is over, so the object doing the work lives as long as
        // its answer is awaited.
        const auto directions = OVDirections::create(request, nullptr);
        // The handler writes to this method's locals by reference, so the method has to stay in
        // its wait until the handler has run.
        directions->calculateDirectionsWithCompletionHandler(
            [&](const OVDirectionsResponsePtr& r, const foundation::ErrorPtr& e) {
                // The flag is set last, after the response and the error are stored, because it is
                // what ends the wait.
                response = r, error = e, done = true;
            });
        waitFor([&] { return done; });
        // The message is evaluated only when the check fails, so a null error is not dereferenced
        // here.
        EXPECT_FALSE(error) << error->localizedDescription();
        // A missing response, a missing route list and an empty list all come back as null, so a
        // caller can test for "no route" in one way.
        if (!response || !response->routes() || response->routes()->empty()) return nullptr;
        return response->routes()->front();
    }
    static std::vector<std::string> mapsOf(const OVRoute& route) {
        std::vector<std::string> maps;
        // Joins neighbouring steps on the same map: floor-1, floor-1, floor-2 gives {floor-1,
        // floor-2}. A route that came back to a floor would list it twice.
        for (const auto& step : *route.steps())
            if (maps.empty() || maps.back() != step->mapKey()->identifier())
                maps.push_back(step->mapKey()->identifier());
        return maps;
    }
    static std::string instructions(const OVRoute& route) {
        std::string all;
        // One line per step; a step without instructions leaves an empty line, so the text can be
        // searched whatever the number of steps.
        for (const auto& step : *route.steps()) all += step->instructions().value_or("") + "\n";
        return all;
    }
};

TEST_F(DirectionsAcrossFloors, LeaveTheGroundFloorByTheStairsOrByTheLiftWhenAccessible) {
    // From the meeting room (5, 4 m) to the café upstairs (36, 4 m).
    const auto source = OVDirectionsSource::sourceWithMapKey(map("floor-1"), {50, 40});
    // Points are in map units, ten to the metre, hence 360 for 36 m.
    const auto destination = OVDirectionsDestination::destinationWithMapKey(map("floor-2"), {360, 40});

    const auto walking = route(source, destination);
    ASSERT_TRUE(walking);
    EXPECT_EQ(mapsOf(*walking), (std::vector<std::string>{"floor-1", "floor-2"}));
    EXPECT_NE(instructions(*walking).find("take the stairs up to First floor"), std::string::npos)
        << instructions(*walking);
    EXPECT_EQ(walking->transportType(), OVDirectionsTransportTypeWalking);

    const auto accessible = route(source, destination, OVDirectionsTransportTypeAccessible);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(mapsOf(*accessible), (std::vector<std::string>{"floor-1", "floor-2"}));
    EXPECT_NE(instructions(*accessible).find("take the lift up to First floor"), std::string::npos)
        << instructions(*accessible);
    // Naming the lift is not enough: the accessible route must not mention stairs in any of its
    // steps.
    EXPECT_EQ(instructions(*accessible).find("stairs"), std::string::npos);
    // Both routes join the same two points, so the times can be compared without fixing either
    // value.
    EXPECT_GT(accessible->expectedTravelTime(), walking->expectedTravelTime());
    // Every step's path lies on its own floor's plan.
    for (const auto& step : *walking->steps()) {
        const auto bounds = step->pathBoundsSafe();
        // Only the horizontal extent is checked, from 0 to the 400 units allowed here.
        EXPECT_GE(bounds.origin.x, 0);
        EXPECT_LE(bounds.origin.x + bounds.size.width, 400);
    }
}

TEST_F(DirectionsAcrossFloors, APlacemarkTypeLeadsToTheNearestOfItsKindAndTheAnnexIsNotJoined) {
    const auto fromLibrary = OVDirectionsSource::sourceWithMapKey(map("floor-2"), {70, 40});
    // The destination names a type and no point, so the choice of toilet is left to the reply; a
    // route that stays on floor-2 shows which one was taken.
    const auto toilets = route(fromLibrary, OVDirectionsDestination::destinationWithPlacemarkType("restroom_men"));
    ASSERT_TRUE(toilets);
    EXPECT_EQ(mapsOf(*toilets), (std::vector<std::string>{"floor-2"})) << "the men's toilet upstairs is nearer";

    // The missing route has to arrive as a reply without routes. If it came as an error, the check
    // inside route() would fail first.
    const auto toAnnex = route(fromLibrary, OVDirectionsDestination::destinationWithMapKey(map("annex-1"), {120, 70}));
    EXPECT_FALSE(toAnnex) << "no walkway joins the annex";
}

} // namespace
