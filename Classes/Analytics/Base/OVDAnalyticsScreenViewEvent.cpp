#include "Classes/Analytics/Base/OVDAnalyticsScreenViewEvent.h"

std::shared_ptr<OVDAnalyticsScreenViewEvent>
OVDAnalyticsScreenViewEvent::eventWithScreenName(std::optional<std::string> screenName) {
    return std::make_shared<OVDAnalyticsScreenViewEvent>(std::move(screenName));
}
