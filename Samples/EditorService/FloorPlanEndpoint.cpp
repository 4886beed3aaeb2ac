#include "Samples/EditorService/FloorPlanEndpoint.h"

#include "Samples/FloorPlans/SampleFloorPlan.h"

#include <nlohmann/json.hpp>

namespace samples {

using foundation::JSON;

FloorPlanEndpoint::FloorPlanEndpoint(LoopbackHTTPServer& server, const SampleFloor& floor, double unitsPerMeter,
                                     const std::string& appIdentifier, const std::string& mapIdentifier)
    : floorPlanPath_("floorplans/" + mapIdentifier + ".svg") {
    mapRecord_ = std::make_shared<const JSON>(JSON{
        {"id", mapIdentifier},
        {"name", "Ground floor"},
        {"level", 0},
        {"level_label", "G"},
        {"published", true},
        {"width", floor.width() * unitsPerMeter},
        {"height", floor.height() * unitsPerMeter},
        {"width_meters", floor.width()},
        {"height_meters", floor.height()},
        {"units_per_meter", unitsPerMeter},
        {"svg_url", server.baseURL() + floorPlanPath_},
    });
    server.reply("GET", "/api/locations/" + appIdentifier + "/maps/" + mapIdentifier,
                 Reply{.body = mapRecord_->dump()});
    server.reply("GET", "/" + floorPlanPath_,
                 Reply{.body = SampleFloorPlan::svg(floor, unitsPerMeter), .contentType = "image/svg+xml"});
}

} // namespace samples
