/*
 * Drives an overlay controller through its route controller, its setters and posted beacon
 * notifications, then inspects the overlays and renderers that end up in the overlay view. Route
 * changes redraw the path, the current step and its arrow; beacon updates redraw circles keyed by
 * each beacon's combined number. Both kinds share the view's internal overlay list, so many tests
 * check that list's content and order. A global counter tracks the controllers that show beacon
 * signals, and every fixture test must leave it as it was found.
 */
#include "Classes/MapSurface/OVOverlayController.h"

#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Classes/Location/OVBeaconLocationProvider.h"
#include "Classes/Location/OVBeaconReading.h"
#include "Classes/Location/OVClientLocationData.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Tests/Classes/Directions/DirectionsTestSupport.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using directionstests::mapKey;
using directionstests::routeOf;
using directionstests::sentRequest;
using directionstests::step;
using foundation::JSON;
using graphics::Point;

namespace {

void expectNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5);
    EXPECT_NEAR(actual.y, expected.y, 1e-5);
}

// Beacons 1/1, 1/2 and 1/3 stand on floor-1 (10 units a metre), 2/1 on floor-2.
OVClientLocationDataPtr clientData() {
    // The map keys here must match those of the route steps and of setMapKey, because a beacon is
    // drawn only while its own map is shown. Three beacons on one floor and one on another let a
    // single update cover both cases.
    return OVClientLocationData::detachedDataWithJSON(JSON::parse(R"({
      "location_beacon_uuid": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
      "beacons": [
        {"id": 11, "map": "floor-1", "type": "beacon", "x": 100, "y": 100, "major": 1, "minor": 1},
        {"id": 12, "map": "floor-1", "type": "beacon", "x": 300, "y": 100, "major": 1, "minor": 2},
        {"id": 13, "map": "floor-1", "type": "beacon", "x": 500, "y": 100, "major": 1, "minor": 3},
        {"id": 21, "map": "floor-2", "type": "beacon", "x": 100, "y": 100, "major": 2, "minor": 1}
      ],
      "units_per_meter": {"floor-1": 10, "floor-2": 10}
    })"),
                                                      directionstests::appKey());
}

OVBeaconReadingPtr reading(std::uint16_t major, std::uint16_t minor, std::int64_t rssi) {
    auto reading = std::make_shared<OVBeaconReading>();
    reading->setMajor(major);
    reading->setMinor(minor);
    reading->setRssi(rssi);
    return reading;
}

// The key under which beaconOverlays() stores a circle. Taking it from a real reading keeps the
// tests free of the packing of the two numbers; the strength of 0 has no effect on it, since
// circles of readings at -70 are found with the same key.
std::uint32_t number(std::uint16_t major, std::uint16_t minor) { return reading(major, minor, 0)->majorMinorNumber(); }

// Tests look at the overlays right after this returns, so they rely on the notification reaching
// the controller during the post. The values travel as std::any, which gives a value back only for
// its exact type, so the vector must hold OVBeaconReadingPtr and nothing merely similar.
void postBeacons(std::vector<OVBeaconReadingPtr> readings, OVEditorKeyPtr app = directionstests::appKey()) {
    std::map<std::string, std::any> userInfo;
    userInfo["beacons"] = std::move(readings);
    userInfo["clientLocationData"] = clientData();
    userInfo["appkey"] = std::move(app);
    foundation::NotificationCenter::defaultCenter()->post(kOVBeaconLocationProviderDidUpdateBeacons, nullptr,
                                                          std::move(userInfo));
}

