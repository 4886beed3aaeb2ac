#pragma once

#include "Platform/Graphics/Point.h"

#include <string>

namespace graphics {

// A width and height; either may be negative (a rectangle extending up or left).
struct Size {
    double width = 0;
    double height = 0;

    static constexpr Size zero() { return {}; }

    constexpr bool operator==(const Size&) const = default;

    // "{width, height}"
    std::string description() const { return "{" + formatCoordinate(width) + ", " + formatCoordinate(height) + "}"; }
};

} // namespace graphics
