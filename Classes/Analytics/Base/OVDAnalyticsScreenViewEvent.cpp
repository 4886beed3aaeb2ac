/*
 * Makes the screen view event through the one-argument constructor, which supplies type 0, and
 * dispatches it to a visitor.
 */
#include "Classes/Analytics/Base/OVDAnalyticsScreenViewEvent.h"

#include "Classes/Analytics/Base/OVDAnalyticsEventVisitor.h"

std::shared_ptr<OVDAnalyticsScreenViewEvent>
OVDAnalyticsScreenViewEvent::eventWithScreenName(std::optional<std::string> screenName) {
    return std::make_shared<OVDAnalyticsScreenViewEvent>(std::move(screenName));
}

void OVDAnalyticsScreenViewEvent::accept(OVDAnalyticsEventVisitor& visitor) const { visitor.visit(*this); }