// Gives each test a controller already joined to a route controller, a view and a map, but with no
// route and beacon signals off, so the view starts without overlays.
class OVOverlayControllerTest : public uitests::AnimationTestFixture {
protected:
    void SetUp() override {
        AnimationTestFixture::SetUp();
        counterBefore = OVBeaconLocationProviderShouldPostNotification;
        controller = OVOverlayController::create();
        routeController = OVRouteController::create();
        controller->setRouteController(routeController);
        controller->setOverlayView(view);
        controller->setMapKey(mapKey());
    }
    // Several tests end with beacon signals still on. Dropping the controller must then give its
    // count back, so the counter is compared only after the reset. This also requires that nothing
    // else keeps the controller alive; the view holds its delegate weakly.
    void TearDown() override {
        routeController->setRoute(nullptr);
        controller.reset();
        EXPECT_EQ(OVBeaconLocationProviderShouldPostNotification, counterBefore);
        AnimationTestFixture::TearDown();
    }

    // Two steps on floor-1 with one on floor-2 between them.
    void followRoute() {
        // The current step is the first one after this call. The floor-1 steps meet at (10, 0), so
        // the path on that floor looks continuous even though a step on floor-2 lies between them.
        routeController->setRoute(
            routeOf({step("floor-1", "0,0,10,0", 1), step("floor-2", "0,0,0,10", 1), step("floor-1", "10,0,10,30", 3)},
                    sentRequest({0, 0}, {10, 30})));
    }
    OVPathRendererPtr renderer(const OVPathOverlayPtr& overlay) const {
        return view->rendererForOverlay(overlay, true);
    }
    // The circle's radius and centre from the renderer's path.
    std::pair<double, Point> circle(std::uint32_t beacon) const {
        // A radius of 90.74 around (100, 100) gives a box starting at 9.26 and 181.48 wide: half
        // the width is the radius, and 9.26 + 90.74 leads back to 100. A beacon without a circle
        // makes at() throw, which fails the test instead of adding an empty entry.
        const auto box = renderer(controller->beaconOverlays().at(beacon))->path()->pathBoundingBox();
        return {box.size.width / 2, {box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2}};
    }

    std::int64_t counterBefore = 0;
    std::shared_ptr<OVOverlayView> view = std::make_shared<OVOverlayView>(graphics::Rect{0, 0, 600, 400});
    OVOverlayControllerPtr controller;
    OVRouteControllerPtr routeController;
};

} // namespace

TEST(OVOverlayControllerArrow, PointsBackAlongTheLastSegmentWithItsTipOnTheEnd) {
    const auto points = pointsArray(OVOverlayController::arrowPath({0, 0}, {10, 0}));
    // Guards the indexing below. Further points are allowed, but the first three must run from one
    // wing over the tip to the other: 1.05 back from the end and 0.7 to either side.
    ASSERT_GE(points.size(), 3u);
    expectNear(points[0], {8.95, -0.7});
    expectNear(points[1], {10, 0});
    expectNear(points[2], {8.95, 0.7});
}

