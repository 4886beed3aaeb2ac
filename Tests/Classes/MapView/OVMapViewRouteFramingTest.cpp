// A route framed on the map view, at a desktop window's size, a small
// window's and a phone's: the step shown, the user's dot while the user is
// on it and the route's end lie in the part of the map that the step cards,
// a sheet, the advisory notice and the floating controls leave clear; a
// short step on a small window still comes close enough to read.

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Directions/OVDirectionsSource.h"
#include "Classes/Directions/OVRouteController.h"
#include "Classes/Location/OVLocationController.h"
#include "Classes/MapSurface/OVMapContentView.h"
#include "Classes/MapView/OVMapButton.h"
#include "Classes/MapView/OVMapControlsView.h"
#include "Classes/MapView/OVMapLabel.h"
#include "Platform/UI/Views/ImageView.h"
#include "Tests/Classes/Directions/DirectionsTestSupport.h"
#include "Tests/Classes/MapView/MapViewFixture.h"
#include "controls/Controls/OVDVerticalSegmentedControl/OVDVerticalSegmentedControl.h"
#include "controls/Views/OVAdvisoryNotice.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using directionstests::routeOf;
using directionstests::sentRequest;
using directionstests::step;

struct WindowSize {
    const char* name;
    double width;
    double height;
    double sheet; // points a sheet takes at the bottom
    // Whether the room holds the kitchen route's long first step whole at a legible zoom.
    bool longStepWhole = true;
    // The map's size, where it takes only a part of the window; 0: the window's.
    double mapWidth = 0;
    double mapHeight = 0;
};

// A map of a host's own size in a larger window.
constexpr WindowSize kMapInPartOfAWindow{"mapInPartOfAWindow", 1024, 720, 60, false, 460, 400};

std::ostream& operator<<(std::ostream& stream, const WindowSize& size) { return stream << size.name; }

