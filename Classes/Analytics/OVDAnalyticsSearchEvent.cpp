#include "Classes/Analytics/OVDAnalyticsSearchEvent.h"

using Event = OVDAnalyticsSearchEvent;

std::shared_ptr<Event> Event::eventWithQuery(std::optional<std::string> query) {
    // Made without make_shared: GCC 12 warns, wrongly, that the empty
    // result string may be used uninitialised there.
    return std::shared_ptr<Event>(new Event(0, std::move(query), std::nullopt));
}

std::shared_ptr<Event> Event::eventWithQuery(std::optional<std::string> query, std::optional<std::string> result) {
    return std::make_shared<Event>(1, std::move(query), std::move(result));
}
