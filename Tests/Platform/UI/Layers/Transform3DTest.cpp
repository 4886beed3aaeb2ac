/*
 * Holds the 4×4 layer transform to two references: the plane's affine transform, and points or
 * matrices worked out by hand. Points go through apply() and come back through applyInverse(), so
 * the two are checked against each other as well. Sines and cosines round, so those comparisons
 * allow a small tolerance; exact equality is asked only where both sides should be the same
 * matrix.
 */
#include "Platform/UI/Layers/Transform3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using graphics::AffineTransform;
using graphics::Point;
using ui::Transform3D;

namespace {

void expectNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

} // namespace

TEST(Transform3DTest, MatchesTheAffineTransformsOnThePlane) {
    struct Case {
        const char* name;
        Transform3D transform;
        AffineTransform affine;
    };
    // Thirty degrees, where sine and cosine differ, so a swapped or wrongly signed entry shows.
    const double angle = std::numbers::pi / 6;
    const Case cases[] = {
        {"translation", Transform3D::makeTranslation(3, -4), AffineTransform::makeTranslation(3, -4)},
        {"scale", Transform3D::makeScale(2, 0.5), AffineTransform::makeScale(2, 0.5)},
        {"rotation about z", Transform3D::makeRotation(angle, 0, 0, 1), AffineTransform::makeRotation(angle)},
        {"scaled then rotated then moved", Transform3D::makeTranslation(10, 20).scaled(2, 3).rotated(angle, 0, 0, 1),
         AffineTransform::makeTranslation(10, 20).scaled(2, 3).rotated(angle)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.transform.isAffine());
        const AffineTransform a = c.transform.affineTransform();
        EXPECT_NEAR(a.a, c.affine.a, 1e-12);
        EXPECT_NEAR(a.b, c.affine.b, 1e-12);
        EXPECT_NEAR(a.c, c.affine.c, 1e-12);
        EXPECT_NEAR(a.d, c.affine.d, 1e-12);
        EXPECT_NEAR(a.tx, c.affine.tx, 1e-12);
        EXPECT_NEAR(a.ty, c.affine.ty, 1e-12);
        expectNear(c.transform.apply({7, -2}), c.affine.apply(Point{7, -2}));
        expectNear(Transform3D::makeAffineTransform(c.affine).apply({7, -2}), c.affine.apply(Point{7, -2}));
        expectNear(c.transform.applyInverse(c.transform.apply({7, -2})), {7, -2});
    }
}

TEST(Transform3DTest, ConcatenatesInOrderAndInverts) {
    const Transform3D move = Transform3D::makeTranslation(10, 0);
    const Transform3D turn = Transform3D::makeRotation(std::numbers::pi / 2, 0, 0, 1);
    // Moved first, then turned: (1, 0) → (11, 0) → (0, 11).
    expectNear(Transform3D::concat(move, turn).apply({1, 0}), {0, 11});
    expectNear(move.concatenating(turn).apply({1, 0}), {0, 11});
    // translated() applies the translation before the receiver.
    EXPECT_EQ(turn.translated(10, 0), Transform3D::concat(move, turn));

    const Transform3D t = Transform3D::makeScale(2, 4, 8).rotated(0.3, 1, 2, 3).translated(5, 6, 7);
    const Transform3D product = Transform3D::concat(t, t.inverted());
    // Reads the sixteen entries as one array from m11 on, which needs them declared in a row. With
    // four to a row, the indices 0, 5, 10 and 15 are the diagonal.
    const double* m = &product.m11;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], i % 5 == 0 ? 1 : 0, 1e-12) << i;
    EXPECT_TRUE(t.isInvertible());
    EXPECT_FALSE(t.isAffine());

    // Flattening x leaves nothing to invert: inverted() hands back the receiver, while
    // applyInverse() answers NaN.
    const Transform3D singular = Transform3D::makeScale(0, 1);
    EXPECT_FALSE(singular.isInvertible());
    EXPECT_EQ(singular.inverted(), singular);
    EXPECT_TRUE(std::isnan(singular.applyInverse({1, 1}).x));
}

TEST(Transform3DTest, RotationsAboutXAndYFoldThePlane) {
    // Half a turn about y mirrors x; about x mirrors y.
    expectNear(Transform3D::makeRotation(std::numbers::pi, 0, 1, 0).apply({3, 4}), {-3, 4});
    expectNear(Transform3D::makeRotation(std::numbers::pi, 1, 0, 0).apply({3, 4}), {3, -4});
    // An axis of no length gives no direction to turn about, so the result is the identity.
    EXPECT_TRUE(Transform3D::makeRotation(1, 0, 0, 0).isIdentity());
}

TEST(Transform3DTest, PerspectiveDividesAndInvertsOnThePlane) {
    Transform3D perspective;
    perspective.m34 = -1.0 / 500;
    // The turn comes first: it gives points the depth that the perspective then divides by. A
    // point still at z = 0 would not move.
    const Transform3D tilted = Transform3D::makeRotation(0.5, 0, 1, 0).concatenating(perspective);
    EXPECT_FALSE(tilted.isAffine());
    const Point projected = tilted.apply({100, 50});
    EXPECT_NE(projected, (Point{100, 50}));
    // The projected point has lost its depth, so applyInverse() must find the point of the plane
    // that lands there.
    expectNear(tilted.applyInverse(projected), {100, 50});
}