class RouteFramingTest : public mapviewtests::MapViewFixture, public testing::WithParamInterface<WindowSize> {
protected:
    void SetUp() override {
        MapViewFixture::SetUp();
        const WindowSize& size = GetParam();
        window->setFrame({0, 0, size.width, size.height});
        mapView->setFrame(size.mapWidth > 0 ? graphics::Rect{40, 40, size.mapWidth, size.mapHeight} : window->bounds());
        // The user stands in the corridor by the west door, as the editor
        // service's simulated position says.
        service.server().on("GET", "/api/devices/simulated_location", [this](const samples::RecordedRequest&) {
            std::lock_guard lock(userMutex);
            if (!user) {
                ++unlocatedAnswers;
                return samples::Reply{.status = 404, .body = "{}"};
            }
            return samples::Reply{.body =
                                      foundation::JSON{{"x", user->x}, {"y", user->y}, {"map_id", "floor-1"}}.dump()};
        });
        auto config = std::make_shared<OVConfig>();
        config->setLocationProviderKind(OVLocationProviderKindSimulated);
        Orvane::configure(config);
        OVEditorRequestManager::setManager(OVEditorRequestManager::create(service.baseURL()));
        show("floor-1");
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(
            [&] {
                pump(0.5);
                return mapView->locationController()->location() != nullptr;
            },
            EventDeadline))
            << "the user was never located";
        controls()->setBottomContentInset(GetParam().sheet);
        settle();
    }

    const OVMapControlsViewPtr& controls() const { return mapView->controlsView(); }
    void pump(double seconds) {
        advance(seconds);
        foundation::RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
    }
    // The user steps to `point`: once the location controller has it, the
    // map follows.
    void walkTo(graphics::Point point) {
        {
            std::lock_guard lock(userMutex);
            user = point;
        }
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(
            [&] {
                pump(0.25);
                const auto location = mapView->locationController()->location();
                return location && location->point() == point;
            },
            EventDeadline))
            << "the user's position never came to " << point.description();
        settle();
    }
    // The service has no position for the user: the last one grows stale.
    // The kit asks one poll at a time, so once the service has said so, no
    // answer with the position is still on its way.
    void loseTheUser() {
        int answers = 0;
        {
            std::lock_guard lock(userMutex);
            user.reset();
            answers = unlocatedAnswers;
        }
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(
            [&] {
                pump(0.5);
                std::lock_guard lock(userMutex);
                return unlocatedAnswers > answers && mapView->locationController()->location()->isExpired();
            },
            EventDeadline))
            << "the user's position never grew stale";
        settle();
    }

    // A request from `from` to `to`; from the user's position when
    // `followsTheUser`, which the route then follows: the step shown goes
    // with the user's, and the user's dot steers the framing.
    static OVDirectionsRequestPtr request(graphics::Point from, graphics::Point to, bool followsTheUser) {
        auto request = sentRequest(from, to);
        if (followsTheUser) request->setSource(OVDirectionsSource::sourceWithCurrentLocation());
        return request;
    }

    // From the west door a few metres up the corridor, east along it, and
    // up into Office A: a short step, a longer one and a turn at the end.
    static OVRoutePtr toOfficeA() {
        return routeOf({step("floor-1", "60,112,60,100", 1.2, "Head straight"),
                        step("floor-1", "60,100,150,100", 9, "Turn right"),
                        step("floor-1", "150,100,150,60,155,45", 6, "Arrive at Your Destination")},
                       request({60, 112}, {155, 45}, false));
    }

    // From the corridor by the west door east along it nearly to its end,
    // then up into the kitchen: a long step that turns the map a quarter,
    // so that the whole floor's fit would show it too long for the room,
    // and a short one at the end.
    static OVRoutePtr toTheKitchen(bool followsTheUser = false) {
        return routeOf({step("floor-1", "60,100,350,100", 29, "Head straight"),
                        step("floor-1", "350,100,350,40", 6, "Arrive at Your Destination")},
                       request({60, 112}, {350, 40}, followsTheUser));
    }

    // From Office A's door into the office.
    static OVRoutePtr fromOfficeADoor(bool followsTheUser) {
        return routeOf({step("floor-1", "150,100,150,60", 4, "Head straight"),
                        step("floor-1", "150,60,155,45", 1.6, "Arrive at Your Destination")},
                       request({150, 100}, {155, 45}, followsTheUser));
    }

    // A map point in the window.
    graphics::Point onScreen(graphics::Point point) const {
        return mapView->annotationManager()->convertPointToView(point, window.get());
    }
    // The part of the map, in the window, that the step cards and the sheet
    // leave: the content view's frame.
    graphics::Rect mapArea() const {
        const auto& content = controls()->contentView();
        return content->convertRectToView(content->bounds(), window.get());
    }
    // The frames, in the window, of what floats over the map and shows.
    std::vector<std::pair<std::string, graphics::Rect>> shownControls() const {
        const std::vector<std::pair<std::string, ui::ViewPtr>> named{
            {"watermark", controls()->watermark()},
            {"map-levels strip", controls()->mapSegmentedControls()},
            {"map label", controls()->mapLabel()},
            {"accessible-routes button", controls()->accessibleButton()},
            {"advisory notice", controls()->advisoryNotice()}};
        std::vector<std::pair<std::string, graphics::Rect>> shown;
        for (const auto& [name, view] : named)
            if (view && !view->isHidden() && view->alpha() >= 0.01)
                shown.emplace_back(name, view->convertRectToView(view->bounds(), window.get()));
        return shown;
    }
    // What a step keeps in view: its path, the user's dot while the user is
    // on it (on a route from the user's position, while the dot is fresh),
    // and the route's end on the last step.
    std::vector<std::pair<std::string, graphics::Point>> keptInView(long index) const {
        const auto& route = mapView->route();
        const auto& steps = *route->steps();
        std::vector<std::pair<std::string, graphics::Point>> kept;
        for (const graphics::Point& point : pointsArray(steps[std::size_t(index)]->path()))
            kept.emplace_back("a point of the step's path", point);
        const auto& routeController = mapView->routeController();
        const auto& locations = mapView->locationController();
        if (routeController->source() == locations && !locations->location()->isExpired() &&
            routeController->userStepIndex() == index)
            kept.emplace_back("the user's dot", dot());
        if (index + 1 == long(steps.size()))
            kept.emplace_back("the route's end", pointsArray(steps.back()->path()).back());
        return kept;
    }
    // The user's dot while the user is on step `index`, else the step's
    // start, and where the step leads.
    std::vector<std::pair<std::string, graphics::Point>> keptFirst(long index) const {
        auto kept = keptInView(index);
        const auto dot =
            std::find_if(kept.begin(), kept.end(), [](const auto& k) { return k.first == "the user's dot"; });
        const auto path = pointsArray((*mapView->route()->steps())[std::size_t(index)]->path());
        return {dot != kept.end() ? *dot : std::pair<std::string, graphics::Point>{"the step's start", path.front()},
                {"the step's end", path.back()}};
    }
    // Where the user's dot is drawn.
    graphics::Point dot() const {
        return mapView->routeController()->displayPointForLocation(mapView->locationController()->location());
    }
    // The least zoom a step or the overview is drawn at: zoom level 20.5,
    // or the whole floor's fit in the map (at rest: all of the map view),
    // with room for the markers at its edges, where that is smaller.
    double legibleZoom() const {
        const auto& scroll = mapView->contentView()->scrollView();
        const graphics::Size floor = scroll->contentView()->bounds().size;
        const graphics::Size view = scroll->markerRoom().inset(mapView->bounds()).size;
        return std::min({mapView->map()->zoomScaleWithLevel(OVMapContentView::kRouteStepMinimumZoomLevel),
                         view.width / floor.width, view.height / floor.height});
    }
    // The middle of the room the controls leave for a step, in the window.
    graphics::Point roomMiddle() const {
        const auto& scroll = mapView->contentView()->scrollView();
        const graphics::Rect room = scroll->convertRectToView(scroll->closeUpRoom(), window.get());
        return {room.midX(), room.midY()};
    }
    // Whether the room the controls leave holds all that step `index` keeps
    // in view, made square, with `margin` points on every side (room for
    // its markers at first), at the zoom shown.
    bool holdsWhole(long index, double margin = OVMapContentView::kRouteStepMarkerRoom) const {
        double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        for (const auto& kept : keptInView(index)) {
            const graphics::Point at = onScreen(kept.second);
            minX = std::min(minX, at.x);
            maxX = std::max(maxX, at.x);
            minY = std::min(minY, at.y);
            maxY = std::max(maxY, at.y);
        }
        const auto& scroll = mapView->contentView()->scrollView();
        const graphics::Size room = scroll->closeUpRoom().size;
        return std::max(maxX - minX, maxY - minY) + 2 * margin <= std::min(room.width, room.height) + 1e-6;
    }
    // Step `index` is drawn no smaller than the legible zoom. Where the room
    // holds it whole there, what it keeps in view is clear; where it holds
    // it whole only without its markers' room, it lies whole in the room;
    // else the user's dot (or the step's start) is clear, and the step
    // leads on up the screen.
    void expectFramed(long index) {
        const double markers = OVMapContentView::kRouteStepMarkerRoom / 2;
        EXPECT_GE(mapView->zoomScale(), legibleZoom() - 1e-9) << "step " << index + 1;
        if (holdsWhole(index)) {
            expectClear(index, markers);
            return;
        }
        if (holdsWhole(index, 0)) {
            const auto& scroll = mapView->contentView()->scrollView();
            const graphics::Rect room = scroll->convertRectToView(scroll->closeUpRoom(), window.get()).insetBy(-1, -1);
            for (const auto& [what, point] : keptInView(index))
                EXPECT_TRUE(room.containsPoint(onScreen(point)))
                    << "step " << index + 1 << ": " << what << " at " << onScreen(point).description()
                    << " leaves the room " << room.description() << ", which holds the step whole";
            return;
        }
        const auto first = keptFirst(index);
        expectClear(index, {first.front()}, markers);
        EXPECT_LT(onScreen(first.back().second).y, onScreen(first.front().second).y)
            << "step " << index + 1 << " leads up the screen";
    }
    // Every point `index` keeps in view lies, with `room` points around it,
    // in the map's area and out from under the controls.
    void expectClear(long index, double room) { expectClear(index, keptInView(index), room); }
    void expectClear(long index, const std::vector<std::pair<std::string, graphics::Point>>& kept, double room) {
        const graphics::Rect area = mapArea();
        const auto shown = shownControls();
        for (const auto& [what, point] : kept) {
            const graphics::Point at = onScreen(point);
            const graphics::Rect around{at.x - room, at.y - room, 2 * room, 2 * room};
            EXPECT_TRUE(area.containsRect(around))
                << "step " << index + 1 << ": " << what << " at " << around.description() << " leaves the map's area "
                << area.description();
            for (const auto& [name, frame] : shown)
                EXPECT_FALSE(around.intersects(frame)) << "step " << index + 1 << ": " << what << " at "
                                                       << around.description() << " lies under the " << name;
        }
    }

    std::mutex userMutex;
    std::optional<graphics::Point> user = graphics::Point{60, 112};
    int unlocatedAnswers = 0; // answers without a position
};

