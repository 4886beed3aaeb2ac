/*
 * Wraps a shared location in a heat map event and dispatches it to a visitor.
 */
#include "Classes/Analytics/Base/OVDAnalyticsHeatMapEvent.h"

#include "Classes/Analytics/Base/OVDAnalyticsEventVisitor.h"

OVDAnalyticsHeatMapEvent::OVDAnalyticsHeatMapEvent(std::int64_t type, std::shared_ptr<OVLocation> location)
    : OVDAnalyticsEvent(OVDAnalyticsCollectionHeatMap, type), location_(std::move(location)) {}

std::shared_ptr<OVDAnalyticsHeatMapEvent>
OVDAnalyticsHeatMapEvent::eventWithLocation(std::shared_ptr<OVLocation> location) {
    // The pointer is moved on as given, so a null one gives an event whose location() is null.
    return std::make_shared<OVDAnalyticsHeatMapEvent>(0, std::move(location));
}

void OVDAnalyticsHeatMapEvent::accept(OVDAnalyticsEventVisitor& visitor) const { visitor.visit(*this); }
