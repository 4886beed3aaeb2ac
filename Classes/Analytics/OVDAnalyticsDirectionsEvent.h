#pragma once

#include "Classes/Analytics/OVDAnalyticsEvent.h"

#include <cstdint>
#include <memory>
#include <optional>

// The route of the directions subsystem. Analytics builds only on the core,
// so the event holds the route without knowing its layout; the services that
// read its fields include Classes/Directions/OVRoute.h.
class OVRoute;

// A route followed by the user (collection 1). Types: 0 route started,
// 1 route ended (with `complete` 1 when the last step was shown, else 0),
// 2 route overview shown.
class OVDAnalyticsDirectionsEvent : public OVDAnalyticsEvent {
public:
    OVDAnalyticsDirectionsEvent(std::int64_t type, std::shared_ptr<OVRoute> route, std::optional<long> complete);

    static std::shared_ptr<OVDAnalyticsDirectionsEvent> startRoute(std::shared_ptr<OVRoute> route);
    static std::shared_ptr<OVDAnalyticsDirectionsEvent> endRoute(std::shared_ptr<OVRoute> route, long complete);
    static std::shared_ptr<OVDAnalyticsDirectionsEvent> overviewFromRoute(std::shared_ptr<OVRoute> route);

    // Held, not copied.
    const std::shared_ptr<OVRoute>& route() const { return route_; }
    // nullopt except for an ended route.
    std::optional<long> complete() const { return complete_; }

private:
    std::shared_ptr<OVRoute> route_;
    std::optional<long> complete_;
};