// Each step, and each step again under the advisory notice: legible, and
// what the step keeps in view clear, with room for its markers, as far as
// the room holds it.
TEST_P(RouteFramingTest, EveryStepShowsItsPathTheDotAndTheEndClearOfWhatCoversTheMap) {
    mapView->setRoute(toOfficeA(), true);
    settle();
    ASSERT_TRUE(controls()->upperDirectionControlsVisible()) << "the step cards show";
    for (long index = 0; index < 3; ++index) {
        mapView->setRouteStepIndex(index, true);
        settle();
        expectFramed(index);
    }
    controls()->showAdvisoryNotice("Reorient yourself to the directions line");
    settle();
    for (long index = 0; index < 3; ++index) {
        mapView->setRouteStepIndex(index, true);
        settle();
        expectFramed(index);
    }
}

// The watermark at the top and the map label at the bottom, both centred,
// narrow the room a step is framed in from the top and the bottom: a band
// beside either would leave the step less than half the map's width, off
// to one side.
TEST_P(RouteFramingTest, CentredControlsNarrowTheRoomFromTheTopAndBottom) {
    mapView->setRoute(toOfficeA(), true);
    settle();
    const auto& scroll = mapView->contentView()->scrollView();
    const graphics::Rect room = scroll->convertRectToView(scroll->closeUpRoom(), window.get());
    const graphics::Rect area = mapArea();
    EXPECT_GT(room.size.width, area.size.width / 2) << room.description() << " in " << area.description();
    for (const auto& [name, frame] : shownControls()) {
        if (name != "watermark" && name != "map label") continue;
        EXPECT_FALSE(room.intersects(frame)) << "the " << name << " " << frame.description();
    }
}