TEST_F(OVOverlayControllerTest, DrawsTheRoutePathTheCurrentStepAndItsArrowInThatOrder) {
    EXPECT_TRUE(view->internalOverlays().empty());
    followRoute();
    ASSERT_TRUE(controller->pathOverlay() && controller->stepOverlay() && controller->arrowOverlay());
    EXPECT_EQ(view->internalOverlays(),
              (std::vector<OVPathOverlayPtr>{controller->pathOverlay(), controller->stepOverlay(),
                                             controller->arrowOverlay()}));
    // Only the floor-1 steps contribute. Each brings both of its end points, so the shared corner
    // (10, 0) appears twice; merging the points would change this list.
    EXPECT_EQ(pointsArray(*controller->pathOverlay()->path()),
              (std::vector<Point>{{0, 0}, {10, 0}, {10, 0}, {10, 30}}));
    EXPECT_EQ(pointsArray(*controller->stepOverlay()->path()), (std::vector<Point>{{0, 0}, {10, 0}}));

    const auto path = renderer(controller->pathOverlay());
    const auto stepRenderer = renderer(controller->stepOverlay());
    const auto arrow = renderer(controller->arrowOverlay());
    const graphics::Color route = graphics::Color::rgba(46.0 / 255, 124.0 / 255, 190.0 / 255, 1);
    ASSERT_TRUE(path->strokeColor());
    EXPECT_NEAR(path->strokeColor()->r, route.r, 1e-6);
    EXPECT_NEAR(path->strokeColor()->g, route.g, 1e-6);
    EXPECT_NEAR(path->strokeColor()->b, route.b, 1e-6);
    // Path and current step overlap, so the whole path is half transparent and the step opaque,
    // which makes the step stand out.
    EXPECT_DOUBLE_EQ(path->strokeColor()->a, 0.5);
    EXPECT_DOUBLE_EQ(stepRenderer->strokeColor()->a, 1.0);
    for (const auto& line : {path, stepRenderer}) {
        EXPECT_EQ(line->lineWidth(), 8);
        EXPECT_EQ(line->lineCap(), 1);
        EXPECT_EQ(line->lineJoin(), 1);
        // Passes for no fill at all as well as for a fully transparent one; a visible fill would
        // colour the area enclosed by a bent route.
        EXPECT_FALSE(line->fillColor() && line->fillColor()->a > 0);
    }
    EXPECT_EQ(arrow->lineWidth(), 12);
    EXPECT_EQ(arrow->lineCap(), 0);
    EXPECT_EQ(arrow->lineJoin(), 0);
    EXPECT_EQ(arrow->fillColor(), arrow->strokeColor());
}

TEST_F(OVOverlayControllerTest, ACurrentStepOnAnotherMapDrawsOnlyThePath) {
    followRoute();
    // Step 1 lies on floor-2 while floor-1 is shown. The path still covers the floor-1 steps, but
    // the step and the arrow have nothing to mark on this map.
    routeController->setRouteStepIndex(1);
    EXPECT_TRUE(controller->pathOverlay());
    EXPECT_FALSE(controller->stepOverlay());
    EXPECT_FALSE(controller->arrowOverlay());
    EXPECT_EQ(view->internalOverlays().size(), 1u);
}

TEST_F(OVOverlayControllerTest, StepChangesRebuildTheRouteOverlaysOnTop) {
    followRoute();
    // Holding the old overlay keeps its address in use, so the comparison below can't be upset by
    // a new overlay allocated in the same place.
    const auto oldPath = controller->pathOverlay();
    const auto other = std::make_shared<OVPathOverlay>();
    view->addOverlay(other, true);
    routeController->setRouteStepIndex(2);
    EXPECT_NE(controller->pathOverlay(), oldPath);
    EXPECT_EQ(pointsArray(*controller->stepOverlay()->path()), (std::vector<Point>{{10, 0}, {10, 30}}));
    // The foreign overlay was added last, yet now comes first: the controller took out its own
    // three and appended new ones, leaving overlays it does not own in place.
    EXPECT_EQ(view->internalOverlays(),
              (std::vector<OVPathOverlayPtr>{other, controller->pathOverlay(), controller->stepOverlay(),
                                             controller->arrowOverlay()}));
}

TEST_F(OVOverlayControllerTest, HidingTheRouteRemovesItsOverlaysOnce) {
    followRoute();
    controller->setShowsRoutePath(false);
    EXPECT_TRUE(view->internalOverlays().empty());
    EXPECT_FALSE(controller->pathOverlay());
    followRoute(); // another route while hidden draws nothing
    EXPECT_TRUE(view->internalOverlays().empty());
    // Showing again draws from the route set while hidden, so the three overlays return without
    // another route change.
    controller->setShowsRoutePath(true);
    EXPECT_EQ(view->internalOverlays().size(), 3u);
    routeController->setRoute(nullptr);
    EXPECT_TRUE(view->internalOverlays().empty());
}

