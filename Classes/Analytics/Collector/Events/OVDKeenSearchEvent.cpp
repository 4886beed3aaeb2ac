/*
 * Looks the event's texts up in one-entry tables, indexed by the type, and writes the query into
 * the payload only when one was given.
 */
#include "Classes/Analytics/Collector/Events/OVDKeenSearchEvent.h"

#include <nlohmann/json.hpp>

std::optional<std::string> OVDKeenSearchEvent::label() const {
    static const char* const labels[] = {"Search Requested"};
    return entry(labels, type());
}

std::optional<std::string> OVDKeenSearchEvent::eventType() const {
    static const char* const types[] = {"search_requested"};
    return entry(types, type());
}

void OVDKeenSearchEvent::addFields(foundation::JSON& json) const {
    if (query_) json["query"] = *query_;
}