// A step a few metres long comes at least to zoom level 20.5 (about 10
// points a metre) where the room allows, whatever the window's size.
TEST_P(RouteFramingTest, AShortStepComesCloseEnoughToRead) {
    mapView->setRoute(toOfficeA(), true);
    settle();
    const auto& map = mapView->map();
    EXPECT_GE(mapView->zoomScale(), map->zoomScaleWithLevel(OVMapContentView::kRouteStepMinimumZoomLevel) - 1e-9);
    const graphics::Point start = onScreen({60, 112});
    const graphics::Point end = onScreen({60, 100});
    EXPECT_GE(std::hypot(end.x - start.x, end.y - start.y), 11) << "1.2 m on screen, in points";
}

// The advisory notice coming over a framed step frames it again in the
// room the notice leaves, and going frames it as it was.
TEST_P(RouteFramingTest, TheNoticeComingOrGoingFramesTheStepAgain) {
    mapView->setRoute(toOfficeA(), true);
    settle();
    mapView->setRouteStepIndex(1, true);
    settle();
    const double zoom = mapView->zoomScale();
    const graphics::Point end = onScreen({150, 100});
    controls()->showAdvisoryNotice("Reorient yourself to the directions line");
    settle();
    expectFramed(1);
    controls()->hideAdvisoryNotice();
    settle();
    EXPECT_NEAR(mapView->zoomScale(), zoom, 1e-6);
    EXPECT_NEAR(onScreen({150, 100}).x, end.x, 0.5);
    EXPECT_NEAR(onScreen({150, 100}).y, end.y, 0.5);
}

// The advisory notice arriving over a framed step: the room left for the
// step is where the controls stand once the notice has come, a band across
// the map below it (the watermark gives way to the notice rather than
// standing over the map's middle), and the step is centred across that
// band, legible and clear as far as the band holds it.
TEST_P(RouteFramingTest, UnderTheNoticeTheStepIsCentredInTheBandLeftBelowIt) {
    mapView->setRoute(toOfficeA(), true);
    settle();
    mapView->setRouteStepIndex(1, true);
    settle();
    controls()->showAdvisoryNotice("Reorient yourself to the directions line");
    settle();
    const auto& scroll = mapView->contentView()->scrollView();
    const graphics::Rect room = scroll->convertRectToView(scroll->closeUpRoom(), window.get());
    const graphics::Rect area = mapArea();
    EXPECT_GT(room.size.width, area.size.width / 2) << room.description() << " in " << area.description();
    for (const auto& [name, frame] : shownControls())
        EXPECT_FALSE(room.intersects(frame))
            << "the room " << room.description() << " reaches under the " << name << " " << frame.description();
    const graphics::Point start = onScreen({60, 100});
    const graphics::Point end = onScreen({150, 100});
    EXPECT_NEAR((start.x + end.x) / 2, roomMiddle().x, 1) << "the step across the room";
    expectFramed(1);
}

