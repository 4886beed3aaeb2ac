// A sample office floor in metres (x to the right, y downward, as the
// positioning engine measures maps): outer walls, a corridor with rooms on
// both sides, beacons on the walls, a route graph along the walkable ways and
// a walking route through the corridor and into some of the rooms.
#pragma once

#include "EmbeddedLibs/DuzadoveZev/LKGeometry.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace samples {

struct Room {
    std::string name;
    std::vector<LKPoint> outline; // closed implicitly
};

struct FloorBeacon {
    int number;    // shown on the picture; the engine's minor
    LKPoint point; // metres
};

// A point of a walking route and how long the walker stands there.
struct Waypoint {
    LKPoint point;
    double pause = 0; // seconds
};

// The route graph as plain data: nodes and the node pairs that segments join.
struct RouteGraphData {
    std::vector<LKPoint> nodes;
    std::vector<std::pair<int, int>> segments;
};

class SampleFloor {
public:
    // About 40 m by 20 m: a corridor from west to east, four rooms north of
    // it and three south of it, twelve beacons.
    static SampleFloor standard();
    // One room of the given outline (closed implicitly) whose edges are the
    // walls, with the beacons given; no route graph and no route. The floor
    // reaches from (0, 0) to the outline's largest coordinates.
    static SampleFloor fromOutline(std::string name, const std::vector<LKPoint>& outline,
                                   std::vector<FloorBeacon> beacons);

    double width() const { return width_; }
    double height() const { return height_; }
    const std::vector<LKLine>& walls() const { return walls_; }
    const std::vector<Room>& rooms() const { return rooms_; }
    const std::vector<FloorBeacon>& beacons() const { return beacons_; }
    const RouteGraphData& routeGraph() const { return routeGraph_; }
    // From the corridor's west end into four rooms and on to its east end.
    const std::vector<Waypoint>& route() const { return route_; }

    // Walls that the straight line from a to b passes through (touching an
    // end of a wall does not count).
    int wallsCrossed(LKPoint a, LKPoint b) const;

private:
    double width_ = 0;
    double height_ = 0;
    std::vector<LKLine> walls_;
    std::vector<Room> rooms_;
    std::vector<FloorBeacon> beacons_;
    RouteGraphData routeGraph_;
    std::vector<Waypoint> route_;
};

} // namespace samples
