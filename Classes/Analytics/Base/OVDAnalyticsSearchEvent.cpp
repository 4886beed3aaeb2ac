#include "Classes/Analytics/Base/OVDAnalyticsSearchEvent.h"

#include "Classes/Analytics/Base/OVDAnalyticsEventVisitor.h"

using Event = OVDAnalyticsSearchEvent;

std::shared_ptr<Event> Event::eventWithQuery(std::optional<std::string> query) {
    // No empty result is passed in: GCC 12 warns, wrongly, that an empty
    // optional string made here may be used uninitialised.
    return std::make_shared<Event>(0, std::move(query));
}

std::shared_ptr<Event> Event::eventWithQuery(std::optional<std::string> query, std::optional<std::string> result) {
    return std::make_shared<Event>(1, std::move(query), std::move(result));
}

void OVDAnalyticsSearchEvent::accept(OVDAnalyticsEventVisitor& visitor) const { visitor.visit(*this); }
