#pragma once

#include "Platform/Graphics/Point.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/Graphics/Size.h"

#include <string>

namespace graphics {

// A 2-D affine transform, as the row-vector matrix
//   | a  b  0 |
//   | c  d  0 |
//   | tx ty 1 |
// mapping (x, y) to (a·x + c·y + tx, b·x + d·y + ty). Positive rotation angles
// turn +x towards +y, which is clockwise on a y-down screen.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr AffineTransform identity() { return {}; }
    static AffineTransform makeTranslation(double tx, double ty);
    static AffineTransform makeScale(double sx, double sy);
    static AffineTransform makeRotation(double radians);
    // t1 applied first, then t2.
    static AffineTransform concat(const AffineTransform& t1, const AffineTransform& t2);

    // These apply the new operation before this transform:
    // t.translated(x, y) == concat(makeTranslation(x, y), t).
    AffineTransform translated(double tx, double ty) const;
    AffineTransform scaled(double sx, double sy) const;
    AffineTransform rotated(double radians) const;
    // This transform followed by other.
    AffineTransform concatenating(const AffineTransform& other) const { return concat(*this, other); }
    // The inverse; a singular transform is returned unchanged.
    AffineTransform inverted() const;
    bool isInvertible() const;

    bool isIdentity() const;
    constexpr bool operator==(const AffineTransform&) const = default;

    Point apply(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Sizes are vectors: no translation, and the result may be negative.
    Size apply(const Size& size) const;
    // The bounding box of the four transformed corners; null stays null.
    Rect apply(const Rect& rect) const;

    // "[a, b, c, d, tx, ty]"
    std::string description() const;
};

} // namespace graphics
