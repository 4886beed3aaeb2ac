/*
 * Looks the event's texts up in one-entry tables, indexed by the type, and writes the screen's
 * name into the payload only when one was given.
 */
#include "Classes/Analytics/Collector/Events/OVDKeenScreenViewEvent.h"

#include <nlohmann/json.hpp>

std::optional<std::string> OVDKeenScreenViewEvent::label() const {
    static const char* const labels[] = {"Screen View"};
    return entry(labels, type());
}

std::optional<std::string> OVDKeenScreenViewEvent::eventType() const {
    static const char* const types[] = {"screenview"};
    return entry(types, type());
}

void OVDKeenScreenViewEvent::addFields(foundation::JSON& json) const {
    if (screenName_) json["screenName"] = *screenName_;
}
