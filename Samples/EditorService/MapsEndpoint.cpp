/*
 * Builds one floor plan endpoint per map of the building and answers the list request by filtering
 * their records and cutting the matches into pages. The constructor fills the members before it
 * registers the list handler, and they are only read afterwards, so the handler takes no lock.
 */
#include "Samples/EditorService/MapsEndpoint.h"

#include "Samples/EditorService/QueryString.h"
#include "Samples/EditorService/ResultPages.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace samples {

using foundation::JSON;

namespace {

constexpr int kPageSize = 25;

} // namespace

MapsEndpoint::MapsEndpoint(LoopbackHTTPServer& server, const SampleBuilding& building, double unitsPerMeter)
    : baseURL_(server.baseURL()), path_("/api/locations/" + building.appIdentifier() + "/maps") {
    for (const BuildingMap& map : building.maps()) {
        // identifiers_[i] names maps_[i]; both grow together, and map() relies on the shared
        // index.
        identifiers_.push_back(map.identifier);
        maps_.push_back(std::make_unique<FloorPlanEndpoint>(server, map, unitsPerMeter, building.appIdentifier()));
    }
    server.on("GET", path_, [this](const RecordedRequest& request) { return list(request); });
}

const FloorPlanEndpoint& MapsEndpoint::map(const std::string& identifier) const {
    for (std::size_t i = 0; i < identifiers_.size(); ++i)
        if (identifiers_[i] == identifier) return *maps_[i];
    throw std::out_of_range("the sample location has no map " + identifier);
}

Reply MapsEndpoint::list(const RecordedRequest& request) const {
    const QueryString query(request.query);
    const auto group = query.value("group");
    const bool publishedOnly = query.value("published") == "true";
    JSON matching = JSON::array();
    for (const auto& map : maps_) {
        const JSON& record = map->mapRecord();
        // Without "group" no record is dropped here; an empty "group" matches the records that
        // have none.
        if (group && record.value("group", "") != *group) continue;
        // Just the exact text "true" turns this filter on, and a record without the field counts
        // as unpublished.
        if (publishedOnly && !record.value("published", false)) continue;
        matching.push_back(record);
    }
    // The base URL ends in a slash and path_ starts with one, so substr(1) drops the second.
    const auto page = ResultPages::page(matching, query, baseURL_ + path_.substr(1), kPageSize);
    if (!page) return Reply{.status = 404, .body = ResultPages::refusal().dump()};
    return Reply{.body = page->dump()};
}

} // namespace samples