// A route that replaces the one shown (a re-route, with the step cards
// already up) frames its steps as the same route would be framed first:
// each at the same zoom and place, legible and clear.
TEST_P(RouteFramingTest, ARerouteIsFramedAsAFirstRoute) {
    std::vector<std::pair<double, graphics::Point>> first;
    mapView->setRoute(toOfficeA(), true);
    settle();
    for (long index = 0; index < 3; ++index) {
        mapView->setRouteStepIndex(index, true);
        settle();
        first.emplace_back(mapView->zoomScale(), onScreen({150, 100}));
    }
    mapView->setRoute(toTheKitchen(), true);
    settle();
    mapView->setRouteStepIndex(1, true);
    settle();
    mapView->routeController()->setRoute(toOfficeA(), true);
    settle();
    for (long index = 0; index < 3; ++index) {
        mapView->setRouteStepIndex(index, true);
        settle();
        EXPECT_NEAR(mapView->zoomScale(), first[std::size_t(index)].first, 1e-6) << "step " << index + 1;
        const graphics::Point corner = onScreen({150, 100});
        EXPECT_NEAR(corner.x, first[std::size_t(index)].second.x, 0.5) << "step " << index + 1;
        EXPECT_NEAR(corner.y, first[std::size_t(index)].second.y, 0.5) << "step " << index + 1;
        expectFramed(index);
    }
}

// The route's overview (the step cards gone) shows the floor as drawn (its
// plan, and its markers with their names) whole in the room the controls
// leave, no smaller than a step unless the floor with the markers drawn on
// the way there, whose room it keeps, would overrun that room at a step's
// zoom (in the map in part of a window, where a name drawn on the way hides
// behind the user's dot at rest), with the user's dot and the route's end in
// view.
TEST_P(RouteFramingTest, TheOverviewIsNoSmallerThanAStep) {
    mapView->setRoute(toTheKitchen(), true);
    settle();
    mapView->contentView()->scrollToOverview();
    mapView->setDirectionsControlVisible(false);
    const auto& scroll = mapView->contentView()->scrollView();
    const auto& surface = scroll->contentView();
    // Each marker drawn on the way, by its point: its box about the point,
    // in points, of one size at every zoom, as large as it was drawn.
    std::vector<std::pair<graphics::Point, graphics::Rect>> met;
    const auto markersShown = [&] {
        graphics::Rect shown = graphics::Rect::null();
        for (const auto& annotation : mapView->visibleAnnotations()) {
            const auto marker = mapView->viewForAnnotation(annotation);
            if (!marker || !std::dynamic_pointer_cast<OVPlacemark>(annotation) || marker->isHidden() ||
                marker->alpha() < 0.01)
                continue;
            const graphics::Rect frame = marker->convertRectToView(marker->bounds(), window.get());
            shown = shown.unionWith(frame);
            const graphics::Point at = onScreen(annotation->point());
            const graphics::Rect box = frame.offsetBy(-at.x, -at.y);
            const auto same = std::ranges::find_if(met, [&](const auto& m) { return m.first == annotation->point(); });
            if (same == met.end()) met.emplace_back(annotation->point(), box);
            else same->second = same->second.unionWith(box);
        }
        return shown;
    };
    for (double waited = 0; waited < 3; waited += 1.0 / 60) {
        pump(1.0 / 60);
        markersShown();
    }
    const graphics::Rect room = scroll->convertRectToView(scroll->closeUpRoom(), window.get());
    const graphics::Rect drawn = markersShown().unionWith(surface->convertRectToView(surface->bounds(), window.get()));
    EXPECT_TRUE(room.insetBy(-0.5, -0.5).containsRect(drawn))
        << "the floor as drawn " << drawn.description() << " reaches out of the room " << room.description();
    const auto spanAt = [&](double zoom) {
        const graphics::Size floor = surface->bounds().size;
        graphics::Rect span{0, 0, floor.width * zoom, floor.height * zoom};
        for (const auto& [point, box] : met) span = span.unionWith(box.offsetBy(point.x * zoom, point.y * zoom));
        return span.size;
    };
    const graphics::Size atAStepsZoom = spanAt(legibleZoom());
    if (atAStepsZoom.width <= room.width() + 0.5 && atAStepsZoom.height <= room.height() + 0.5) {
        EXPECT_GE(mapView->zoomScale(), legibleZoom() - 1e-9)
            << "the floor with the markers met spans " << atAStepsZoom.description()
            << " at a step's zoom, within the room " << room.description();
    }
    EXPECT_NEAR(mapView->rotationAngle(), 0, 1e-9);
    const graphics::Rect area = mapArea();
    for (const graphics::Point point : {dot(), graphics::Point{350, 40}})
        EXPECT_TRUE(area.containsPoint(onScreen(point)))
            << onScreen(point).description() << " in " << area.description();
}

