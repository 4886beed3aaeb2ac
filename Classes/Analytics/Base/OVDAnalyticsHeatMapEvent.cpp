#include "Classes/Analytics/Base/OVDAnalyticsHeatMapEvent.h"

OVDAnalyticsHeatMapEvent::OVDAnalyticsHeatMapEvent(std::int64_t type, std::shared_ptr<OVLocation> location)
    : OVDAnalyticsEvent(OVDAnalyticsCollectionHeatMap, type), location_(std::move(location)) {}

std::shared_ptr<OVDAnalyticsHeatMapEvent>
OVDAnalyticsHeatMapEvent::eventWithLocation(std::shared_ptr<OVLocation> location) {
    return std::make_shared<OVDAnalyticsHeatMapEvent>(0, std::move(location));
}
