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

// A point of a walking route, how long the walker stands there, and on
// which floor of a building (an index into the walk simulator's floors);
// two successive waypoints on different floors are joined by a climb.
struct Waypoint {
    LKPoint point;
    double pause = 0; // seconds
    int floor = 0;
};

// The route graph as plain data: nodes and the node pairs that segments join.
struct RouteGraphData {
    std::vector<LKPoint> nodes;
    std::vector<std::pair<int, int>> segments;
};

// A room of a corridor floor: it spans x0 to x1 and opens on the corridor
// through a door centred at `door`.
struct CorridorRoom {
    std::string name;
    double x0, x1, door;
};

class SampleFloor {
public:
    // About 40 m by 20 m: a corridor from west to east, four rooms north of
    // it and three south of it, twelve beacons (numbers 1 to 12).
    static SampleFloor standard();
    // The floor above it, of the same outline and corridor, so that stairs
    // and a lift at the corridor's ends join the two: four rooms north, three
    // south, eleven beacons (numbers 21 to 31). No route.
    static SampleFloor firstFloor();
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
    // A 40 m by 20 m floor with the corridor from west to east between y 8
    // and 12, rooms `north` and `south` of it (west to east, each wall
    // between two rooms at the first one's x1) and a route graph along the
    // corridor's centre line from x 1 to x 39 with a branch through every
    // door to the middle of its room.
    static SampleFloor corridorFloor(const std::vector<CorridorRoom>& north, const std::vector<CorridorRoom>& south,
                                     std::vector<FloorBeacon> beacons);

    double width_ = 0;
    double height_ = 0;
    std::vector<LKLine> walls_;
    std::vector<Room> rooms_;
    std::vector<FloorBeacon> beacons_;
    RouteGraphData routeGraph_;
    std::vector<Waypoint> route_;
};

} // namespace samples
