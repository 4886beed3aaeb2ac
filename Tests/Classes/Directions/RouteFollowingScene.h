#pragma once

#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Directions/OVDirectionsResponse.h"
#include "Classes/Directions/OVRouteController.h"
#include "Classes/Location/OVLocationController.h"
#include "Samples/WalkSimulator/WalkSimulator.h"
#include "Tests/Classes/Directions/DirectionsTestSupport.h"
#include "Tests/Classes/Directions/SampleServiceFixture.h"

#include <memory>
#include <vector>

namespace directionstests {

// A route controller following the user's location controller along routes
// of the sample editor service, the user's places given in metres of the
// sample floor.
class RouteFollowingScene : public SampleServiceFixture {
protected:
    static constexpr double kUnitsPerMeter = samples::SampleEditorService::UnitsPerMeter;
    static graphics::Point mapPoint(LKPoint metres) { return {metres.x * kUnitsPerMeter, metres.y * kUnitsPerMeter}; }

    RouteFollowingScene() {
        locationController->setAppKey(appKey());
        routeController->setLocationController(locationController);
    }
    ~RouteFollowingScene() override { routeController->setRoute(nullptr); }

    // A route from the user's place to `to`, as the sample service answers.
    OVRoutePtr requestRoute(LKPoint from, LKPoint to) {
        auto request = std::make_shared<OVDirectionsRequest>();
        request->setApp(appKey());
        request->setSource(OVDirectionsSource::sourceWithCurrentLocation());
        request->setDestination(OVDirectionsDestination::destinationWithMapKey(mapKey(), mapPoint(to)));
        OVRoutePtr route;
        bool answered = false;
        request->buildRequest(
            location(from),
            [&](const foundation::JSON& reply) {
                const auto response = OVDirectionsResponse::directionsResponseWithJSON(reply, request);
                if (response->routes() && !response->routes()->empty()) route = response->routes()->front();
                answered = true;
            },
            [&](const foundation::ErrorPtr&) { answered = true; });
        waitFor([&] { return answered; });
        return route;
    }
    // The user stands at `from` and follows the service's route to `to`.
    void follow(LKPoint from, LKPoint to) {
        deliver(from);
        const auto route = requestRoute(from, to);
        ASSERT_NE(route, nullptr);
        routeController->setRoute(route);
    }

    OVLocationPtr location(LKPoint metres) const {
        auto value = std::make_shared<OVLocation>();
        value->setMapKey(mapKey());
        value->setPoint(mapPoint(metres));
        return value;
    }
    // The user's new place, as the location manager reports it (and keeps
    // it as the application's last location).
    void deliver(LKPoint metres) {
        here = metres;
        const auto value = location(metres);
        OVLocationManager::cachedLastLocations()[appKey()] = value;
        locationController->locationManager(*locationController->locationManager(), value);
        waitForRerouteLocation();
    }
    // A reroute fetches the user's location on a background queue, which
    // answers from real work (the application's data, its last location):
    // the clock waits for it as the user's phone would not notice.
    void waitForRerouteLocation() {
        waitFor([&] {
            const auto& operation = routeController->reroutingOperation();
            return !operation || !operation->locationOperation() || operation->requestOperation();
        });
    }
    // Walks the waypoints at walking pace on the clock, one position every
    // half second; `onStep` runs after each.
    void walk(const std::vector<samples::Waypoint>& waypoints, const std::function<void()>& onStep = {}) {
        const samples::SimulatedWalk simulated = samples::WalkSimulator(floor).simulate(waypoints);
        double last = simulated.path.front().timestamp;
        deliver(simulated.path.front().point);
        for (const LKPathPoint& point : simulated.path) {
            if (point.timestamp - last < 0.5) continue;
            advance(point.timestamp - last);
            last = point.timestamp;
            deliver(point.point);
            if (onStep) onStep();
        }
        advance(simulated.path.back().timestamp - last);
        deliver(simulated.path.back().point);
    }

    OVDAnalyticsManager::Scope analyticsScope{OVDAnalyticsManager::create()};
    OVLocationControllerPtr locationController = OVLocationController::create();
    OVRouteControllerPtr routeController = OVRouteController::create();
    LKPoint here{};
};

} // namespace directionstests
