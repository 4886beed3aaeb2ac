/*
 * Builds a map's JSON record and SVG once, in the constructor, and registers both with the server
 * as fixed replies, so later changes to the map do not show in them. The stored floor plan path
 * has no leading slash because baseURL() already ends in one, and the registered route adds its
 * own.
 */
#include "Samples/EditorService/FloorPlanEndpoint.h"

#include "Samples/FloorPlans/SampleFloorPlan.h"

#include <nlohmann/json.hpp>

namespace samples {

using foundation::JSON;

FloorPlanEndpoint::FloorPlanEndpoint(LoopbackHTTPServer& server, const BuildingMap& map, double unitsPerMeter,
                                     const std::string& appIdentifier)
    : floorPlanPath_("floorplans/" + map.identifier + ".svg") {
    const SampleFloor& floor = map.floor;
    JSON record{
        {"id", map.identifier},
        {"name", map.name},
        {"level", map.level},
        {"level_label", map.levelLabel},
        {"published", true},
        {"width", floor.width() * unitsPerMeter},
        {"height", floor.height() * unitsPerMeter},
        {"width_meters", floor.width()},
        {"height_meters", floor.height()},
        {"units_per_meter", unitsPerMeter},
        {"svg_url", server.baseURL() + floorPlanPath_},
    };
    // A map without a group gets neither key, rather than two empty ones.
    if (!map.groupIdentifier.empty()) {
        record["group"] = map.groupIdentifier;
        record["group_name"] = map.groupName;
    }
    mapRecord_ = std::make_shared<const JSON>(std::move(record));
    server.reply("GET", "/api/locations/" + appIdentifier + "/maps/" + map.identifier,
                 Reply{.body = mapRecord_->dump()});
    server.reply("GET", "/" + floorPlanPath_,
                 Reply{.body = SampleFloorPlan::svg(floor, unitsPerMeter), .contentType = "image/svg+xml"});
}

} // namespace samples
