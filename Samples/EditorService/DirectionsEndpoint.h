#pragma once

#include "Platform/Foundation/JSON.h"
#include "Samples/Building/SampleBuilding.h"
#include "Samples/EditorService/BuildingRoutes.h"
#include "Samples/EditorService/LoopbackHTTPServer.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace samples {

// The directions endpoint of the sample editor service: GET
// "api/locations/<app>/directions" routes between two points of the
// location along the quickest way through its route graphs, across floors
// by the stairs or the lift ("transport_type" "accessible" takes no stairs).
// The start is "from_placemark_id", or "from_map_id" with "from_point"; the
// end "to_placemark_ids" (the quickest to reach of them), "to_placemark_type"
// (the quickest to reach of that type), or "to_map_id" with "to_point";
// points are "x,y" in map units. Both ends join the graph at its nearest
// point; each straight leg is a step, each turn named on the step after it,
// and the leg that ends at stairs or a lift says to take them. The reply
// holds one route ({"routes": [...]}, "type" "accessible" or "walking"),
// none when no way joins the ends; a query that names no usable end, or a
// map or placemark the location does not have, is answered 400 with a
// "detail".
class DirectionsEndpoint {
public:
    static constexpr double WalkingSpeed = BuildingRoutes::WalkingSpeed; // m/s, for the route's "time"

    DirectionsEndpoint(const SampleBuilding& building, const BuildingRoutes& routes, double unitsPerMeter);

    // Answers the endpoint's requests on `server`.
    void install(LoopbackHTTPServer& server) const;

    // The reply to a query string (as sent, percent-encoded).
    Reply answer(const std::string& query) const;

    // The query's parameters, decoded.
    static std::map<std::string, std::string> parseQuery(const std::string& query);

private:
    struct End {
        std::optional<MapPoint> point;
        std::string refusal; // why there is no point
    };
    End start(const std::map<std::string, std::string>& parameters) const;
    std::vector<MapPoint> destinations(const std::map<std::string, std::string>& parameters,
                                       std::string& refusal) const;
    std::optional<MapPoint> placemarkPoint(const foundation::JSON& placemark) const;
    foundation::JSON routeJSON(const BuildingRoutes::Route& route, bool accessible) const;

    const SampleBuilding& building_;
    const BuildingRoutes& routes_;
    double unitsPerMeter_;
};

} // namespace samples
