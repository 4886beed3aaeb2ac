#pragma once

#include "Platform/Foundation/JSON.h"
#include "Samples/EditorService/LoopbackHTTPServer.h"
#include "Samples/WalkSimulator/SampleFloor.h"

#include <map>
#include <string>

namespace samples {

// The directions endpoint of the sample editor service: GET
// "api/locations/<app>/directions" routes between two points of the sample
// floor ("from_map_id" / "from_point" and "to_map_id" / "to_point", points
// "x,y" in map units) along the shortest way through its route graph. Both
// points join the graph at its nearest point; the route runs from there to
// there, one step per straight leg, each turn named on the step after it.
// The reply holds one route ({"routes": [...]}, "type" "accessible" when
// "transport_type" asks for it, else "walking"), none when the graph does
// not connect the two; a query without both map points, or with another map,
// is answered 400 with a "detail".
class DirectionsEndpoint {
public:
    static constexpr double WalkingSpeed = 1.3; // m/s, for the route's "time"

    DirectionsEndpoint(const SampleFloor& floor, std::string appIdentifier, std::string mapIdentifier,
                       double unitsPerMeter);

    // Answers the endpoint's requests on `server`.
    void install(LoopbackHTTPServer& server) const;

    // The reply to a query string (as sent, percent-encoded).
    Reply answer(const std::string& query) const;

    // The query's parameters, decoded.
    static std::map<std::string, std::string> parseQuery(const std::string& query);

private:
    foundation::JSON route(LKPoint from, LKPoint to, bool accessible) const;

    RouteGraphData graph_;
    std::string appIdentifier_;
    std::string mapIdentifier_;
    double unitsPerMeter_;
};

} // namespace samples