TEST_F(OVOverlayControllerTest, AMapChangeOrViewChangeClearsTheOldDrawing) {
    followRoute();
    controller->setMapKey(mapKey("floor-2"));
    // The current step is still step 0 on floor-1, so floor-2 gets just its part of the path,
    // without a step or an arrow.
    EXPECT_EQ(view->internalOverlays(), (std::vector<OVPathOverlayPtr>{controller->pathOverlay()}));
    EXPECT_EQ(pointsArray(*controller->pathOverlay()->path()), (std::vector<Point>{{0, 0}, {0, 10}}));

    const auto next = std::make_shared<OVOverlayView>(graphics::Rect{0, 0, 600, 400});
    controller->setOverlayView(next);
    EXPECT_TRUE(view->internalOverlays().empty());
    // Moving to another view must clear the old one fully, both its overlays and its link to the
    // controller, or the old view could still call back.
    EXPECT_TRUE(view->internalDelegate().expired());
    EXPECT_EQ(next->internalOverlays().size(), 1u);
    EXPECT_EQ(next->internalDelegate().lock(), controller);
}

TEST_F(OVOverlayControllerTest, BeaconCirclesGrowWithTheSignalOfTheShownMapsBeacons) {
    // Posted while signals are off: the update is kept but not drawn, and switching signals on
    // later needs no new post.
    postBeacons({reading(1, 1, -70)});
    EXPECT_TRUE(controller->beaconOverlays().empty()) << "not shown yet";
    ASSERT_TRUE(controller->lastBeaconNotification());

    controller->setShowsBeaconSignals(true);
    EXPECT_EQ(OVBeaconLocationProviderShouldPostNotification, counterBefore + 1);
    ASSERT_EQ(controller->beaconOverlays().size(), 1u) << "drawn at once from the kept update";
    auto [radius, center] = circle(number(1, 1));
    EXPECT_NEAR(radius, 90.74, 0.01);
    expectNear(center, {100, 100});

    // Places 0 to 2 of an update take the first fill, later ones the second;
    // a beacon of another floor gets no circle.
    postBeacons({reading(2, 1, -60), reading(1, 2, -60), reading(1, 2, -65), reading(1, 1, -80), reading(1, 3, -60)});
    EXPECT_EQ(controller->beaconOverlays().size(), 3u);
    EXPECT_EQ(controller->beaconOverlays().count(number(2, 1)), 0u);
    EXPECT_DOUBLE_EQ(renderer(controller->beaconOverlays().at(number(1, 2)))->fillColor()->a, 0.25);
    // Beacon 1/1 is at place 3 because the floor-2 reading and the second reading of 1/2 count as
    // places too. If either were skipped in the count, 1/1 would be at place 2 and get 0.25.
    // Strength plays no part: 1/3 is as strong as 1/2 but comes last.
    EXPECT_DOUBLE_EQ(renderer(controller->beaconOverlays().at(number(1, 1)))->fillColor()->a, 0.125);
    EXPECT_DOUBLE_EQ(renderer(controller->beaconOverlays().at(number(1, 3)))->fillColor()->a, 0.125);

    // A beacon missing from an update shrinks and keeps its colour.
    postBeacons({reading(1, 2, -60)});
    // The circle stays in the map at a radius of 0.1 instead of being removed, so its overlay and
    // colour are still there when the beacon is heard again.
    EXPECT_NEAR(circle(number(1, 1)).first, 0.1, 1e-9);
    EXPECT_DOUBLE_EQ(renderer(controller->beaconOverlays().at(number(1, 1)))->fillColor()->a, 0.125);
}

TEST_F(OVOverlayControllerTest, AHighlightedBeaconAloneShowsItsSignal) {
    controller->setShowsBeaconSignals(true);
    postBeacons({reading(1, 1, -70), reading(1, 2, -70)});
    // Setting the highlight redraws at once from the last update. Both readings have the same
    // strength, so only the highlight can explain the different radii.
    controller->setBeaconSignalMajorMinor(number(1, 2));
    EXPECT_NEAR(circle(number(1, 1)).first, 0.1, 1e-9);
    EXPECT_NEAR(circle(number(1, 2)).first, 90.74, 0.01);
    controller->setBeaconSignalMajorMinor(number(1, 3)); // no reading
    EXPECT_NEAR(circle(number(1, 2)).first, 0.1, 1e-9);
}

