/*
 * Builds floor plans as walls, rooms, beacons and, for corridor floors, a route graph. Both
 * corridor floors go through one builder, which uses the same door positions for the wall openings
 * and for the graph's branches, so that each branch passes through an opening. A floor made from
 * an outline is a single room whose edges are its walls. The wall count then works on the finished
 * wall list with a strict segment crossing test.
 */
#include "Samples/WalkSimulator/SampleFloor.h"

#include <algorithm>

namespace samples {

namespace {

// Metres, shared by both corridor floors, so that their outlines and corridors coincide. The
// corridor's centre line comes out at y 10.
constexpr double kWidth = 40;
constexpr double kHeight = 20;
constexpr double kCorridorTop = 8;
constexpr double kCorridorBottom = 12;
constexpr double kCorridorMiddle = (kCorridorTop + kCorridorBottom) / 2;
constexpr double kDoorWidth = 1.2;
// Beacons hang on a wall, this far out into the room they face.
constexpr double kBeaconInset = 0.15;

// A horizontal wall at y from x0 to x1 with door openings centred at doors.
void addWallWithDoors(std::vector<LKLine>& walls, double y, double x0, double x1, std::vector<double> doors) {
    // Each piece of wall runs from the previous opening to the next, so the doors must be in
    // ascending order.
    std::sort(doors.begin(), doors.end());
    double x = x0;
    for (double door : doors) {
        // Doors at 5 and 15 in a wall from 0 to 40 leave the pieces 0 to 4.4, 5.6 to 14.4 and,
        // after the loop, 15.6 to 40. Doors closer than kDoorWidth would make a piece run
        // backwards.
        walls.push_back({{x, y}, {door - kDoorWidth / 2, y}});
        x = door + kDoorWidth / 2;
    }
    walls.push_back({{x, y}, {x1, y}});
}

Room rectangleRoom(std::string name, double x0, double y0, double x1, double y1) {
    return {std::move(name), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

// Twice the signed area of the triangle o, a, b: its sign tells on which side of the line through
// o and a the point b lies, and zero means on the line.
double cross(LKPoint o, LKPoint a, LKPoint b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Proper crossing: each segment's ends lie strictly on both sides of the other.
bool crosses(LKLine s, LKLine t) {
    double d1 = cross(s.a, s.b, t.a), d2 = cross(s.a, s.b, t.b);
    double d3 = cross(t.a, t.b, s.a), d4 = cross(t.a, t.b, s.b);
    // The strict comparisons make a touching end, or two segments on one line, count as no
    // crossing.
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

} // namespace

SampleFloor SampleFloor::corridorFloor(const std::vector<CorridorRoom>& north, const std::vector<CorridorRoom>& south,
                                       std::vector<FloorBeacon> beacons) {
    SampleFloor floor;
    floor.width_ = kWidth;
    floor.height_ = kHeight;

    std::vector<double> northDoors, southDoors;
    for (const CorridorRoom& room : north) northDoors.push_back(room.door);
    for (const CorridorRoom& room : south) southDoors.push_back(room.door);
    auto& walls = floor.walls_;
    walls.push_back({{0, 0}, {kWidth, 0}});
    walls.push_back({{kWidth, 0}, {kWidth, kHeight}});
    walls.push_back({{kWidth, kHeight}, {0, kHeight}});
    walls.push_back({{0, kHeight}, {0, 0}});
    addWallWithDoors(walls, kCorridorTop, 0, kWidth, northDoors);
    addWallWithDoors(walls, kCorridorBottom, 0, kWidth, southDoors);
    // A dividing wall stands at the x1 of each room but the last, whose x1 is the outer wall. The
    // next room's x0 must equal that x1. Writing `i + 1 <` keeps an empty list from wrapping
    // around.
    for (std::size_t i = 0; i + 1 < north.size(); ++i) walls.push_back({{north[i].x1, 0}, {north[i].x1, kCorridorTop}});
    for (std::size_t i = 0; i + 1 < south.size(); ++i)
        walls.push_back({{south[i].x1, kCorridorBottom}, {south[i].x1, kHeight}});

    for (const CorridorRoom& room : north)
        floor.rooms_.push_back(rectangleRoom(room.name, room.x0, 0, room.x1, kCorridorTop));
    // The picture recognises the corridor by this exact name and fills it in its own colour.
    floor.rooms_.push_back(rectangleRoom("Corridor", 0, kCorridorTop, kWidth, kCorridorBottom));
    for (const CorridorRoom& room : south)
        floor.rooms_.push_back(rectangleRoom(room.name, room.x0, kCorridorBottom, room.x1, kHeight));
    floor.beacons_ = std::move(beacons);

    // Route graph: the corridor's centre line with a branch through every
    // door to the middle of its room.
    RouteGraphData& graph = floor.routeGraph_;
    std::vector<double> stops{1, kWidth - 1};
    stops.insert(stops.end(), northDoors.begin(), northDoors.end());
    stops.insert(stops.end(), southDoors.begin(), southDoors.end());
    // Sorting makes neighbours in the list neighbours along the corridor, so that joining i to i +
    // 1 never skips a door. The standard floor has the stops 1, 5, 7, 15, 20.5, 25, 33.5, 35 and
    // 39, which give nine nodes and eight segments.
    std::sort(stops.begin(), stops.end());
    for (double x : stops) graph.nodes.push_back({x, kCorridorMiddle});
    for (int i = 0; i + 1 < static_cast<int>(stops.size()); ++i) graph.segments.emplace_back(i, i + 1);
    auto branch = [&](double x, double roomY) {
        // The corridor nodes were added first and in this order, so a stop's index is also its
        // node's index: door 5 is node 1. The exact comparison works because `stops` holds copies
        // of the same values.
        int door = static_cast<int>(std::find(stops.begin(), stops.end(), x) - stops.begin());
        graph.nodes.push_back({x, roomY});
        graph.segments.emplace_back(door, static_cast<int>(graph.nodes.size()) - 1);
    };
    // The branches end at y 4 in the north rooms and at y 16 in the south rooms.
    for (double x : northDoors) branch(x, kCorridorTop / 2);
    for (double x : southDoors) branch(x, (kCorridorBottom + kHeight) / 2);
    return floor;
}

SampleFloor SampleFloor::standard() {
    const double in = kBeaconInset;
    // Beacons 7, 8 and 9 hang on the corridor's side of its walls, 5 and 6 at its two ends, and
    // the others on the outer walls of the rooms.
    SampleFloor floor = corridorFloor(
        {{"Meeting room", 0, 10, 5}, {"Office A", 10, 20, 15}, {"Office B", 20, 30, 25}, {"Kitchen", 30, kWidth, 35}},
        {{"Lab", 0, 14, 7}, {"Open space", 14, 27, 20.5}, {"Storage", 27, kWidth, 33.5}},
        {
            {1, {5, in}},
            {2, {15, in}},
            {3, {25, in}},
            {4, {35, in}},
            {5, {in, kCorridorMiddle}},
            {6, {kWidth - in, kCorridorMiddle}},
            {7, {12, kCorridorTop + in}},
            {8, {28, kCorridorTop + in}},
            {9, {24, kCorridorBottom - in}},
            {10, {7, kHeight - in}},
            {11, {20.5, kHeight - in}},
            {12, {33.5, kHeight - in}},
        });

    const double c = kCorridorMiddle;
    // A second value is the pause in seconds; without it the walker does not stop. The route
    // returns to the centre line after each room and moves sideways only there, so every leg into
    // a room goes through its door. A new waypoint that cuts a corner would lead through a wall.
    floor.route_ = {
        {{2, c}, 4}, {{5, c}},  {{5, 4.5}, 4},  {{5, c}},  {{20.5, c}},    {{20.5, 16}, 5},
        {{20.5, c}}, {{25, c}}, {{25, 4}, 3},   {{25, c}}, {{33.5, c}},    {{33.5, 16.5}, 4},
        {{33.5, c}}, {{35, c}}, {{35, 3.5}, 3}, {{35, c}}, {{38.5, c}, 2},
    };
    return floor;
}

SampleFloor SampleFloor::firstFloor() {
    const double in = kBeaconInset;
    // The numbers from 21 up do not overlap the standard floor's 1 to 12, so a number names one
    // beacon across both floors.
    return corridorFloor(
        {{"Library", 0, 14, 7}, {"Quiet room", 14, 22, 18}, {"Board room", 22, 32, 27}, {"Café", 32, kWidth, 36}},
        {{"Studio", 0, 16, 8}, {"Toilets", 16, 22, 19}, {"Training room", 22, kWidth, 31}},
        {
            {21, {7, in}},
            {22, {18, in}},
            {23, {27, in}},
            {24, {36, in}},
            {25, {in, kCorridorMiddle}},
            {26, {kWidth - in, kCorridorMiddle}},
            {27, {14, kCorridorTop + in}},
            {28, {30, kCorridorBottom - in}},
            {29, {8, kHeight - in}},
            {30, {19, kHeight - in}},
            {31, {31, kHeight - in}},
        });
}

SampleFloor SampleFloor::fromOutline(std::string name, const std::vector<LKPoint>& outline,
                                     std::vector<FloorBeacon> beacons) {
    SampleFloor floor;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const LKPoint& a = outline[i];
        // The modulo joins the last point back to the first.
        const LKPoint& b = outline[(i + 1) % outline.size()];
        floor.width_ = std::max(floor.width_, a.x);
        floor.height_ = std::max(floor.height_, a.y);
        // Skips edges without length, as when an outline repeats its first point at the end.
        if (a.x != b.x || a.y != b.y) floor.walls_.push_back({a, b});
    }
    floor.rooms_.push_back({std::move(name), outline});
    floor.beacons_ = std::move(beacons);
    return floor;
}

// On the standard floor, (5, 4) to (15, 4) crosses the wall at x 10 and gives 1, while (5, 4) to
// (5, 10) passes through a door opening and gives 0.
int SampleFloor::wallsCrossed(LKPoint a, LKPoint b) const {
    return static_cast<int>(std::count_if(walls_.begin(), walls_.end(), [&](const LKLine& wall) {
        return crosses({a, b}, wall);
    }));
}

} // namespace samples
