#pragma once

#include "Samples/Building/SampleBuilding.h"
#include "Samples/EditorService/FloorPlanEndpoint.h"
#include "Samples/EditorService/LoopbackHTTPServer.h"

#include <memory>
#include <string>
#include <vector>

namespace samples {

// The maps of the sample location on the editor service: every map's record
// and floor plan (FloorPlanEndpoint), and GET api/locations/<app>/maps, the
// records paged (25 to a page unless "page_size" says), narrowed to a
// building by "group" and to published maps by "published=true".
class MapsEndpoint {
public:
    MapsEndpoint(LoopbackHTTPServer& server, const SampleBuilding& building, double unitsPerMeter);

    // The map's record and plan; throws std::out_of_range for a map the
    // location does not have.
    const FloorPlanEndpoint& map(const std::string& identifier) const;

private:
    Reply list(const RecordedRequest& request) const;

    std::string baseURL_;
    std::string path_;
    std::vector<std::string> identifiers_;
    std::vector<std::unique_ptr<FloorPlanEndpoint>> maps_;
};

} // namespace samples
