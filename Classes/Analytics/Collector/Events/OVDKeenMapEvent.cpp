/*
 * Supplies the texts and the map field of the map view payload.
 */
#include "Classes/Analytics/Collector/Events/OVDKeenMapEvent.h"

#include <nlohmann/json.hpp>

std::optional<std::string> OVDKeenMapEvent::label() const {
    static const char* const labels[] = {"Map View"};
    return entry(labels, type());
}

std::optional<std::string> OVDKeenMapEvent::eventType() const {
    static const char* const types[] = {"map_view"};
    return entry(types, type());
}

void OVDKeenMapEvent::addFields(foundation::JSON& json) const {
    // The double braces build an object with one key, {"id": ...}, and not an array.
    if (mapID_) json["map"] = {{"id", *mapID_}};
}