TEST_F(OVOverlayControllerTest, UpdatesOfAnotherApplicationAreIgnored) {
    controller->setShowsBeaconSignals(true);
    postBeacons({reading(1, 1, -70)});
    // Beacon 1/2 stands on the shown floor and would get a circle, so only the application key can
    // keep it out.
    postBeacons({reading(1, 2, -70)}, OVEditorKey::keyWithIdentifier(std::string("other-venue")));
    EXPECT_EQ(controller->beaconOverlays().size(), 1u);
    EXPECT_EQ(controller->beaconOverlays().count(number(1, 1)), 1u);
}

TEST_F(OVOverlayControllerTest, TheSharedCounterFollowsTheSwitchAndTheControllersLife) {
    controller->setShowsBeaconSignals(true);
    // The counter moves only when the switch really changes; counting each call would leave it too
    // high after one switch off.
    controller->setShowsBeaconSignals(true);
    EXPECT_EQ(OVBeaconLocationProviderShouldPostNotification, counterBefore + 1);
    controller->setShowsBeaconSignals(false);
    controller->setShowsBeaconSignals(false);
    EXPECT_EQ(OVBeaconLocationProviderShouldPostNotification, counterBefore);
    controller->setShowsBeaconSignals(true);
    controller.reset(); // gives its count back
    EXPECT_EQ(OVBeaconLocationProviderShouldPostNotification, counterBefore);
    // Nothing is asserted here; the post just has to pass without reaching the controller that is
    // gone.
    postBeacons({reading(1, 1, -70)}); // no one hears it
    controller = OVOverlayController::create();
}

TEST_F(OVOverlayControllerTest, HidingRemovesEveryCircleAndShowingRedrawsFromTheKeptUpdate) {
    controller->setShowsBeaconSignals(true);
    postBeacons({reading(1, 1, -70), reading(1, 2, -75)});
    controller->setShowsBeaconSignals(false);
    EXPECT_TRUE(controller->beaconOverlays().empty());
    EXPECT_TRUE(view->internalOverlays().empty());
    EXPECT_TRUE(controller->lastBeaconNotification());
    controller->setShowsBeaconSignals(true);
    EXPECT_EQ(controller->beaconOverlays().size(), 2u);
    EXPECT_EQ(view->internalOverlays().size(), 2u);

    controller->setMapKey(mapKey("floor-2"));
    // A map change removes the circles altogether, unlike a beacon missing from an update on the
    // same map, which keeps a tiny one.
    EXPECT_EQ(controller->beaconOverlays().size(), 0u) << "the kept update has no reading of floor-2";
    EXPECT_TRUE(view->internalOverlays().empty());
    controller->setShowsBeaconSignals(false);
}

TEST_F(OVOverlayControllerTest, AnUpdateWithEntriesOfTheWrongKindDrawsNothing) {
    controller->setShowsBeaconSignals(true);
    std::map<std::string, std::any> userInfo;
    userInfo["beacons"] = std::string("not readings");
    userInfo["clientLocationData"] = 42;
    // The application key is the right one, so the update can't be turned away as another
    // application's; the wrong types alone must stop it. The valid post afterwards shows that the
    // controller still works.
    userInfo["appkey"] = directionstests::appKey();
    foundation::NotificationCenter::defaultCenter()->post(kOVBeaconLocationProviderDidUpdateBeacons, nullptr,
                                                          std::move(userInfo));
    EXPECT_TRUE(controller->beaconOverlays().empty());
    postBeacons({reading(1, 1, -70)});
    EXPECT_EQ(controller->beaconOverlays().size(), 1u);
}
