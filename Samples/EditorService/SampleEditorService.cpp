#include "Samples/EditorService/SampleEditorService.h"

#include <nlohmann/json.hpp>

namespace samples {

using foundation::JSON;

SampleEditorService::SampleEditorService(const SampleFloor& floor, std::string appIdentifier,
                                         std::string mapIdentifier)
    : floor_(floor),
      appIdentifier_(std::move(appIdentifier)),
      mapIdentifier_(std::move(mapIdentifier)),
      beaconUUID_(*foundation::UUID::fromString("0B4D3C2E-5A1F-4E7B-9C60-3D2F1A8E7B54")) {
    const std::string clientData = clientLocationData().dump();
    server_.on("GET", "/api/maps/client_location_data", [this, clientData](const RecordedRequest& request) {
        if (request.query != "appid=" + appIdentifier_) return Reply{.status = 404, .body = "{}"};
        return Reply{.body = clientData};
    });
    server_.reply("GET", "/api/locations/" + appIdentifier_ + "/maps/" + mapIdentifier_ + "/routing",
                  Reply{.body = routing().dump()});
}

JSON SampleEditorService::clientLocationData() const {
    JSON beacons = JSON::array();
    for (const FloorBeacon& beacon : floor_.beacons())
        beacons.push_back({{"id", 1000 + beacon.number},
                           {"map", mapIdentifier_},
                           {"type", "beacon"},
                           {"x", beacon.point.x * UnitsPerMeter},
                           {"y", beacon.point.y * UnitsPerMeter},
                           {"major", BeaconMajor},
                           {"minor", beacon.number}});
    return {{"location_beacon_uuid", beaconUUID_.uuidString()},
            {"beacons", beacons},
            {"units_per_meter", {{mapIdentifier_, UnitsPerMeter}}},
            {"north", {{mapIdentifier_, 0}}}};
}

JSON SampleEditorService::routing() const {
    JSON nodes = JSON::array(), segments = JSON::array();
    for (const auto& node : floor_.routeGraph().nodes) {
        nodes.push_back(node.x * UnitsPerMeter);
        nodes.push_back(node.y * UnitsPerMeter);
    }
    for (const auto& [a, b] : floor_.routeGraph().segments) {
        segments.push_back(a);
        segments.push_back(b);
    }
    return {{"data", {{"graph", {{"nodes", nodes}, {"segments", segments}}}}}};
}

} // namespace samples
