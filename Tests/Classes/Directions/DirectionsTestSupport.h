/*
 * Builds by hand the inputs of the directions tests, all of them in venue-1: keys, an annotation
 * that moves, replies in the service's JSON shape and requests that look already sent. Objects
 * from step() go into reply(), and routeOf() reads the reply's first route against a request, so a
 * test gets a real OVRoute without asking a service.
 */
#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Core/Model/OVMovingAnnotation.h"
#include "Classes/Directions/OVRoute.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Observable.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace directionstests {

inline OVEditorKeyPtr appKey() { return OVEditorKey::keyWithIdentifier(std::string("venue-1")); }
inline OVEditorKeyPtr mapKey(const char* identifier = "floor-1") {
    return OVEditorKey::keyForMap(std::string(identifier), std::string("venue-1"));
}

// A friend or tag on a map: moves when told, observably.
class Walker : public foundation::Object, public OVMovingAnnotation {
public:
    Walker(OVEditorKeyPtr map, graphics::Point point) : map_(std::move(map)), point_(point) {}
    OVEditorKeyPtr mapKey() const override { return map_; }
    graphics::Point point() const override { return point_.get(); }
    // The returned observation must be kept by the caller, which is why dropping it draws a
    // warning.
    [[nodiscard]] foundation::Observation observePoint(PointObserver observer) override {
        return point_.observe(std::move(observer));
    }
    void moveTo(graphics::Point point, OVEditorKeyPtr map) {
        // The map changes before the point, because setting the point is what tells the observers;
        // the other way round they would see the new point on the old map.
        map_ = std::move(map);
        point_.set(point);
    }
    void moveTo(graphics::Point point) { point_.set(point); }

private:
    OVEditorKeyPtr map_;
    foundation::Observable<graphics::Point> point_;
};

// A step of a reply: its map, points text and metres.
inline foundation::JSON step(const char* map, const char* points, double distance, const char* text = "Go") {
    return {{"map_id", map},
            {"text", text},
            {"icon", "DirectionArrowStraight"},
            {"points", points},
            {"distance", distance}};
}

inline foundation::JSON reply(const std::vector<foundation::JSON>& steps, double distance = 0) {
    // The reply holds exactly one route. Its time is the distance divided by 1.3, so a distance of
    // 13 gives 10.
    return {{"routes", {{{"distance", distance}, {"time", distance / 1.3}, {"type", "walking"}, {"steps", steps}}}}};
}

// A request sent from `from` to `to` on floor-1, as a build would leave it.
inline OVDirectionsRequestPtr sentRequest(graphics::Point from, graphics::Point to) {
    auto request = std::make_shared<OVDirectionsRequest>();
    request->setApp(appKey());
    request->setSource(OVDirectionsSource::sourceWithMapKey(mapKey(), from));
    request->setDestination(OVDirectionsDestination::destinationWithMapKey(mapKey(), to));
    // No request is built here, so the sent ends are filled in by hand with the same points as the
    // requested ones.
    request->setSentSource(mapKey(), from);
    request->setSentDestination(mapKey(), to);
    return request;
}

inline OVRoutePtr routeOf(const std::vector<foundation::JSON>& steps, const OVDirectionsRequestPtr& request) {
    // No total is passed on, so the route's own distance and time are 0 while the steps keep
    // theirs.
    return OVRoute::routeWithJSON(reply(steps)["routes"][0], request);
}

} // namespace directionstests
