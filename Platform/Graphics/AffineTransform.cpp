/*
 * Builds, combines and inverts 2-D transforms and carries sizes and rectangles through them.
 * Composition goes through concat(), whose argument order decides which step acts first. Each
 * operation returns a new value and leaves its operands alone.
 */
#include "Platform/Graphics/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace graphics {

AffineTransform AffineTransform::makeTranslation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }

AffineTransform AffineTransform::makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

AffineTransform AffineTransform::makeRotation(double radians) {
    double s = std::sin(radians), c = std::cos(radians);
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::concat(const AffineTransform& t1, const AffineTransform& t2) {
    // The matrix product t1 × t2. Scaling by 2 and then moving by 10 gives tx = 10; moving first
    // gives tx = 10 · 2 = 20.
    return {t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,           t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform AffineTransform::translated(double x, double y) const { return concat(makeTranslation(x, y), *this); }

AffineTransform AffineTransform::scaled(double sx, double sy) const { return concat(makeScale(sx, sy), *this); }

AffineTransform AffineTransform::rotated(double radians) const { return concat(makeRotation(radians), *this); }

bool AffineTransform::isInvertible() const {
    double det = a * d - b * c;
    // A NaN determinant also compares unequal to 0, so the finite test is what rejects it, along
    // with overflow.
    return det != 0 && std::isfinite(det);
}

AffineTransform AffineTransform::inverted() const {
    if (!isInvertible()) return *this;
    double det = a * d - b * c;
    // The last two terms undo the translation in the inverted axes: {2, 0, 0, 4, 10, 20} has the
    // determinant 8 and gives {0.5, 0, 0, 0.25, -5, -5}.
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

// The comparison is exact, so a rotation by a full turn, with its rounding error, does not count
// as identity.
bool AffineTransform::isIdentity() const { return *this == identity(); }

Size AffineTransform::apply(const Size& s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }

Rect AffineTransform::apply(const Rect& rect) const {
    if (rect.isNull()) return rect;
    // Rotation or a negative scale can make any corner the extreme one. A quarter turn takes (0,
    // 0, 4, 2) to (-2, 0, 2, 4), apart from rounding.
    const Point corners[] = {apply(Point{rect.minX(), rect.minY()}), apply(Point{rect.maxX(), rect.minY()}),
                             apply(Point{rect.minX(), rect.maxY()}), apply(Point{rect.maxX(), rect.maxY()})};
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

std::string AffineTransform::description() const {
    return "[" + formatCoordinate(a) + ", " + formatCoordinate(b) + ", " + formatCoordinate(c) + ", " +
           formatCoordinate(d) + ", " + formatCoordinate(tx) + ", " + formatCoordinate(ty) + "]";
}

} // namespace graphics