// Another floor chosen during a route, which none of its steps crosses, is
// drawn no smaller than a step would be there, without the advisory notice
// and under it, however little room the step cards and the sheet leave
// for the whole floor; back on the step's floor the step is framed as
// before.
TEST_P(RouteFramingTest, AnotherFloorShownDuringARouteIsAsLegibleAsItsSteps) {
    mapView->setRoute(toOfficeA(), true);
    settle();
    for (const bool notice : {false, true}) {
        SCOPED_TRACE(notice ? "under the advisory notice" : "without the notice");
        if (notice) controls()->showAdvisoryNotice("Reorient yourself to the directions line");
        settle();
        const double stepZoom = mapView->zoomScale();
        show("floor-2");
        waitForPlan(*mapView);
        settle();
        ASSERT_EQ(mapView->mapKey()->identifier(), "floor-2");
        EXPECT_GE(mapView->zoomScale(), legibleZoom() - 1e-9) << "the floor with the route's least zoom";
        show("floor-1");
        waitForPlan(*mapView);
        settle();
        EXPECT_NEAR(mapView->zoomScale(), stepZoom, 1e-6) << "the step framed again";
        expectFramed(0);
    }
}

// The overview on a floor the route does not cross shows that floor
// whole, unturned, in the room the controls and the sheet leave: there is
// no part of the route to keep legible there. So it does asked on that
// floor, and for that floor chosen while the overview shows.
TEST_P(RouteFramingTest, TheOverviewOfAFloorTheRouteDoesNotCrossShowsItWhole) {
    for (const bool floorFirst : {true, false}) {
        SCOPED_TRACE(floorFirst ? "the overview asked on the floor" : "the floor chosen in the overview");
        if (mapView->mapKey()->identifier() != "floor-1") show("floor-1");
        mapView->setRoute(toOfficeA(), true);
        mapView->setDirectionsControlVisible(true);
        settle();
        if (floorFirst) {
            show("floor-2");
            waitForPlan(*mapView);
            settle();
        }
        mapView->scrollToOverview();
        mapView->setDirectionsControlVisible(false);
        settle();
        if (!floorFirst) {
            show("floor-2");
            waitForPlan(*mapView);
            settle();
        }
        ASSERT_EQ(mapView->mapKey()->identifier(), "floor-2");
        const auto& scroll = mapView->contentView()->scrollView();
        const graphics::Rect room = scroll->convertRectToView(scroll->framingRoom(), window.get());
        const auto& surface = scroll->contentView();
        const graphics::Rect plan = surface->convertRectToView(surface->bounds(), window.get());
        EXPECT_TRUE(room.insetBy(-0.5, -0.5).containsRect(plan))
            << "the floor " << plan.description() << " reaches out of the room " << room.description();
        EXPECT_NEAR(mapView->rotationAngle(), 0, 1e-9);
    }
}

