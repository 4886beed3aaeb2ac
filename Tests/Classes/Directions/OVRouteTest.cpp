/*
 * Checks how a directions reply becomes routes and steps, and how a route then places a walker on
 * itself. The first tests parse JSON and look at single values, headings, bounds and paths. The
 * RouteProgress tests build small routes at 10 map units a metre and ask for the current step, the
 * share of it walked, the closest point and whether a new route is needed. Points are in map units
 * while limits and distances are in metres, so a y of 120 beside a step along y = 0 means 12 m.
 */
#include "Classes/Directions/OVRoute.h"
#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Classes/Directions/OVDirectionsResponse.h"
#include "Classes/Location/OVClientLocationData.h"
#include "Classes/Location/OVLocationDataManager.h"
#include "Tests/Classes/Directions/DirectionsTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <numbers>

using directionstests::mapKey;
using directionstests::reply;
using directionstests::routeOf;
using directionstests::sentRequest;
using directionstests::step;
using directionstests::Walker;
using foundation::JSON;

namespace {

constexpr double kPi = std::numbers::pi;
// What distanceToLocation() answers when no step can be measured against the location.
constexpr double kLargest = std::numeric_limits<double>::max();

// Each subpath opens with one MoveTo, so the count tells how many separate pieces a path has.
int moveCount(const graphics::Path& path) {
    int moves = 0;
    for (const auto& element : path.elements()) moves += element.type == graphics::ElementType::MoveTo;
    return moves;
}

TEST(OVDirectionsResponse, ReadsRoutesAndStepsOfTheReply) {
    const auto request = sentRequest({0, 0}, {100, 0});
    // The step list also holds a plain string, which must be skipped without losing the step
    // beside it.
    JSON json = reply({step("floor-1", "0,0,100,0", 12.3, "Head straight"), JSON("not a step")}, 12.3);
    json["routes"].push_back(17); // not a route: dropped
    const auto response = OVDirectionsResponse::directionsResponseWithJSON(json, request);
    ASSERT_TRUE(response->routes());
    ASSERT_EQ(response->routes()->size(), 1u);
    const auto& route = response->routes()->front();
    // The distance passes through a float, and 12.3f widened to double is not 12.3, so the
    // expected value takes the same detour.
    EXPECT_EQ(route->distance(), static_cast<double>(12.3f));
    // About 9.46 s. The comparison allows only a few last-place units, so a time worked out from
    // the float distance would fail it.
    EXPECT_DOUBLE_EQ(route->expectedTravelTime(), 12.3 / 1.3);
    EXPECT_EQ(route->transportType(), OVDirectionsTransportTypeWalking);
    ASSERT_EQ(route->stepCount(), 1u);
    const auto& first = route->steps()->front();
    EXPECT_EQ(first->instructions(), "Head straight");
    EXPECT_EQ(first->icon(), "DirectionArrowStraight");
    EXPECT_TRUE(first->mapKey()->isEqualToKey(mapKey()));
    EXPECT_EQ(first->distance(), static_cast<double>(12.3f));
    EXPECT_NE(route->request(), request) << "the route keeps a copy of the request";
    EXPECT_EQ(route->request()->source(), request->source());
    EXPECT_TRUE(route->app()->isEqualToKey(request->app()));
}

TEST(OVDirectionsResponse, MissingListsAndOddValues) {
    const auto request = sentRequest({0, 0}, {1, 0});
    // Without a route list routes() holds no value at all, which callers can tell from an empty
    // list. A reply that is not an object is treated likewise.
    EXPECT_FALSE(OVDirectionsResponse::directionsResponseWithJSON(JSON::object(), request)->routes());
    EXPECT_FALSE(OVDirectionsResponse::directionsResponseWithJSON(JSON::array(), request)->routes());
    struct Case {
        JSON type;
        OVDirectionsTransportType expected;
    };
    // Unknown words, null and a number all end as transport type 0 instead of raising an error.
    for (const Case& c : {Case{"walking", 1}, Case{"accessible", 2}, Case{"bus", 0}, Case{nullptr, 0}, Case{7, 0}}) {
        const auto route = OVRoute::routeWithJSON({{"type", c.type}}, request);
        EXPECT_EQ(route->transportType(), c.expected) << c.type.dump();
        EXPECT_FALSE(route->steps()) << "no step list";
        EXPECT_EQ(route->distance(), 0);
    }
    // "1,2,3" gives the one point (1, 2); the 3 has no partner.
    const auto stepWithoutMap = OVRouteStep::routeStepWithJSON({{"points", "1,2,3"}}, request->app());
    EXPECT_EQ(stepWithoutMap->mapKey(), nullptr);
    EXPECT_EQ(stepWithoutMap->instructions(), std::nullopt);
    EXPECT_EQ(pointsArray(stepWithoutMap->path()).size(), 1u) << "a lone trailing number is ignored";
}

TEST(OVRouteStep, HeadingAndBoundsFollowTheFirstAndLastPoints) {
    struct Case {
        const char* points;
        double heading;
        graphics::Rect bounds;
    };
    // The headings of steps with two or more points fit -π/2 - atan2(dy, dx), y growing downwards:
    // going east dy is 0, which gives -π/2, and going west atan2 is π, which gives -3π/2. The
    // result is not brought back into -π..π. With a single point or none the heading is plain 0.
    const Case cases[] = {
        {"0,0,10,0", -kPi / 2, {0, 0, 10, 0}},
        {"0,10,0,0", 0, {0, 0, 0, 10}},
        {"0,0,0,10", -kPi, {0, 0, 0, 10}},
        {"10,0,0,0", -3 * kPi / 2, {0, 0, 10, 0}},
        {"0,0,5,5,0,0", -kPi / 2, {0, 0, 5, 5}}, // first and last coincide: atan2f(0, 0) is 0
        {"5,5", 0, {5, 5, 0, 0}},
        {"", 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const auto s = OVRouteStep::routeStepWithJSON(step("floor-1", c.points, 10), directionstests::appKey());
        // The tolerance leaves room for float arithmetic in the angle, while the bounds below must
        // match exactly.
        EXPECT_NEAR(s->heading(), c.heading, 1e-6) << c.points;
        EXPECT_EQ(s->pathBoundsSafe(), c.bounds) << c.points;
    }
}

TEST(OVRoute, PathForStepsWithMapKeepsEachStepASubpath) {
    const auto route =
        routeOf({step("floor-1", "0,0,10,0", 1), step("floor-2", "0,0,0,10", 1), step("floor-1", "20,0,30,0", 1)},
                sentRequest({0, 0}, {30, 0}));
    // The two steps on this floor lie apart, from x = 10 to x = 20, and no line may bridge that
    // gap, hence two moves.
    EXPECT_EQ(moveCount(route->pathForStepsWithMap(mapKey("floor-1"))), 2);
    EXPECT_EQ(moveCount(route->pathForStepsWithMap(mapKey("floor-2"))), 1);
    EXPECT_TRUE(route->pathForStepsWithMap(mapKey("floor-9")).isEmpty());
}

// Three steps, 10 map units a metre: east 100 m, south 50 m, then 10 m on
// another floor.
class RouteProgress : public ::testing::Test {
protected:
    // What autoAdvanceIndexForSource() returns, together with the three values it writes through
    // pointers.
    struct Progress {
        std::size_t index;
        double percentage;
        graphics::Point closest;
        bool reroute;
    };
    Progress progressAt(graphics::Point point, const OVEditorKeyPtr& map = mapKey()) const {
        // Zeroed first, so a field the call leaves alone reads as 0 or false and not as garbage.
        Progress p{};
        p.index = route->autoAdvanceIndexForSource(Walker(map, point), &p.percentage, &p.closest, &p.reroute);
        return p;
    }

    // The scale follows from each step's own numbers: 1000 units for 100 m, 500 for 50 m and 100
    // for 10 m all give 10 units a metre. Tests that need another shape replace this route.
    OVRoutePtr route = routeOf(
        {step("floor-1", "0,0,1000,0", 100), step("floor-1", "1000,0,1000,500", 50), step("floor-2", "0,0,100,0", 10)},
        sentRequest({-50, 0}, {100, 0}));
};

TEST_F(RouteProgress, FindsTheStepAdvancesEarlyAndAsksForRerouting) {
    struct Case {
        const char* name;
        graphics::Point point;
        OVEditorKeyPtr map;
        Progress expected;
    };
    // Advancing early reports the start of the next step, not the walker's place on the old one:
    // at (950, 0) the index is 1, the percentage 0 and the closest point the turn itself. Being
    // off the route changes only the reroute flag; at (500, 300) the step, the percentage and the
    // closest point are still those of (500, 0).
    const Case cases[] = {
        {"half way along the first step", {500, 20}, mapKey(), {0, 0.5, {500, 0}, false}},
        {"5 m before the turn: within 6.1 m", {950, 0}, mapKey(), {1, 0, {1000, 0}, false}},
        {"7 m before the turn", {930, 0}, mapKey(), {0, 0.93, {930, 0}, false}},
        {"30 m off the first step", {500, 300}, mapKey(), {0, 0.5, {500, 0}, true}},
        {"on the other floor", {50, 5}, mapKey("floor-2"), {2, 0.5, {50, 0}, false}},
        {"on the other floor, near its start", {5, 0}, mapKey("floor-2"), {2, 0.05, {5, 0}, false}},
        // No step on the walker's map: coordinates of another map mean
        // nothing here, however near the turn they look.
        {"on a floor without steps", {995, 0}, mapKey("floor-3"), {0, 0, {0, 0}, true}},
    };
    for (const Case& c : cases) {
        const Progress p = progressAt(c.point, c.map);
        EXPECT_EQ(p.index, c.expected.index) << c.name;
        EXPECT_NEAR(p.percentage, c.expected.percentage, 1e-9) << c.name;
        EXPECT_EQ(p.closest, c.expected.closest) << c.name;
        EXPECT_EQ(p.reroute, c.expected.reroute) << c.name;
    }
}

TEST_F(RouteProgress, TheLeadInFromTheRequestedStartIsNotOffRoute) {
    // Requested 5 m west and 13 m south of the first point; the walker is
    // 12 m from the route but under 4 m from the straight line to its start.
    route = routeOf({step("floor-1", "0,0,1000,0", 100)}, sentRequest({-50, 130}, {1000, 0}));
    // The point is about 120 units from (0, 0), the nearest point of the route, but about 38 from
    // the line between (-50, 130) and (0, 0).
    EXPECT_FALSE(progressAt({-5, 120}).reroute);
    EXPECT_TRUE(progressAt({300, 120}).reroute) << "12 m off, far from the lead-in";
    // The lead-in counts only on the map it was requested on, even for the very same coordinates.
    EXPECT_TRUE(progressAt({-5, 120}, mapKey("floor-2")).reroute) << "another map";
}

TEST_F(RouteProgress, TheLastStepAndStepsOnAnotherMapNeverAdvanceEarly) {
    route = routeOf({step("floor-1", "0,0,1000,0", 100), step("floor-2", "1000,0,1000,500", 50)},
                    sentRequest({0, 0}, {0, 0}));
    // Just 1 m before the end, yet the index stays 0, since the next step lies on another map and
    // the walker has not been seen there.
    EXPECT_EQ(progressAt({990, 0}).index, 0u);
    route =
        routeOf({step("floor-1", "0,0,200,0", 20), step("floor-1", "200,0,200,100", 10)}, sentRequest({0, 0}, {0, 0}));
    // The distance for advancing early shrinks with the step. These 5 m would be near enough on
    // the 100 m step above, where the limit is 6.1 m.
    EXPECT_EQ(progressAt({150, 0}).index, 0u) << "5 m short of a 20 m step's end: threshold 3 m";
    // The walker is 1 m from the end of the last step, and there is no further index to advance
    // to.
    EXPECT_EQ(progressAt({190, 100}).index, 1u) << "on the last step";
}

TEST_F(RouteProgress, ARouteWithoutStepsIsOffRouteEverywhere) {
    route = routeOf({}, sentRequest({0, 0}, {0, 0}));
    const Progress p = progressAt({3, 4});
    EXPECT_EQ(p.index, 0u);
    EXPECT_EQ(p.percentage, 0);
    EXPECT_EQ(p.closest, graphics::Point{});
    EXPECT_TRUE(p.reroute);
    EXPECT_EQ(route->distanceToLocation(mapKey(), {3, 4}), kLargest);
}

// A step with no length in metres takes its map's scale from the client
// location data; without it, it is never taken instead of being 0 m from
// everything.
TEST_F(RouteProgress, AStepOfZeroMetresTakesItsMapsUnitsPerMetre) {
    // Gives the test its own client data, so the first checks really start with no scale known.
    OVLocationDataManager::ClientLocationDataCache::Scope cache;
    route = routeOf({step("floor-1", "0,0,1000,0", 100), step("floor-1", "0,500,1000,500", 0), step("floor-1", "", 0)},
                    sentRequest({0, 0}, {0, 0}));
    const auto& steps = *route->steps();
    // 0 stands for an unknown scale: 1000 units over 0 m cannot yield one.
    EXPECT_EQ(steps[1]->estimatedUnitsPerMeter(), 0) << "no client data known";
    EXPECT_EQ(steps[2]->estimatedUnitsPerMeter(), 0);
    EXPECT_EQ(progressAt({500, 10}).index, 0u);

    // The steps were built before this entry exists and still pick it up below, so the scale has
    // to be looked up when asked for and an earlier 0 must not be kept.
    OVLocationDataManager::cachedClientLocationData()[directionstests::appKey()] =
        OVClientLocationData::detachedDataWithJSON({{"units_per_meter", {{"floor-1", 10}}}}, directionstests::appKey());
    EXPECT_EQ(steps[1]->estimatedUnitsPerMeter(), 10);
    EXPECT_EQ(progressAt({500, 10}).index, 0u) << "1 m from the first step, 49 m from the second";
    EXPECT_EQ(progressAt({500, 490}).index, 1u);
    // 20 units from the second step are 2 m by the map's scale; the first step is 48 m away.
    EXPECT_NEAR(route->distanceToLocation(mapKey(), {500, 480}), 2, 1e-9);
}

TEST_F(RouteProgress, AMovingDestinationAsksForANewRouteWhenItLeaves) {
    route = routeOf({step("floor-1", "0,0,1000,0", 100)}, sentRequest({0, 0}, {1000, 0}));
    // The route was requested to (1000, 0), and the walker passed in here plays the destination
    // that may have moved.
    EXPECT_FALSE(route->shouldRerouteForDestination(Walker(mapKey(), {1050, 0}))) << "5 m";
    EXPECT_TRUE(route->shouldRerouteForDestination(Walker(mapKey(), {1000, 120}))) << "12 m";
    EXPECT_TRUE(route->shouldRerouteForDestination(Walker(mapKey("floor-2"), {1000, 0}))) << "another map";
    EXPECT_TRUE(route->shouldRerouteForDestination(Walker(nullptr, {1000, 0}))) << "no map";
    auto placemarkRequest = sentRequest({0, 0}, {0, 0});
    // With no map recorded for the destination sent, there is nothing to compare with, so even
    // another floor far away asks for no new route.
    placemarkRequest->setSentDestination(nullptr, {});
    route = routeOf({step("floor-1", "0,0,1000,0", 100)}, placemarkRequest);
    EXPECT_FALSE(route->shouldRerouteForDestination(Walker(mapKey("floor-2"), {5000, 0})));
}

TEST_F(RouteProgress, DistanceToLocationIsTheNearestStepOfItsMapInMetres) {
    // 30 units off the first step at 10 units a metre make 3 m. The second step is 50 m away and
    // the third is on another map.
    EXPECT_NEAR(route->distanceToLocation(mapKey(), {500, 30}), 3, 1e-9);
    EXPECT_NEAR(route->distanceToLocation(mapKey("floor-2"), {50, 30}), 3, 1e-9);
    EXPECT_EQ(route->distanceToLocation(mapKey("floor-7"), {50, 30}), kLargest);
    EXPECT_EQ(route->distanceToLocation(nullptr, {50, 30}), kLargest);
}

} // namespace
