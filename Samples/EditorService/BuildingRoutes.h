#pragma once

#include "Samples/Building/SampleBuilding.h"

#include <optional>
#include <string>
#include <vector>

namespace samples {

// A point of one map of the building: the map's index in the building's
// maps and the point in metres.
struct MapPoint {
    int map = 0;
    LKPoint point{};

    // The point a request names: a map of the building and "x,y" in map
    // units (leading spaces allowed); none for another map or bad numbers.
    static std::optional<MapPoint> fromQuery(const SampleBuilding& building, const std::string& mapIdentifier,
                                             const std::string& point, double unitsPerMeter);
};

// The walkable ways of a location: every map's route graph, joined between
// floors by the stairs and lifts at their points. Routes are the quickest,
// walking at WalkingSpeed on a floor and taking a connector's own time per
// floor; an accessible route takes no stairs.
class BuildingRoutes {
public:
    static constexpr double WalkingSpeed = 1.3; // m/s

    struct Route {
        std::vector<MapPoint> path;                    // two successive points on different maps are a ride or a climb
        std::vector<const FloorConnector*> connectors; // the connector of each change of map, in order
        double metres = 0;                             // walked on the floors
        double seconds = 0;                            // walking and changing floors
    };

    explicit BuildingRoutes(const SampleBuilding& building);
    BuildingRoutes(const BuildingRoutes&) = delete; // edges point into connectors_
    BuildingRoutes& operator=(const BuildingRoutes&) = delete;

    // The quickest route between two points; nullopt when no way joins them
    // (another building, or a map without a route graph).
    std::optional<Route> quickest(MapPoint from, MapPoint to, bool accessible) const;

private:
    struct Edge {
        std::size_t to;
        double seconds;
        const FloorConnector* connector; // nullptr for a walk on a floor
    };
    struct Segment {
        std::size_t a, b;
    };
    class Graph;

    std::vector<MapPoint> nodes_;
    std::vector<std::vector<Edge>> edges_;
    std::vector<Segment> segments_;
    std::vector<FloorConnector> connectors_;
};

} // namespace samples
