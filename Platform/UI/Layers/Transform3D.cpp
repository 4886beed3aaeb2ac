/*
 * Builds, combines, inverts and applies 4×4 transforms under the row-vector convention: a point
 * multiplies the matrix from the left, so translation sits in the fourth row. Products and full
 * inverses go through a plain array form that can be indexed in loops. Points take another path:
 * they lie in the plane z = 0, so mapping them forward or back needs only a 3×3 part of the matrix
 * and a division by w. The two inversions can therefore disagree about whether a transform is
 * invertible.
 */
#include "Platform/UI/Layers/Transform3D.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace ui {

namespace {

using Matrix = std::array<std::array<double, 4>, 4>;

Matrix toMatrix(const Transform3D& t) {
    return {{{t.m11, t.m12, t.m13, t.m14},
             {t.m21, t.m22, t.m23, t.m24},
             {t.m31, t.m32, t.m33, t.m34},
             {t.m41, t.m42, t.m43, t.m44}}};
}

// The values are listed row by row, and this must stay the field order of Transform3D.
Transform3D fromMatrix(const Matrix& m) {
    return {m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3],
            m[2][0], m[2][1], m[2][2], m[2][3], m[3][0], m[3][1], m[3][2], m[3][3]};
}

// Gauss-Jordan elimination with partial pivoting; false when singular.
bool invert(Matrix m, Matrix& inverse) {
    // `m` is a by-value working copy. While it is reduced to the identity, the same row operations
    // turn `inverse` from the identity into the result.
    inverse = {};
    for (int i = 0; i < 4; ++i) inverse[i][i] = 1;
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
            if (std::abs(m[row][column]) > std::abs(m[pivot][column])) pivot = row;
        // The limit is absolute, not relative to the matrix's size: a scale of 1e-13 on one axis
        // counts as singular. `inverse` is then left half-reduced, so callers must ignore it.
        if (std::abs(m[pivot][column]) < 1e-12) return false;
        std::swap(m[pivot], m[column]);
        std::swap(inverse[pivot], inverse[column]);
        // Copied first, because the loop overwrites this entry with 1 when k reaches `column`.
        const double scale = m[column][column];
        for (int k = 0; k < 4; ++k) {
            m[column][k] /= scale;
            inverse[column][k] /= scale;
        }
        for (int row = 0; row < 4; ++row) {
            if (row == column) continue;
            const double factor = m[row][column];
            if (factor == 0) continue;
            for (int k = 0; k < 4; ++k) {
                m[row][k] -= factor * m[column][k];
                inverse[row][k] -= factor * inverse[column][k];
            }
        }
    }
    return true;
}

// The plane z = 0 maps through the rows x, y and w of the matrix: a 3×3
// homography over (x, y, 1).
using Homography = std::array<std::array<double, 3>, 3>;

// Index 2 stands for w as a column and for the translation as a row. The third row of the
// transform drops out because it is multiplied by z = 0.
Homography planeHomography(const Transform3D& t) {
    return {{{t.m11, t.m12, t.m14}, {t.m21, t.m22, t.m24}, {t.m41, t.m42, t.m44}}};
}

graphics::Point applyHomography(const Homography& h, graphics::Point p) {
    const double x = p.x * h[0][0] + p.y * h[1][0] + h[2][0];
    const double y = p.x * h[0][1] + p.y * h[1][1] + h[2][1];
    const double w = p.x * h[0][2] + p.y * h[1][2] + h[2][2];
    // The perspective division; w is 1 for an affine transform, which leaves x and y as they are.
    return {x / w, y / w};
}

} // namespace

Transform3D Transform3D::makeTranslation(double tx, double ty, double tz) {
    Transform3D t;
    t.m41 = tx;
    t.m42 = ty;
    t.m43 = tz;
    return t;
}

Transform3D Transform3D::makeScale(double sx, double sy, double sz) {
    Transform3D t;
    t.m11 = sx;
    t.m22 = sy;
    t.m33 = sz;
    return t;
}

Transform3D Transform3D::makeRotation(double radians, double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    // An axis without direction gives no rotation. Any other axis is normalised, so (0, 0, 5)
    // turns like (0, 0, 1).
    if (length == 0) return identity();
    x /= length;
    y /= length;
    z /= length;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double v = 1 - c;
    Transform3D t;
    t.m11 = x * x * v + c;
    // The signs of the s terms follow the row-vector convention: a quarter turn about z gives m12
    // = 1 and takes (1, 0) to (0, 1), up to rounding.
    t.m12 = x * y * v + z * s;
    t.m13 = x * z * v - y * s;
    t.m21 = x * y * v - z * s;
    t.m22 = y * y * v + c;
    t.m23 = y * z * v + x * s;
    t.m31 = x * z * v + y * s;
    t.m32 = y * z * v - x * s;
    t.m33 = z * z * v + c;
    return t;
}

