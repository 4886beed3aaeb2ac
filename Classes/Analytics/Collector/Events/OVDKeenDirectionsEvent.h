/*
 * Wraps a route in a start, end or overview payload. The factories only store the type and the
 * pointer; the texts and the ends are worked out when the base class's toJSON() calls the
 * overrides.
 */
#pragma once

#include "Classes/Analytics/Collector/Events/OVDKeenPayload.h"

#include <memory>

// A declaration is enough, as the route is only handed on to the reader.
class OVRoute;

// Collection "directions". Types: 0 start, 1 end, 2 overview. "from" and
// "to" describe the route's ends as OVDAnalyticsSubjectReader reads them.
class OVDKeenDirectionsEvent : public OVDKeenPayload {
public:
    OVDKeenDirectionsEvent(std::int64_t type, std::shared_ptr<OVRoute> route)
        : OVDKeenPayload(type), route_(std::move(route)) {}

    static std::shared_ptr<OVDKeenDirectionsEvent> startRoute(std::shared_ptr<OVRoute> route);
    static std::shared_ptr<OVDKeenDirectionsEvent> endRoute(std::shared_ptr<OVRoute> route);
    static std::shared_ptr<OVDKeenDirectionsEvent> overviewRoute(std::shared_ptr<OVRoute> route);

    std::optional<std::string> category() const override { return "Directions"; }
    std::optional<std::string> label() const override;
    std::optional<std::string> eventType() const override;
    std::string collection() const override { return "directions"; }

private:
    void addFields(foundation::JSON& json) const override;

    // May be null; both ends are then empty objects.
    std::shared_ptr<OVRoute> route_;
};
