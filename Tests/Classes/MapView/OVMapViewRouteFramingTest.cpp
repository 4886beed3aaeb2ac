// A route framed on the map view, at a desktop window's size, a small
// window's and a phone's: the step shown, the user's dot while the user is
// on it and the route's end lie in the part of the map that the step cards,
// a sheet, the advisory notice and the floating controls leave clear; a
// short step on a small window still comes close enough to read.

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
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

#include <cmath>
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
};

std::ostream& operator<<(std::ostream& stream, const WindowSize& size) { return stream << size.name; }

class RouteFramingTest : public mapviewtests::MapViewFixture, public testing::WithParamInterface<WindowSize> {
protected:
    void SetUp() override {
        MapViewFixture::SetUp();
        window->setFrame({0, 0, GetParam().width, GetParam().height});
        mapView->setFrame(window->bounds());
        // The user stands in the corridor by the west door, as the editor
        // service's simulated position says.
        service.server().on("GET", "/api/devices/simulated_location", [](const samples::RecordedRequest&) {
            return samples::Reply{.body = foundation::JSON{{"x", 60}, {"y", 112}, {"map_id", "floor-1"}}.dump()};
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

    // From the user by the west door a few metres up the corridor, east
    // along it, and up into Office A: a short step, a longer one and a
    // turn at the end.
    static OVRoutePtr toOfficeA() {
        return routeOf({step("floor-1", "60,112,60,100", 1.2, "Head straight"),
                        step("floor-1", "60,100,150,100", 9, "Turn right"),
                        step("floor-1", "150,100,150,60,155,45", 6, "Arrive at Your Destination")},
                       sentRequest({60, 112}, {155, 45}));
    }

    // From the user by the west door east along the corridor nearly to
    // its end, then up into the kitchen: a long step that turns the map a
    // quarter, so that the whole floor's fit would show it too long for the
    // room, and a short one at the end.
    static OVRoutePtr toTheKitchen() {
        return routeOf({step("floor-1", "60,100,350,100", 29, "Head straight"),
                        step("floor-1", "350,100,350,40", 6, "Arrive at Your Destination")},
                       sentRequest({60, 112}, {350, 40}));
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
    // on it, and the route's end on the last step.
    std::vector<std::pair<std::string, graphics::Point>> keptInView(long index) const {
        const auto& route = mapView->route();
        const auto& steps = *route->steps();
        std::vector<std::pair<std::string, graphics::Point>> kept;
        for (const graphics::Point& point : pointsArray(steps[std::size_t(index)]->path()))
            kept.emplace_back("a point of the step's path", point);
        const auto& routeController = mapView->routeController();
        if (routeController->userStepIndex() == index)
            kept.emplace_back("the user's dot",
                              routeController->displayPointForLocation(mapView->locationController()->location()));
        if (index + 1 == long(steps.size()))
            kept.emplace_back("the route's end", pointsArray(steps.back()->path()).back());
        return kept;
    }
    // Every point `index` keeps in view lies, with `room` points around it,
    // in the map's area and out from under the controls.
    void expectClear(long index, double room) {
        const graphics::Rect area = mapArea();
        const auto shown = shownControls();
        for (const auto& [what, point] : keptInView(index)) {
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
};

// Each step, the overview after it, and each step again under the advisory
// notice: what the step keeps in view is clear, with room for its markers.
TEST_P(RouteFramingTest, EveryStepShowsItsPathTheDotAndTheEndClearOfWhatCoversTheMap) {
    mapView->setRoute(toOfficeA(), true);
    settle();
    ASSERT_TRUE(controls()->upperDirectionControlsVisible()) << "the step cards show";
    const double room = OVMapContentView::kRouteStepMarkerRoom / 2;
    for (long index = 0; index < 3; ++index) {
        mapView->setRouteStepIndex(index, true);
        settle();
        expectClear(index, room);
    }
    controls()->showAdvisoryNotice("Reorient yourself to the directions line");
    settle();
    for (long index = 0; index < 3; ++index) {
        mapView->setRouteStepIndex(index, true);
        settle();
        expectClear(index, room);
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

// Windows whose room keeps a 29 m step at zoom level 20.5 or closer.
class LongStepFramingTest : public RouteFramingTest {};

// A long step with the map turned a quarter is shown whole, with the
// user's dot at its start, below the zoom that fits the whole floor (which
// would show it too long for the room); the short step after it comes back
// to that zoom.
TEST_P(LongStepFramingTest, ALongTurnedStepIsShownWholeBelowTheWholeFloorsFit) {
    mapView->setRoute(toTheKitchen(), true);
    settle();
    ASSERT_TRUE(controls()->upperDirectionControlsVisible()) << "the step cards show";
    expectClear(0, OVMapContentView::kRouteStepMarkerRoom / 2);
    mapView->setRouteStepIndex(1, true);
    settle();
    expectClear(1, OVMapContentView::kRouteStepMarkerRoom / 2);
    const auto& scroll = mapView->contentView()->scrollView();
    const graphics::Rect room = scroll->fitInsets().inset(scroll->bounds());
    const graphics::Size floor = scroll->contentView()->bounds().size;
    EXPECT_GE(scroll->zoomScale(), std::min(room.size.width / floor.width, room.size.height / floor.height) - 1e-9)
        << "the short step, within the whole floor's fit";
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, LongStepFramingTest,
                         testing::Values(WindowSize{"desktop", 1024, 720, 110}, WindowSize{"phone", 390, 844, 130}),
                         [](const testing::TestParamInfo<WindowSize>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(WindowSizes, RouteFramingTest,
                         testing::Values(WindowSize{"desktop", 1024, 720, 110}, WindowSize{"small", 640, 420, 100},
                                         WindowSize{"phone", 390, 844, 130}),
                         [](const testing::TestParamInfo<WindowSize>& info) { return std::string(info.param.name); });

} // namespace
