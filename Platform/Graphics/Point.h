#pragma once

#include <string>

namespace graphics {

// A number as geometry descriptions print it: the shortest form that reads
// back to the same double up to 15 significant digits ("10", "0.5", "-inf").
std::string formatCoordinate(double value);

// A location in a y-down coordinate space (origin at the top left).
struct Point {
    double x = 0;
    double y = 0;

    static constexpr Point zero() { return {}; }

    constexpr bool operator==(const Point&) const = default;

    // "{x, y}"
    std::string description() const { return "{" + formatCoordinate(x) + ", " + formatCoordinate(y) + "}"; }
};

} // namespace graphics
