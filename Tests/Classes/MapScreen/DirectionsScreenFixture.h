#pragma once

// The map screen under a navigation bar on the sample location, the user's
// position coming from the sample editor service's simulated location (the
// kit's simulated location provider), placed and walked on its floors; routes
// asked of the sample editor service.

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Directions/OVDDirectionsAssistantViewController.h"
#include "Classes/Directions/OVProgressHUD.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/Location/OVLocationController.h"
#include "Classes/Location/OVLocationManager.h"
#include "Classes/Location/OVSimulatedLocationProvider.h"
#include "Classes/Location/OVUserLocation.h"
#include "Classes/MapSurface/OVMapContentView.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/UI/Controllers/AlertController.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Layers/Layer.h"
#include "Samples/Building/SampleBuilding.h"
#include "Samples/EditorService/Gate.h"
#include "Samples/WalkSimulator/WalkSimulator.h"
#include "Tests/Classes/MapScreen/MapScreenFixture.h"
#include "controls/Views/OVDBottomSheet/OVDBottomSheetViewController.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mapscreentests {

class DirectionsScreenFixture : public MapScreenFixture {
protected:
    static constexpr double kUnitsPerMeter = samples::SampleBuilding::UnitsPerMeter;

    // The user's position comes from the service's simulated location.
    std::shared_ptr<OVConfig> configuration() const override {
        auto config = MapScreenFixture::configuration();
        config->setLocationProviderKind(OVLocationProviderKindSimulated);
        return config;
    }
    void SetUp() override {
        service.server().on("GET", "/api/devices/simulated_location", [this](const samples::RecordedRequest&) {
            foundation::MutexLock lock(userMutex);
            if (!user) return samples::Reply{.status = 404, .body = "{}"};
            return samples::Reply{.body =
                                      foundation::JSON{{"x", user->x}, {"y", user->y}, {"map_id", userFloor}}.dump()};
        });
        MapScreenFixture::SetUp();
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return simulatedProvider() != nullptr; },
                                                         std::chrono::seconds(20)));
        window->setRootViewController(nullptr);
        navigation = ui::NavigationController::create(screen);
        window->setRootViewController(navigation);
        settle();
    }
    void TearDown() override {
        if (screen) screen->mapView()->setRoute(nullptr);
        navigation.reset();
        MapScreenFixture::TearDown();
    }

    static OVEditorKeyPtr app() { return OVEditorKey::keyWithIdentifier(std::string("venue-1")); }
    static graphics::Point mapPoint(LKPoint metres) { return {metres.x * kUnitsPerMeter, metres.y * kUnitsPerMeter}; }

    std::shared_ptr<OVSimulatedLocationProvider> simulatedProvider() const {
        const auto& manager = mapView->locationController()->locationManager();
        for (const auto& provider : manager ? manager->activeLocationProviders() : std::vector<OVLocationProviderPtr>{})
            if (auto simulated = std::dynamic_pointer_cast<OVSimulatedLocationProvider>(provider)) return simulated;
        return nullptr;
    }
    // The user at `metres` on `floor`: the service's simulated location
    // says so, and the screen's location manager has heard it.
    void deliver(LKPoint metres, const std::string& floor = "floor-1") {
        const graphics::Point point = mapPoint(metres);
        {
            foundation::MutexLock lock(userMutex);
            user = point;
            userFloor = floor;
        }
        const auto provider = simulatedProvider();
        ASSERT_TRUE(provider);
        const auto heard = [&] {
            const auto location = mapView->locationController()->location();
            return location && location->mapKey() && location->mapKey()->identifier() == floor &&
                   std::abs(location->point().x - point.x) < 0.01 && std::abs(location->point().y - point.y) < 0.01;
        };
        ASSERT_TRUE(
            foundation::RunLoop::main().runUntil([&] { return !provider->operation(); }, std::chrono::seconds(20)));
        provider->updateLocation();
        // The window lays out meanwhile, as its frames would.
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(
            [&] {
                window->layoutIfNeeded();
                return heard();
            },
            std::chrono::seconds(20)));
        waitForRerouteLocation();
    }
    // A new route fetches the user's position on a background queue: the
    // clock waits for it, as a phone's user would not notice.
    void waitForRerouteLocation() {
        ASSERT_TRUE(foundation::RunLoop::main().runUntil(
            [&] {
                const auto& operation = mapView->routeController()->reroutingOperation();
                return !operation || !operation->locationOperation() || operation->requestOperation();
            },
            std::chrono::seconds(20)));
    }

    std::string navigationTitle() const { return screen->navigationItem()->title().value_or("(none)"); }
    // Runs the main queue until the screen's directions calculation has
    // answered (the title no longer says it is loading).
    void waitForDirections() {
        ASSERT_TRUE(
            foundation::RunLoop::main().runUntil([&] { return navigationTitle() != "Loading..."; }, EventDeadline))
            << "no answer to the directions request";
        // A route that starts on another floor brings that floor's plan in.
        waitForPlan(*mapView);
        settle();
    }
    // Once a floor switch has begun, until that floor's plan is on screen.
    void waitForFloor() { waitForPlan(*mapView); }

    // Walks the waypoints of the main building at walking pace on the
    // clock, one position every half second; `onStep` runs after each.
    void walk(const std::vector<samples::Waypoint>& waypoints, const std::function<void()>& onStep) {
        const samples::SampleBuilding& building = samples::SampleBuilding::standard();
        const std::vector<std::string> floors = building.mapsOf("main");
        const samples::SimulatedWalk simulated = samples::WalkSimulator(building.floorsOf("main")).simulate(waypoints);
        double last = simulated.path.front().timestamp;
        const auto step = [&](const LKPathPoint& point) {
            advance(point.timestamp - last);
            last = point.timestamp;
            deliver(point.point, floors.at(static_cast<std::size_t>(point.map)));
            foundation::RunLoop::main().runPendingTasks();
            waitForFloor();
            window->layoutIfNeeded();
            onStep();
        };
        for (const LKPathPoint& point : simulated.path)
            if (point.timestamp - last >= 0.5 || &point == &simulated.path.front()) step(point);
        step(simulated.path.back());
    }

    // The window's picture with the user's dot of `map` at rest: its pulse,
    // whose phase depends on when the dot appeared, is taken off first.
    graphics::ImagePtr restingPicture(const OVMapViewPtr& map) {
        if (const auto dot = map->viewForAnnotation(map->userLocation())) stopPulse(*dot->layer());
        return picture();
    }
    static void stopPulse(ui::Layer& layer) {
        layer.removeAnimationForKey("pulse");
        for (const auto& sublayer : layer.sublayers()) stopPulse(*sublayer);
    }

    // Expects `mapPoint` to show in the middle of the part of the map's
    // visible area (between the step cards and the sheet) that the map's
    // controls leave clear, where directions frame what they show: a step
    // (`closeUp`) in that part less the room kept for markers at the plan's
    // edges, since it keeps a margin of its own.
    void expectInTheMiddle(graphics::Point mapPoint, const std::string& what, bool closeUp) const {
        const auto& scroll = mapView->contentView()->scrollView();
        ASSERT_TRUE(scroll) << "no floor plan on screen for " << what;
        const graphics::Point shown = scroll->contentView()->convertPointToView(mapPoint, nullptr);
        const graphics::Rect room = closeUp ? scroll->closeUpRoom() : scroll->framingRoom();
        const graphics::Rect area = scroll->convertRectToView(room, nullptr);
        EXPECT_NEAR(shown.x, area.midX(), 0.5) << what << " across " << area.description();
        EXPECT_NEAR(shown.y, area.midY(), 0.5) << what << " down " << area.description();
    }
    // The centre of a view in window points.
    static graphics::Point centreOf(const ui::View& view) {
        const graphics::Rect bounds = view.bounds();
        return view.convertPointToView({bounds.midX(), bounds.midY()}, nullptr);
    }
    std::shared_ptr<OVDDirectionsAssistantViewController> assistant() const {
        const auto sheet = screen->bottomSheetViewController();
        return std::dynamic_pointer_cast<OVDDirectionsAssistantViewController>(
            sheet && sheet->parentViewController() ? sheet->subViewController() : nullptr);
    }
    // "<title>: <message>" of the alert on screen, if any.
    std::optional<std::string> alertShown() const {
        for (ui::ViewControllerPtr shown = navigation; shown; shown = shown->presentedViewController())
            if (const auto alert = std::dynamic_pointer_cast<ui::AlertController>(shown))
                return alert->title() + ": " + alert->message().value_or("");
        return std::nullopt;
    }
    // The directions requests the sample service was asked, and the last one's query.
    std::size_t directionsRequestCount() {
        std::size_t count = 0;
        for (const auto& request : service.server().requests())
            count += request.path == "/api/locations/venue-1/directions";
        return count;
    }
    // Asks a route between two placemarks (no position waited for), which
    // the service answers 404 once `answer` opens; whether the service was
    // asked.
    bool askRouteAnsweredWhen(const std::shared_ptr<samples::Gate>& answer, const OVPlacemarkPtr& from,
                              const OVPlacemarkPtr& to) {
        service.server().reply("GET", "/api/locations/venue-1/directions",
                               {.status = 404, .body = "{}", .holdUntil = answer});
        const std::size_t asked = directionsRequestCount();
        screen->startDirectionsToPlacemark(from, to);
        return foundation::RunLoop::main().runUntil([&] { return directionsRequestCount() > asked; }, EventDeadline);
    }
    std::string lastDirectionsQuery() {
        std::string query;
        for (const auto& request : service.server().requests())
            if (request.path == "/api/locations/venue-1/directions") query = request.query;
        return query;
    }

    OVProgressHUD::Scope hud;
    std::shared_ptr<ui::NavigationController> navigation;
    // The simulated location the service answers, read on its threads.
    foundation::Mutex userMutex;
    std::optional<graphics::Point> user GUARDED_BY(userMutex);
    std::string userFloor GUARDED_BY(userMutex);
};

} // namespace mapscreentests
