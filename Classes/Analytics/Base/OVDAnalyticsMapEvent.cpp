/*
 * Makes the map event, passing the identifier through unchanged, and dispatches it to the
 * visitor's map overload.
 */
#include "Classes/Analytics/Base/OVDAnalyticsMapEvent.h"

#include "Classes/Analytics/Base/OVDAnalyticsEventVisitor.h"

std::shared_ptr<OVDAnalyticsMapEvent> OVDAnalyticsMapEvent::eventWithMapID(std::optional<std::string> mapID) {
    return std::make_shared<OVDAnalyticsMapEvent>(0, std::move(mapID));
}

void OVDAnalyticsMapEvent::accept(OVDAnalyticsEventVisitor& visitor) const { visitor.visit(*this); }
