/*
 * Writes the user's position into the heat map payload from the facts that the subject reader
 * gives.
 */
#include "Classes/Analytics/Collector/Events/OVDKeenHeatMapEvent.h"

#include "Classes/Analytics/Base/OVDAnalyticsSubjectReader.h"
#include "Classes/Analytics/Collector/Events/OVDKeenCoordinate.h"

#include <nlohmann/json.hpp>

std::optional<std::string> OVDKeenHeatMapEvent::label() const {
    static const char* const labels[] = {"Heatmaps"};
    return entry(labels, type());
}

std::optional<std::string> OVDKeenHeatMapEvent::eventType() const {
    static const char* const types[] = {"heatmap_event"};
    return entry(types, type());
}

void OVDKeenHeatMapEvent::addFields(foundation::JSON& json) const {
    auto facts = OVDAnalyticsSubjectReader::location(location_);
    // Returning here leaves out both keys. Default facts would instead report a point at 0, 0 that
    // nobody measured.
    if (!facts) return;
    json["coordinates"] = OVDKeenCoordinate(facts->x, facts->y).toJSON();
    if (facts->mapID) json["map"] = {{"id", *facts->mapID}};
}
