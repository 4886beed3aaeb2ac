#pragma once

#include <string>

namespace samples {

// Floor plans of curves for tests and benchmarks, each of one group on a
// plan of 1000 by 1000 units (an arena with rooms has two): the rows of
// seats of an arena, a floor of rounded desks, a hall of columns, the doors
// of a corridor of rooms, and what no editor makes but the reader accepts,
// many circles drawn on one another, a spiral of countless turns, and
// countless tiny strokes or stars drawn on one another, which make Cairo
// work hardest for each segment.
class CurvedPlans {
public:
    static constexpr double side = 1000;
    // A room's box, in plan units.
    struct Box {
        double x, y, width, height;
    };

    // `rows` rows of seats, stroked circles one unit wide about the plan's
    // middle, from a radius of 60 to one of 490 (1,000 rows lie 0.43
    // units apart).
    static std::string arena(int rows);
    // The rows of arena(rows) in a group "Rows", and arenaRoomCount filled
    // red rooms in a group "Rooms" after them, each inside one square of
    // 64 units.
    static constexpr int arenaRoomCount = 21;
    static std::string arenaWithRooms(int rows);
    static Box arenaRoom(int room);
    // `count` filled desks of 4 by 2 units with corners rounded by 0.5, on
    // a grid over the plan.
    static std::string roundedDesks(int count);
    // `count` filled circular columns of radius 1.5 on a grid over the plan.
    static std::string columns(int count);
    // `count` stroked doors, each a leaf of 8 units and the quarter circle
    // it swings through, on a grid over the plan.
    static std::string doorSwings(int count);
    // `count` stroked circles one unit wide, each of radius 400 about the
    // plan's middle.
    static std::string identicalCircles(int count);
    // A stroked line winding `turns` times about the plan's middle, out to
    // a radius of 490, each turn four curves, in paths of 10,000 turns.
    static std::string spiral(int turns);
    // `count` stroked segments a quarter of a unit long, one unit wide, with
    // round caps (or butt ones), at random in a square of 115 units (one
    // tile of a floor of 4,096 pixels), in paths of 10,000 segments.
    static std::string tinySegments(int count, bool roundCaps);
    // `count` stroked triangles a third of a unit a side, one unit wide, in
    // that square, in paths of 10,000 triangles.
    static std::string tinyTriangles(int count);
    // `count` filled stars of `points` corners, alternately at a radius of
    // 490 and of 20 about the plan's middle, each turned a little from the
    // one before, so that their edges cross one another near the middle.
    static std::string stars(int count, int points);

    // Plans of groups and strokes whose cost lies in what Cairo makes of
    // them rather than in their segments:
    // `count` top-level groups, each one filled path of two squares
    // `square` units a side (0: empty squares) at opposite corners of the
    // plan, each casting a shadow, or drawn at half opacity;
    enum class GroupPass { shadow, opacity };
    static std::string cornerGroups(int count, double square, GroupPass pass);
    // `count` carets, two strokes 10 units long meeting at an apex of 12
    // degrees, 20 units wide with miter joins (their tips up to 4.8 widths
    // past the apex) or bevel joins, at random over the plan, turned at
    // random, in paths of 10,000 carets; `closed`, each drawn from its apex
    // and closed by its base, so that the join at the apex closes it;
    static std::string carets(int count, bool miterJoins, bool closed = false);
    // `count` stroked chains of 500 cubic curves each, wandering over the
    // plan in steps of about 20 units;
    static std::string bezierChains(int count);
    // `lines` dashed lines across the plan, half of them level and half
    // upright, each drawn as its dashes (0.9 units long, 1.9 units apart:
    // about 534 a line), and arenaRoomCount filled red rooms after them.
    static std::string dashedLinesWithRooms(int lines);

    // Plans as drawing programs export site and building plans, each of
    // one group "Lines" and arenaRoomCount filled red rooms after it:
    // `count` closed wavy rings about the plan's middle (contour lines), of
    // `points` points each, from a radius of 20 to one of 480, stroked half
    // a unit wide, or filled, wound one way and the other by turns;
    static std::string contourRings(int count, int points, bool filled);
    // `count` lines across the plan at 45 degrees, each a polyline of
    // `segments` segments a little off the straight, stroked `width` wide,
    // with round joins or miter ones.
    static std::string polylines(int count, int segments, double width, bool roundJoins);
};

} // namespace samples