// A dot that is not where the route starts does not steer the first
// step's framing: not a fresh one while the route starts at a place the
// user chose, nor a stale one on a route from the user's position. The
// step is framed as it would be alone, centred in the room.
TEST_P(RouteFramingTest, ADotAwayFromTheRoutesStartDoesNotSteerTheFraming) {
    const struct {
        const char* dot;
        bool fromTheUsersPosition;
    } cases[] = {{"a fresh dot, another start chosen", false}, {"a stale dot", true}};
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.dot);
        if (sample.fromTheUsersPosition) loseTheUser();
        mapView->setRoute(fromOfficeADoor(sample.fromTheUsersPosition), true);
        settle();
        ASSERT_EQ(mapView->routeController()->userStepIndex(), 0);
        const graphics::Point start = onScreen({150, 100});
        const graphics::Point end = onScreen({150, 60});
        EXPECT_NEAR((start.x + end.x) / 2, roomMiddle().x, 1) << "the step across the room";
        EXPECT_NEAR((start.y + end.y) / 2, roomMiddle().y, 1) << "the step up the room";
        EXPECT_GE(mapView->zoomScale(), legibleZoom() - 1e-9);
        mapView->setRoute(nullptr, true);
        settle();
    }
}

// Windows and whether their room holds the kitchen route's first step
// whole at a legible zoom. An upright phone has no row: its floor's fit is
// below zoom level 20.5 and the quarter-turned step runs along its long
// side, so the step is whole at the floor's fit and neither the lowering
// nor the least zoom shows there; a phone on its side shows the least zoom.
class LongStepFramingTest : public RouteFramingTest {};

// A long step with the map turned a quarter is never drawn smaller than
// the legible zoom, and the user's dot at its start and its end stay
// clear of the controls. Where the room holds it whole at that zoom it is
// whole (on the desktop window below the zoom that fits the whole floor,
// which would show it too long for the room); where it does not (the small
// window), the dot stays in the room and the step runs off ahead of it.
// The short step after it comes back to the whole floor's fit.
TEST_P(LongStepFramingTest, ALongTurnedStepIsLegibleWithTheDotAndWhereItLeadsInView) {
    mapView->setRoute(toTheKitchen(true), true);
    settle();
    ASSERT_TRUE(controls()->upperDirectionControlsVisible()) << "the step cards show";
    EXPECT_EQ(holdsWhole(0), GetParam().longStepWhole);
    expectFramed(0);
    if (!GetParam().longStepWhole) {
        EXPECT_GT(onScreen(keptFirst(0).front().second).y, roomMiddle().y) << "the dot stands in the room's lower half";
        EXPECT_NEAR(mapView->zoomScale(), legibleZoom(), 1e-9) << "a step too long for the room, at the least zoom";
    }
    // As a hand scroll of the step cards does: the step shown stays put.
    mapView->routeController()->resetAutoadvanceTimer();
    mapView->setRouteStepIndex(1, true);
    settle();
    expectFramed(1);
    const auto& scroll = mapView->contentView()->scrollView();
    const graphics::Rect room = scroll->fitInsets().inset(scroll->bounds());
    const graphics::Size floor = scroll->contentView()->bounds().size;
    EXPECT_GE(scroll->zoomScale(), std::min(room.size.width / floor.width, room.size.height / floor.height) - 1e-9)
        << "the short step, within the whole floor's fit";
}

// The user walking the long step, without the advisory notice and under
// it: the dot never leaves the room the controls leave, with room for its
// marker, and the step leads on up the screen ahead of it. A step the
// room holds whole stands still meanwhile; a longer one moves on with the
// dot.
TEST_P(LongStepFramingTest, TheDotStaysInTheRoomAsTheUserWalksTheStep) {
    for (const bool notice : {false, true}) {
        SCOPED_TRACE(notice ? "under the advisory notice" : "without the notice");
        walkTo({60, 100});
        mapView->setRoute(toTheKitchen(true), true);
        settle();
        if (notice) controls()->showAdvisoryNotice("Reorient yourself to the directions line");
        settle();
        const bool whole = holdsWhole(0);
        const double zoom = mapView->zoomScale();
        const graphics::Point end = onScreen({350, 100});
        for (double x = 60; x <= 300; x += 20) {
            walkTo({x, 100});
            ASSERT_EQ(mapView->routeController()->userStepIndex(), 0) << "the user at " << x << " is on the long step";
            SCOPED_TRACE(testing::Message() << "the user at " << x);
            expectClear(0, {{"the user's dot", dot()}}, OVMapContentView::kRouteStepMarkerRoom / 2);
            EXPECT_LT(onScreen({350, 100}).y, onScreen(dot()).y) << "the step leads up the screen";
            if (!whole) continue;
            EXPECT_NEAR(mapView->zoomScale(), zoom, 1e-9);
            EXPECT_NEAR(onScreen({350, 100}).y, end.y, 0.5) << "a step the room holds whole stands still";
        }
        controls()->hideAdvisoryNotice();
        mapView->setRoute(nullptr, true);
        settle();
    }
}

