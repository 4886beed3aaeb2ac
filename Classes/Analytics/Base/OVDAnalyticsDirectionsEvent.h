#pragma once

#include "Classes/Analytics/Base/OVDAnalyticsEvent.h"

#include <cstdint>
#include <memory>
#include <optional>

// The route model of the directions. Analytics builds only on the core, so
// the event holds the route without knowing its layout; the services read
// what they need through OVDAnalyticsSubjectReader.
class OVRoute;

// A route fact (collection 1). Types: 0 route started, 1 route ended,
// 2 route overview shown.
class OVDAnalyticsDirectionsEvent : public OVDAnalyticsEvent {
public:
    // `complete`: 1 when the route was finished, 0 when not.
    OVDAnalyticsDirectionsEvent(std::int64_t type, std::shared_ptr<OVRoute> route,
                                std::optional<std::int64_t> complete);

    static std::shared_ptr<OVDAnalyticsDirectionsEvent> startRoute(std::shared_ptr<OVRoute> route);
    static std::shared_ptr<OVDAnalyticsDirectionsEvent> endRoute(std::shared_ptr<OVRoute> route,
                                                                 std::optional<std::int64_t> complete);
    static std::shared_ptr<OVDAnalyticsDirectionsEvent> overviewFromRoute(std::shared_ptr<OVRoute> route);

    // Held, not copied.
    const std::shared_ptr<OVRoute>& route() const { return route_; }
    const std::optional<std::int64_t>& complete() const { return complete_; }

    void accept(OVDAnalyticsEventVisitor& visitor) const override;

private:
    std::shared_ptr<OVRoute> route_;
    std::optional<std::int64_t> complete_;
};