Transform3D Transform3D::makeAffineTransform(const graphics::AffineTransform& a) {
    Transform3D t;
    t.m11 = a.a;
    t.m12 = a.b;
    t.m21 = a.c;
    t.m22 = a.d;
    t.m41 = a.tx;
    t.m42 = a.ty;
    return t;
}

// The product t1 · t2 applies t1 to a point first, then t2; swapping the arguments generally
// changes the result.
Transform3D Transform3D::concat(const Transform3D& t1, const Transform3D& t2) {
    const Matrix a = toMatrix(t1);
    const Matrix b = toMatrix(t2);
    Matrix product{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            for (int k = 0; k < 4; ++k) product[row][column] += a[row][k] * b[k][column];
    return fromMatrix(product);
}

// The new step goes in front of the existing transform, so its offsets are in the untransformed
// coordinates. A scale by 2 translated by 10 has m41 = 20 and takes x = 1 to (1 + 10) · 2 = 22.
Transform3D Transform3D::translated(double tx, double ty, double tz) const {
    return concat(makeTranslation(tx, ty, tz), *this);
}

Transform3D Transform3D::scaled(double sx, double sy, double sz) const { return concat(makeScale(sx, sy, sz), *this); }

Transform3D Transform3D::rotated(double radians, double x, double y, double z) const {
    return concat(makeRotation(radians, x, y, z), *this);
}

// A singular transform comes back unchanged, so a caller that must tell the cases apart asks
// isInvertible() first.
Transform3D Transform3D::inverted() const {
    Matrix inverse;
    return invert(toMatrix(*this), inverse) ? fromMatrix(inverse) : *this;
}

bool Transform3D::isInvertible() const {
    Matrix inverse;
    return invert(toMatrix(*this), inverse);
}

bool Transform3D::isIdentity() const { return *this == identity(); }

// The comparisons are exact, without tolerance, and a z translation or z scale alone makes this
// false.
bool Transform3D::isAffine() const {
    return m13 == 0 && m14 == 0 && m23 == 0 && m24 == 0 && m31 == 0 && m32 == 0 && m33 == 1 && m34 == 0 && m43 == 0 &&
           m44 == 1;
}

// Drops the other ten entries without checking them; the result is equivalent only when isAffine()
// holds.
graphics::AffineTransform Transform3D::affineTransform() const { return {m11, m12, m21, m22, m41, m42}; }

graphics::Point Transform3D::apply(graphics::Point point) const {
    return applyHomography(planeHomography(*this), point);
}

// Inverts only the plane's mapping. A scale of (2, 2, 0) has no 4×4 inverse, yet (4, 4) comes back
// here as (2, 2).
graphics::Point Transform3D::applyInverse(graphics::Point point) const {
    const Homography h = planeHomography(*this);
    const double det = h[0][0] * (h[1][1] * h[2][2] - h[1][2] * h[2][1]) -
                       h[0][1] * (h[1][0] * h[2][2] - h[1][2] * h[2][0]) +
                       h[0][2] * (h[1][0] * h[2][1] - h[1][1] * h[2][0]);
    // The plane is seen edge-on or collapsed, as after a quarter turn about x, so no single point
    // answers. Callers must test for NaN with std::isnan, since NaN compares unequal even to
    // itself.
    if (std::abs(det) < 1e-12) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan};
    }
    // The adjugate over the determinant.
    Homography inverse;
    inverse[0][0] = (h[1][1] * h[2][2] - h[1][2] * h[2][1]) / det;
    inverse[0][1] = (h[0][2] * h[2][1] - h[0][1] * h[2][2]) / det;
    inverse[0][2] = (h[0][1] * h[1][2] - h[0][2] * h[1][1]) / det;
    inverse[1][0] = (h[1][2] * h[2][0] - h[1][0] * h[2][2]) / det;
    inverse[1][1] = (h[0][0] * h[2][2] - h[0][2] * h[2][0]) / det;
    inverse[1][2] = (h[0][2] * h[1][0] - h[0][0] * h[1][2]) / det;
    inverse[2][0] = (h[1][0] * h[2][1] - h[1][1] * h[2][0]) / det;
    inverse[2][1] = (h[0][1] * h[2][0] - h[0][0] * h[2][1]) / det;
    inverse[2][2] = (h[0][0] * h[1][1] - h[0][1] * h[1][0]) / det;
    return applyHomography(inverse, point);
}

std::string Transform3D::description() const {
    const Matrix m = toMatrix(*this);
    std::string text = "[";
    for (int row = 0; row < 4; ++row) {
        if (row > 0) text += "; ";
        for (int column = 0; column < 4; ++column) {
            if (column > 0) text += ", ";
            text += graphics::formatCoordinate(m[row][column]);
        }
    }
    return text + "]";
}

} // namespace ui
