/*
 * Builds the route events of the directions collection. The three factories fix the type number,
 * and only endRoute() passes a completion value, so its 0 (last step not shown) stays distinct
 * from the nullopt of the others. The event shares ownership of the route, which therefore lives
 * at least as long.
 */
#include "Classes/Analytics/OVDAnalyticsDirectionsEvent.h"

OVDAnalyticsDirectionsEvent::OVDAnalyticsDirectionsEvent(std::int64_t type, std::shared_ptr<OVRoute> route,
                                                         std::optional<long> complete)
    : OVDAnalyticsEvent(OVDAnalyticsCollectionDirections, type), route_(std::move(route)), complete_(complete) {}

std::shared_ptr<OVDAnalyticsDirectionsEvent> OVDAnalyticsDirectionsEvent::startRoute(std::shared_ptr<OVRoute> route) {
    return std::make_shared<OVDAnalyticsDirectionsEvent>(0, std::move(route), std::nullopt);
}

std::shared_ptr<OVDAnalyticsDirectionsEvent> OVDAnalyticsDirectionsEvent::endRoute(std::shared_ptr<OVRoute> route,
                                                                                   long complete) {
    return std::make_shared<OVDAnalyticsDirectionsEvent>(1, std::move(route), complete);
}

std::shared_ptr<OVDAnalyticsDirectionsEvent>
OVDAnalyticsDirectionsEvent::overviewFromRoute(std::shared_ptr<OVRoute> route) {
    return std::make_shared<OVDAnalyticsDirectionsEvent>(2, std::move(route), std::nullopt);
}
