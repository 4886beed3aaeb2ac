/*
 * Builds a route from JSON and answers geometric questions about it: which step a moving source is
 * on, whether it or the destination has strayed, and how far away a location is. The searches walk
 * the steps, skip those on other maps and divide distances in map units by the step's units per
 * metre, so that steps of different scale can be compared. The queries change nothing in the
 * route, so a caller has to keep its own progress between calls.
 */
#include "Classes/Directions/OVRoute.h"

#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Classes/Core/Helpers/DictionaryOrvane.h"
#include "Platform/Foundation/Format.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();
// The fraction decides for steps up to about 40.7 m, the cap beyond: a 20 m step gives 3 m, a 100
// m step 6.1 m instead of 15.
constexpr double kEarlyAdvanceFraction = 0.15;
constexpr double kEarlyAdvanceCap = 6.1; // metres
constexpr double kDefaultRerouteDistance = 10;

double rerouteDistance() {
    const auto config = Orvane::sharedConfig();
    return config ? config->rerouteDistance() : kDefaultRerouteDistance;
}

// A missing key equals nothing, not even another missing key.
bool sameMap(const OVEditorKeyPtr& a, const OVEditorKeyPtr& b) { return a && b && a->isEqualToKey(b); }

std::optional<graphics::Point> firstPoint(const OVRouteStep& step) {
    const auto points = pointsArray(step.path());
    if (points.empty()) return std::nullopt;
    return points.front();
}

} // namespace

OVRoutePtr OVRoute::routeWithJSON(const foundation::JSON& json, const OVDirectionsRequestPtr& request) {
    if (!json.is_object()) return nullptr;
    auto route = std::make_shared<OVRoute>();
    route->distance_ = ovd_floatForKey(json, "distance").value_or(0);
    route->expectedTravelTime_ = ovd_numberForKey(json, "time").value_or(0);
    const auto type = ovd_stringForKey(json, "type");
    if (type == "walking") route->transportType_ = OVDirectionsTransportTypeWalking;
    else if (type == "accessible") route->transportType_ = OVDirectionsTransportTypeAccessible;
    route->request_ = request ? request->copy() : nullptr;
    route->app_ = request && request->app() ? request->app()->copy() : nullptr;
    if (const foundation::JSON* steps = ovd_arrayForKey(json, "steps")) {
        // Made before the loop, so an empty array gives an empty list, while a missing one leaves
        // nullopt.
        route->steps_.emplace();
        for (const auto& element : *steps)
            if (auto step = OVRouteStep::routeStepWithJSON(element, route->app_)) route->steps_->push_back(step);
    }
    return route;
}

graphics::Path OVRoute::pathForStepsWithMap(const std::shared_ptr<const OVEditorKey>& mapKey) const {
    graphics::Path path;
    if (!steps_ || !mapKey) return path;
    for (const auto& step : *steps_)
        if (step->mapKey() && step->mapKey()->isEqualToKey(mapKey)) path.addPath(step->path());
    return path;
}

std::size_t OVRoute::autoAdvanceIndexForSource(const OVMovingAnnotation& source, double* outPercentage,
                                               graphics::Point* closestPoint, bool* shouldReroute) const {
    const OVEditorKeyPtr sourceMap = source.mapKey();
    const graphics::Point sourcePoint = source.point();
    // Starting from the largest double lets the first step found on the map win. If none is found
    // it stays there, so a source on another map asks for a reroute.
    double best = kLargest;
    bool taken = false;
    std::size_t index = 0;
    double percentage = 0;
    graphics::Point closest{};

    const std::size_t count = stepCount();
    for (std::size_t i = 0; i < count; ++i) {
        const OVRouteStep& step = *(*steps_)[i];
        if (!sameMap(step.mapKey(), sourceMap)) continue;
        graphics::Point nearest{};
        double distanceTo = 0, along = 0, total = 0;
        fromPoint(step.path(), sourcePoint, &nearest, &distanceTo, &along, &total);
        const double metres = distanceTo / step.estimatedUnitsPerMeter();
        // Less-or-equal gives ties to the later step: at the corner two steps share, both are 0 m
        // away and the source is put at the start of the second.
        if (metres <= best) {
            best = metres;
            taken = true;
            index = i;
            // A path without length counts as not yet walked, which also avoids dividing by zero.
            percentage = total > 0 ? along / total : 0;
            closest = nearest;
        }
    }

    // Early advance, only between steps of the source's own map: before a
    // step was found there the index says nothing about where the source is.
    if (taken && index + 1 < count) {
        const OVRouteStep& current = *(*steps_)[index];
        const OVRouteStep& next = *(*steps_)[index + 1];
        const auto nextStart = firstPoint(next);
        if (nextStart && sameMap(next.mapKey(), sourceMap)) {
            const double gap = OVDistanceBetweenTwoPoints(sourcePoint, *nextStart) / current.estimatedUnitsPerMeter();
            const double threshold = std::min(kEarlyAdvanceFraction * current.distance(), kEarlyAdvanceCap);
            // Only the reported position moves on; best stays the distance to the nearest step, so
            // the reroute decision below is unaffected.
            if (gap < threshold) {
                index += 1;
                percentage = 0;
                closest = *nextStart;
            }
        }
    }

    const double limit = rerouteDistance();
    bool reroute = best > limit;
    // A user still walking from the requested spot to the start of the route may be far from its
    // steps without being lost. With a limit of 10, a source 14 m from the first step but 3 m from
    // the line between these two points does not trigger a reroute.
    if (reroute && count > 0 && request_ && request_->sourceMapKey()) {
        const OVRouteStep& first = *(*steps_)[0];
        const auto start = firstPoint(first);
        if (start && sameMap(sourceMap, request_->sourceMapKey()) && sameMap(sourceMap, first.mapKey())) {
            const graphics::Point onLeadIn =
                OVClosestPointAlongLineToPoint(request_->sourcePoint(), *start, sourcePoint);
            if (OVDistanceBetweenTwoPoints(onLeadIn, sourcePoint) / first.estimatedUnitsPerMeter() <= limit)
                reroute = false;
        }
    }

    if (outPercentage) *outPercentage = percentage;
    if (closestPoint) *closestPoint = closest;
    if (shouldReroute) *shouldReroute = reroute;
    return index;
}

bool OVRoute::shouldRerouteForDestination(const OVMovingAnnotation& destination) const {
    if (!request_ || !request_->destinationMapKey()) return false;
    const double moved = OVDistanceBetweenTwoPoints(request_->destinationPoint(), destination.point());
    // A destination without a map key counts as having left the map, so this returns true for it.
    if (!sameMap(destination.mapKey(), request_->destinationMapKey())) return true;
    if (stepCount() == 0) return false;
    return moved / (*steps_)[0]->estimatedUnitsPerMeter() > rerouteDistance();
}

double OVRoute::distanceToLocation(const OVEditorKeyPtr& mapKey, graphics::Point point) const {
    // Stays the result when no step lies on the map, so a caller's test for being nearer than some
    // limit fails.
    double best = kLargest;
    if (!steps_) return best;
    for (const auto& step : *steps_) {
        if (!sameMap(step->mapKey(), mapKey)) continue;
        double distanceTo = 0;
        fromPoint(step->path(), point, nullptr, &distanceTo, nullptr, nullptr);
        best = std::min(best, distanceTo / step->estimatedUnitsPerMeter());
    }
    return best;
}

std::string OVRoute::description() const {
    return foundation::stringWithFormat("<OVRoute distance=%g steps=%lu>", distance_,
                                        static_cast<unsigned long>(stepCount()));
}
