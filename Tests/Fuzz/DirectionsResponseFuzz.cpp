// libFuzzer target for the directions reply: the editor service's answer
// read as OVDirectionsResponse, and everything route following derives from
// it: step headings, bounds and units per metre, the paths per map, and the
// progress of a source, a destination and a location on each route.
// Checks the promises OVRoute and OVRouteStep make.
//
// Alone, from a fuzz build (see ./run):
//   build/fuzz/Tests/Fuzz/DirectionsResponseFuzz -max_total_time=60 -timeout=10 build/fuzz/corpus/DirectionsResponse
//       Tests/Fuzz/corpus/DirectionsResponse

#include "Classes/Directions/OVDirectionsResponse.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Observable.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using fuzzing::check;

namespace {

class Spot : public foundation::Object, public OVMovingAnnotation {
public:
    Spot(OVEditorKeyPtr map, graphics::Point point) : map_(std::move(map)), point_(point) {}
    OVEditorKeyPtr mapKey() const override { return map_; }
    graphics::Point point() const override { return point_; }

private:
    OVEditorKeyPtr map_;
    graphics::Point point_;
};

OVDirectionsRequestPtr request() {
    static const auto map = OVEditorKey::keyForMap("m1", "app-1");
    auto r = std::make_shared<OVDirectionsRequest>();
    r->setApp(OVEditorKey::keyWithIdentifier(std::string("app-1")));
    r->setSource(OVDirectionsSource::sourceWithMapKey(map, {10, 10}));
    r->setDestination(OVDirectionsDestination::destinationWithMapKey(map, {500, 40}));
    r->setSentSource(map, {10, 10});
    r->setSentDestination(map, {500, 40});
    return r;
}

void checkStep(const OVRouteStep& step) {
    const double heading = step.heading();
    check(heading <= 1.5708 && heading >= -4.7124, "a heading is a turn from map-up, within -3pi/2 and pi/2");
    const double unitsPerMeter = step.estimatedUnitsPerMeter();
    check(!std::isnan(unitsPerMeter) && unitsPerMeter >= 0, "units per metre are a scale, never not a number");
    step.pathBoundsSafe();
    step.description();
}

void checkRoute(const OVRoute& route) {
    for (const auto& step : route.steps().value_or(std::vector<OVRouteStepPtr>{})) checkStep(*step);
    const auto map = OVEditorKey::keyForMap("m1", "app-1");
    route.pathForStepsWithMap(map);
    const graphics::Point points[] = {{0, 0}, {10, 10}, {500, 40}, {-1e6, 3e5}};
    for (const auto& point : points) {
        for (const auto& where : {map, OVEditorKey::keyForMap("m2", "app-1")}) {
            const Spot spot(where, point);
            double percentage = 0;
            graphics::Point closest{};
            bool reroute = false;
            const std::size_t index = route.autoAdvanceIndexForSource(spot, &percentage, &closest, &reroute);
            check(index == 0 || index < route.stepCount(), "the step found is a step of the route");
            route.shouldRerouteForDestination(spot);
            const double distance = route.distanceToLocation(where, point);
            check(!(distance < 0), "a distance is not negative");
        }
    }
}

} // namespace

ORVANE_FUZZ_TARGET(DirectionsResponse) {
    const auto json = fuzzing::jsonOf(data, size);
    if (!json) return 0;
    const auto response = OVDirectionsResponse::directionsResponseWithJSON(*json, request());
    for (const auto& route : response->routes().value_or(std::vector<OVRoutePtr>{})) {
        check(route != nullptr, "only routes in the list");
        checkRoute(*route);
    }
    return 0;
}
