#include "Classes/Analytics/Base/OVDAnalyticsMapEvent.h"

std::shared_ptr<OVDAnalyticsMapEvent> OVDAnalyticsMapEvent::eventWithMapID(std::optional<std::string> mapID) {
    return std::make_shared<OVDAnalyticsMapEvent>(0, std::move(mapID));
}
