#pragma once

namespace location {

// A position on the earth in degrees (WGS 84).
struct Coordinate2D {
    double latitude = 0;
    double longitude = 0;

    constexpr bool operator==(const Coordinate2D&) const = default;
};

} // namespace location
