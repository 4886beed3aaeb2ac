#pragma once

#include "Platform/Graphics/Rect.h"

namespace graphics {

// Distances to move each edge of a rectangle inwards (negative values move it outwards).
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    static constexpr EdgeInsets zero() { return {}; }

    constexpr bool operator==(const EdgeInsets&) const = default;

    // The rectangle with its edges moved in; an inverted result collapses to
    // Rect::null(), as insetting by more than the size does.
    Rect inset(const Rect& rect) const {
        if (rect.isNull()) return rect;
        Rect r = rect.standardized();
        Rect result{{r.origin.x + left, r.origin.y + top}, {r.size.width - left - right, r.size.height - top - bottom}};
        if (result.size.width < 0 || result.size.height < 0) return Rect::null();
        return result;
    }

    // "{top, left, bottom, right}"
    std::string description() const {
        return "{" + formatCoordinate(top) + ", " + formatCoordinate(left) + ", " + formatCoordinate(bottom) + ", " +
               formatCoordinate(right) + "}";
    }
};

} // namespace graphics
