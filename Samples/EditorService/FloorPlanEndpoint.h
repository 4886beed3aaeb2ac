#pragma once

#include "Platform/Foundation/JSON.h"
#include "Samples/Building/SampleBuilding.h"
#include "Samples/EditorService/LoopbackHTTPServer.h"

#include <memory>
#include <string>

namespace samples {

// The editor service's map record of one map of the sample location and its
// SVG floor plan, on a loopback server:
//   GET api/locations/<app>/maps/<map>  the map record (JSON)
//   GET floorplans/<map>.svg            the floor plan (image/svg+xml)
// The record's "svg_url" leads to the floor plan on the same server; a map
// in a building names it in "group" and "group_name".
class FloorPlanEndpoint {
public:
    FloorPlanEndpoint(LoopbackHTTPServer& server, const BuildingMap& map, double unitsPerMeter,
                      const std::string& appIdentifier);

    // The map record as the service sends it.
    const foundation::JSON& mapRecord() const { return *mapRecord_; }
    // "floorplans/<map>.svg", relative to the server's base URL.
    const std::string& floorPlanPath() const { return floorPlanPath_; }

private:
    std::shared_ptr<const foundation::JSON> mapRecord_;
    std::string floorPlanPath_;
};

} // namespace samples
