/*
 * Checks reading a view's rotation angle from its transform and setting it. Reading ignores
 * uniform scale and translation; setting replaces the whole transform with a pure rotation.
 */
#include "controls/Categories/ViewRotation.h"

#include <gtest/gtest.h>

#include <numbers>

using graphics::AffineTransform;
using std::numbers::pi;

TEST(ViewRotation, TheAngleOfATransform) {
    struct Case {
        const char* name;
        AffineTransform transform;
        double angle;
    };
    // Angles come back between -pi and pi: 3 * pi / 2 less a full turn is -pi / 2. The mirror
    // sends the x axis to (-1, 0), which reads as pi.
    const Case cases[] = {
        {"identity", AffineTransform::identity(), 0},
        {"quarter turn", AffineTransform::makeRotation(pi / 2), pi / 2},
        {"negative angle", AffineTransform::makeRotation(-pi / 4), -pi / 4},
        {"three quarters wrap to minus one quarter", AffineTransform::makeRotation(3 * pi / 2), -pi / 2},
        {"scaled and moved", AffineTransform::makeRotation(0.5).scaled(2, 2).translated(30, -7), 0.5},
        {"mirrored", AffineTransform::makeScale(-1, 1), pi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::View view(graphics::Rect{0, 0, 100, 50});
        view.setTransform(c.transform);
        EXPECT_NEAR(rotationAngle(view), c.angle, 1e-12);
    }
}

TEST(ViewRotation, SettingTheAngleDropsScaleAndTranslation) {
    ui::View view(graphics::Rect{0, 0, 100, 50});
    view.setTransform(AffineTransform::makeScale(2, 3).translated(10, 10));
    setRotationAngle(view, pi / 2);
    EXPECT_NEAR(rotationAngle(view), pi / 2, 1e-12);
    EXPECT_EQ(view.transform(), AffineTransform::makeRotation(pi / 2));
    // A quarter turn swaps the sides of the 100 × 50 view; a scale left behind would have made the
    // frame larger.
    EXPECT_NEAR(view.frame().width(), 50, 1e-9);
    EXPECT_NEAR(view.frame().height(), 100, 1e-9);

    setRotationAngle(view, 0);
    EXPECT_TRUE(view.transform().isIdentity());
    UIViewRotationCategoriesInclude();
}
