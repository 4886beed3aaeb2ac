#pragma once

#include <string>

namespace samples {

// Floor plans of curves for tests and benchmarks, each of one group on a
// plan of 1000 by 1000 units: the rows of seats of an arena, a floor of
// rounded desks, a hall of columns, the doors of a corridor of rooms, and
// what no editor makes but the reader accepts, many circles drawn on one
// another and a spiral of countless turns.
class CurvedPlans {
public:
    static constexpr double side = 1000;

    // `rows` rows of seats, stroked circles one unit wide about the plan's
    // middle, from a radius of 60 to one of 490 (1,000 rows lie 0.43
    // units apart).
    static std::string arena(int rows);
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
};

} // namespace samples
