/*
 * Assembles the JSON common to the collector's payloads and builds schema identifiers.
 */
#include "Classes/Analytics/Collector/Events/OVDKeenPayload.h"

#include <nlohmann/json.hpp>

foundation::JSON OVDKeenPayload::toJSON() const {
    auto json = foundation::JSON::object();
    if (auto value = category()) json["category"] = *value;
    if (auto value = label()) json["label"] = *value;
    if (auto value = eventType()) json["eventType"] = *value;
    // Runs last, so a subclass that writes one of the three keys above replaces its value.
    addFields(json);
    return json;
}

std::string OVDKeenPayload::schemaForCollection(const std::string& collection) {
    return std::string(kSchemaNamespace) + "/collections/" + collection + "/v1.collection.schema.json";
}
