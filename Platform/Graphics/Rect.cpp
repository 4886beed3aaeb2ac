/*
 * Rectangle arithmetic on edges: the operations read minX to maxY, which already allow for
 * negative sizes, and build new rectangles from them. Null is tested first in most of them,
 * because its infinite origin would otherwise enter the arithmetic.
 */
#include "Platform/Graphics/Rect.h"

#include <cmath>
#include <limits>

namespace graphics {

Rect Rect::null() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {inf, inf, 0, 0};
}

// Half the largest double, so that origin + size stays finite.
Rect Rect::infinite() {
    constexpr double big = std::numeric_limits<double>::max();
    return {-big / 2, -big / 2, big, big};
}

// Half the signed size is added, so the middle is right for negative sizes too.
double Rect::midX() const { return origin.x + size.width / 2; }
double Rect::midY() const { return origin.y + size.height / 2; }
double Rect::width() const { return std::fabs(size.width); }
double Rect::height() const { return std::fabs(size.height); }

Rect Rect::standardized() const {
    if (isNull()) return *this;
    return {minX(), minY(), width(), height()};
}

bool Rect::isInfinite() const { return *this == infinite(); }

bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

Rect Rect::unionWith(const Rect& other) const {
    // Just null is skipped; an empty rectangle with a finite origin still stretches the union to
    // its position.
    if (isNull()) return other.standardized();
    if (other.isNull()) return standardized();
    double x0 = std::min(minX(), other.minX()), y0 = std::min(minY(), other.minY());
    double x1 = std::max(maxX(), other.maxX()), y1 = std::max(maxY(), other.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::intersection(const Rect& other) const {
    if (isNull() || other.isNull()) return null();
    double x0 = std::max(minX(), other.minX()), y0 = std::max(minY(), other.minY());
    double x1 = std::min(maxX(), other.maxX()), y1 = std::min(maxY(), other.maxY());
    // The strict comparison lets touching rectangles through with a zero width or height.
    if (x1 < x0 || y1 < y0) return null();
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::integral() const {
    if (isNull()) return *this;
    // Both edges are rounded outwards before the size is taken: {{0.5, 0.5}, {1, 1}} becomes {{0,
    // 0}, {2, 2}}. Rounding the size alone would give 1 and miss the far edge.
    double x0 = std::floor(minX()), y0 = std::floor(minY());
    return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull()) return *this;
    Rect r = standardized();
    Rect result{r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy};
    // A width of 10 inset by 5 leaves an empty rectangle; inset by 6 it would be -2, which would
    // otherwise read as a valid flipped rectangle.
    if (result.size.width < 0 || result.size.height < 0) return null();
    return result;
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull()) return *this;
    return {origin.x + dx, origin.y + dy, size.width, size.height};
}

bool Rect::containsPoint(const Point& point) const {
    if (isNull()) return false;
    return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
}

bool Rect::containsRect(const Rect& other) const { return unionWith(other) == *this; }

bool Rect::intersects(const Rect& other) const { return !intersection(other).isEmpty(); }

bool Rect::operator==(const Rect& other) const {
    // Settled before comparing fields, since isNull looks at the origin alone and null rectangles
    // may differ in size.
    if (isNull() || other.isNull()) return isNull() && other.isNull();
    Rect a = standardized(), b = other.standardized();
    return a.origin == b.origin && a.size == b.size;
}

std::string Rect::description() const { return "{" + origin.description() + ", " + size.description() + "}"; }

} // namespace graphics
