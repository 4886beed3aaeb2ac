#pragma once

#include "Platform/Graphics/Point.h"
#include "Platform/Graphics/Size.h"

#include <limits>
#include <string>

namespace graphics {

// A rectangle in a y-down space. The size may be negative; every operation
// below works on the standardized rectangle (non-negative size), so
// {{10, 10}, {-10, -10}} and {{0, 0}, {10, 10}} are the same rectangle.
//
// Rect::null() (origin at +infinity, zero size) is the "no rectangle" value:
// it is the result of intersecting disjoint rectangles and the identity of
// unionWith. Rect::infinite() covers the whole plane.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point origin, Size size) : origin(origin), size(size) {}
    constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    static constexpr Rect zero() { return {}; }
    static Rect null();
    static Rect infinite();

    double minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
    double midX() const;
    double maxX() const { return size.width < 0 ? origin.x : origin.x + size.width; }
    double minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
    double midY() const;
    double maxY() const { return size.height < 0 ? origin.y : origin.y + size.height; }
    double width() const;  // absolute
    double height() const; // absolute
    Point center() const { return {midX(), midY()}; }

    Rect standardized() const;
    bool isNull() const {
        return origin.x == std::numeric_limits<double>::infinity() &&
               origin.y == std::numeric_limits<double>::infinity();
    }
    bool isInfinite() const;
    // Null, or zero width or height.
    bool isEmpty() const;

    // The smallest rectangle containing both; a null side contributes nothing.
    Rect unionWith(const Rect& other) const;
    // The common part; Rect::null() when they do not meet. Rectangles that
    // only touch give a zero-width (or zero-height) rectangle.
    Rect intersection(const Rect& other) const;
    // The smallest rectangle with integral origin and size containing this one.
    Rect integral() const;
    // Moves each side in by dx (left and right) and dy (top and bottom);
    // negative values grow it. An inverted result is Rect::null().
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;

    // Min edges are inside, max edges are not.
    bool containsPoint(const Point& point) const;
    // True when the union of both is this rectangle (a null rect is contained in any rect).
    bool containsRect(const Rect& other) const;
    // True when the intersection is not empty (touching edges do not intersect).
    bool intersects(const Rect& other) const;

    // Compares standardized rectangles; null equals null.
    bool operator==(const Rect& other) const;

    // "{{x, y}, {width, height}}"
    std::string description() const;
};

} // namespace graphics
