/*
 * Builds the three kinds of route event and dispatches them to a visitor. The factories differ in
 * the type code and in whether a completion value is passed on; the route itself is shared with
 * the caller.
 */
#include "Classes/Analytics/Base/OVDAnalyticsDirectionsEvent.h"

#include "Classes/Analytics/Base/OVDAnalyticsEventVisitor.h"

using Event = OVDAnalyticsDirectionsEvent;

Event::OVDAnalyticsDirectionsEvent(std::int64_t type, std::shared_ptr<OVRoute> route,
                                   std::optional<std::int64_t> complete)
    : OVDAnalyticsEvent(OVDAnalyticsCollectionDirections, type), route_(std::move(route)), complete_(complete) {}

std::shared_ptr<Event> Event::startRoute(std::shared_ptr<OVRoute> route) {
    return std::make_shared<Event>(0, std::move(route), std::nullopt);
}

std::shared_ptr<Event> Event::endRoute(std::shared_ptr<OVRoute> route, std::optional<std::int64_t> complete) {
    // An empty value is kept as it is, so unknown stays distinct from 0, not finished.
    return std::make_shared<Event>(1, std::move(route), complete);
}

std::shared_ptr<Event> Event::overviewFromRoute(std::shared_ptr<OVRoute> route) {
    return std::make_shared<Event>(2, std::move(route), std::nullopt);
}

void OVDAnalyticsDirectionsEvent::accept(OVDAnalyticsEventVisitor& visitor) const { visitor.visit(*this); }
