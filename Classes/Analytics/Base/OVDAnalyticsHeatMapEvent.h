#pragma once

#include "Classes/Analytics/Base/OVDAnalyticsEvent.h"

#include <cstdint>
#include <memory>

// The location value of the location services. Analytics builds only on the
// core, so the event holds the location without knowing its layout; the
// services that read its fields include Classes/Location/OVLocation.h.
class OVLocation;

// A location update of a location provider (collection 2, type 0).
class OVDAnalyticsHeatMapEvent : public OVDAnalyticsEvent {
public:
    OVDAnalyticsHeatMapEvent(std::int64_t type, std::shared_ptr<OVLocation> location);

    // Type 0 with the location (held, not copied).
    static std::shared_ptr<OVDAnalyticsHeatMapEvent> eventWithLocation(std::shared_ptr<OVLocation> location);

    const std::shared_ptr<OVLocation>& location() const { return location_; }

    void accept(OVDAnalyticsEventVisitor& visitor) const override;

private:
    std::shared_ptr<OVLocation> location_;
};
