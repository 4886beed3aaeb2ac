#pragma once

#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Point.h"

#include <string>

namespace ui {

// A 3-D transform of layers, as the row-vector 4×4 matrix
//   | m11 m12 m13 m14 |
//   | m21 m22 m23 m24 |
//   | m31 m32 m33 m34 |
//   | m41 m42 m43 m44 |
// mapping (x, y, z, 1) to (x, y, z, 1) · M, then dividing by the fourth
// component. The 2-D part matches graphics::AffineTransform: a = m11, b = m12,
// c = m21, d = m22, tx = m41, ty = m42, and positive angles about z turn +x
// towards +y (clockwise on a y-down screen). Perspective lives in m14, m24,
// m34 (m34 = -1 / eye distance is the usual choice).
struct Transform3D {
    double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    double m41 = 0, m42 = 0, m43 = 0, m44 = 1;

    static constexpr Transform3D identity() { return {}; }
    static Transform3D makeTranslation(double tx, double ty, double tz = 0);
    static Transform3D makeScale(double sx, double sy, double sz = 1);
    // A rotation by `radians` about the axis (x, y, z); a zero axis gives the
    // identity. About (0, 0, 1) it equals AffineTransform::makeRotation.
    static Transform3D makeRotation(double radians, double x, double y, double z);
    static Transform3D makeAffineTransform(const graphics::AffineTransform& transform);
    // t1 applied first, then t2.
    static Transform3D concat(const Transform3D& t1, const Transform3D& t2);

    // These apply the new operation before this transform:
    // t.translated(x, y, z) == concat(makeTranslation(x, y, z), t).
    Transform3D translated(double tx, double ty, double tz = 0) const;
    Transform3D scaled(double sx, double sy, double sz = 1) const;
    Transform3D rotated(double radians, double x, double y, double z) const;
    // This transform followed by other.
    Transform3D concatenating(const Transform3D& other) const { return concat(*this, other); }
    // The inverse; a singular transform is returned unchanged.
    Transform3D inverted() const;
    bool isInvertible() const;

    bool isIdentity() const;
    // True when the matrix only maps the plane to itself in 2-D: no
    // perspective, no z coupling and m33 = m44 = 1.
    bool isAffine() const;
    // The 2-D part (m11, m12, m21, m22, m41, m42), whatever the rest holds.
    graphics::AffineTransform affineTransform() const;

    // A point of the z = 0 plane, transformed and projected back onto it
    // (perspective divide included).
    graphics::Point apply(graphics::Point point) const;
    // The point of the z = 0 plane that apply() maps to `point`; NaN
    // coordinates when the plane collapses (a zero scale, an edge-on turn).
    graphics::Point applyInverse(graphics::Point point) const;

    constexpr bool operator==(const Transform3D&) const = default;

    // "[m11, m12, m13, m14; m21, …; m41, m42, m43, m44]"
    std::string description() const;
};

} // namespace ui
