/*
 * Writes the two ends of a route into the directions payload. The route is not read when the event
 * is made but each time toJSON() runs, so the output holds what the installed reader reports at
 * that moment.
 */
#include "Classes/Analytics/Collector/Events/OVDKeenDirectionsEvent.h"

#include "Classes/Analytics/Base/OVDAnalyticsSubjectReader.h"
#include "Classes/Analytics/Collector/Events/OVDKeenCoordinate.h"

#include <nlohmann/json.hpp>

namespace {

foundation::JSON routeEnd(const OVDAnalyticsRouteEnd& end) {
    auto json = foundation::JSON::object();
    if (end.mapID) json["map"] = {{"id", *end.mapID}};
    // A placemark takes precedence over a point, and a point needs both coordinates: with only x
    // set, no "coordinates" key is written.
    if (end.placemarkID) json["placemarkId"] = *end.placemarkID;
    else if (end.x && end.y) json["coordinates"] = OVDKeenCoordinate(*end.x, *end.y).toJSON();
    return json;
}

} // namespace

using Event = OVDKeenDirectionsEvent;

std::shared_ptr<Event> Event::startRoute(std::shared_ptr<OVRoute> route) {
    return std::make_shared<Event>(0, std::move(route));
}
std::shared_ptr<Event> Event::endRoute(std::shared_ptr<OVRoute> route) {
    return std::make_shared<Event>(1, std::move(route));
}
std::shared_ptr<Event> Event::overviewRoute(std::shared_ptr<OVRoute> route) {
    return std::make_shared<Event>(2, std::move(route));
}

std::optional<std::string> Event::label() const {
    static const char* const labels[] = {"Directions Start", "Directions End", "Directions Overview"};
    return entry(labels, type());
}

std::optional<std::string> Event::eventType() const {
    static const char* const types[] = {"directions_start", "directions_end", "directions_overview"};
    return entry(types, type());
}

void Event::addFields(foundation::JSON& json) const {
    // Without facts both ends are default ones, so "from" and "to" are still written, as empty
    // objects.
    auto facts = OVDAnalyticsSubjectReader::route(route_).value_or(OVDAnalyticsRouteFacts{});
    json["from"] = routeEnd(facts.from);
    json["to"] = routeEnd(facts.to);
}