// The dot off the step, where the route tells of no new step or share of
// it walked: a jump back beside the step (the route holds the user's step
// back a while) and a walk away from the route behind its start. The map
// still follows it, without the advisory notice and under it, and follows
// the dot of a location controller the host gives once the map is on
// screen (not the one it replaced): the dot stays in the room the controls
// leave, with room for its marker.
TEST_P(LongStepFramingTest, TheDotStaysInTheRoomOffTheStep) {
    const struct {
        const char* name;
        bool notice;
        bool replacedLocationController;
    } cases[] = {{"without the notice", false, false},
                 {"under the advisory notice", true, false},
                 {"with a location controller given later", false, true}};
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.name);
        if (sample.replacedLocationController) {
            const auto replaced = OVLocationController::create();
            replaced->setAppKey(mapView->mapKey()->parent());
            mapView->setLocationController(replaced);
            mapView->reloadUserLocation();
        }
        walkTo({60, 100});
        mapView->setRoute(toTheKitchen(true), true);
        settle();
        if (sample.notice) controls()->showAdvisoryNotice("Reorient yourself to the directions line");
        walkTo({260, 100});
        for (const graphics::Point off : {graphics::Point{140, 230}, graphics::Point{30, 250}}) {
            walkTo(off);
            SCOPED_TRACE(testing::Message() << "the user at " << off.description());
            ASSERT_EQ(dot(), off) << "the dot off the route";
            ASSERT_EQ(mapView->routeController()->routeStepIndex(), 0);
            expectClear(0, {{"the user's dot", dot()}}, OVMapContentView::kRouteStepMarkerRoom / 2);
        }
        controls()->hideAdvisoryNotice();
        mapView->setRoute(nullptr, true);
        settle();
    }
}

// The watermark at the top gives way while the route shown runs beneath
// it (a long step running off the top of the room), keeping its room, and
// comes back once the step shown keeps the route clear of it.
TEST_P(LongStepFramingTest, TheWatermarkGivesWayToTheRouteBeneathItAndKeepsItsRoom) {
    mapView->setRoute(toTheKitchen(true), true);
    settle();
    // A fresh layout of the controls reports where they stand.
    controls()->setNeedsLayout();
    settle();
    const auto& watermark = controls()->watermark();
    const auto& scroll = mapView->contentView()->scrollView();
    const graphics::Rect frame = watermark->convertRectToView(watermark->bounds(), window.get());
    const graphics::Rect room = scroll->convertRectToView(scroll->closeUpRoom(), window.get());
    EXPECT_EQ(watermark->alpha(), GetParam().longStepWhole ? 1 : 0)
        << (GetParam().longStepWhole ? "the whole step, clear of the watermark" : "the step running beneath it");
    EXPECT_GE(room.minY(), frame.maxY() - 0.5)
        << "the room " << room.description() << " keeps clear of the watermark " << frame.description();
    // As a hand scroll of the step cards does: the step shown stays put.
    mapView->routeController()->resetAutoadvanceTimer();
    mapView->setRouteStepIndex(1, true);
    settle();
    EXPECT_EQ(watermark->alpha(), 1) << "the short step keeps the route clear of the watermark";
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, LongStepFramingTest,
                         testing::Values(WindowSize{"desktop", 1024, 720, 110},
                                         WindowSize{"small", 640, 420, 100, false},
                                         WindowSize{"phoneOnItsSide", 844, 390, 100, false}, kMapInPartOfAWindow),
                         [](const testing::TestParamInfo<WindowSize>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(WindowSizes, RouteFramingTest,
                         testing::Values(WindowSize{"desktop", 1024, 720, 110}, WindowSize{"small", 640, 420, 100},
                                         WindowSize{"phone", 390, 844, 130}, kMapInPartOfAWindow),
                         [](const testing::TestParamInfo<WindowSize>& info) { return std::string(info.param.name); });

} // namespace
