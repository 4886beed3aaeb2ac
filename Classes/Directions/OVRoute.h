#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMovingAnnotation.h"
#include "Classes/Directions/OVDirectionsRequest.h"
#include "Classes/Directions/OVDirectionsTransportType.h"
#include "Classes/Directions/OVRouteStep.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Point.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class OVRoute;
using OVRoutePtr = std::shared_ptr<OVRoute>;

// A route of the directions reply: its steps in walking order, its length
// and travel time, and a copy of the request that produced it, which keeps
// the ends that were sent. The progress operations below follow a source
// (the user) or a destination along it; they keep no state and compare
// distances in metres, each step converting its map units by its own units
// per metre.
class OVRoute : public foundation::Object {
public:
    // From a route of the reply: "distance" (metres, single precision),
    // "time", "type" ("walking" 1, "accessible" 2, else 0) and "steps"
    // (none when missing; elements that are not objects are skipped).
    // Null when `json` is not an object.
    static OVRoutePtr routeWithJSON(const foundation::JSON& json, const OVDirectionsRequestPtr& request);

    double distance() const { return distance_; }
    double expectedTravelTime() const { return expectedTravelTime_; }
    OVDirectionsTransportType transportType() const { return transportType_; }
    // nullopt: the reply had no step list.
    const std::optional<std::vector<OVRouteStepPtr>>& steps() const { return steps_; }
    void setSteps(std::optional<std::vector<OVRouteStepPtr>> steps) { steps_ = std::move(steps); }
    // The number of steps (0 without a list).
    std::size_t stepCount() const { return steps_ ? steps_->size() : 0; }
    const OVDirectionsRequestPtr& request() const { return request_; }
    const OVEditorKeyPtr& app() const { return app_; }

    // The paths of the steps on `mapKey`, each a subpath of its own, in
    // step order; empty when none is on that map.
    graphics::Path pathForStepsWithMap(const std::shared_ptr<const OVEditorKey>& mapKey) const;

    // The step the source is on (the nearest step of its map, ties to the
    // later one), the fraction of it walked and the nearest route point.
    // The next step is taken early when the source is within
    // min(15 % of the step, 6.1 m) of its first point, and only when a step
    // of the source's map was found and the next one lies on that map too.
    // `shouldReroute`: the source is farther than the configured reroute
    // distance from every step of its map, and not still on the straight
    // lead-in from where the route was requested to its first step. Each
    // out-pointer may be null.
    std::size_t autoAdvanceIndexForSource(const OVMovingAnnotation& source, double* outPercentage,
                                          graphics::Point* closestPoint, bool* shouldReroute) const;
    // Whether a moving destination left the map it was requested on, or
    // moved more than the reroute distance (at the first step's scale).
    // Never for a destination that was not sent as a map point.
    bool shouldRerouteForDestination(const OVMovingAnnotation& destination) const;
    // Metres from the location to the nearest step of its map; the largest
    // finite double when no step lies there.
    double distanceToLocation(const OVEditorKeyPtr& mapKey, graphics::Point point) const;

    std::string description() const override;

private:
    double distance_ = 0;
    double expectedTravelTime_ = 0;
    OVDirectionsTransportType transportType_ = OVDirectionsTransportTypeNotSet;
    std::optional<std::vector<OVRouteStepPtr>> steps_;
    OVDirectionsRequestPtr request_;
    OVEditorKeyPtr app_;
};
