/*
 * Checks the size and colour an activity indicator takes from its style, its visibility and
 * rotation as it starts and stops, and the pixels it draws. Time comes from the shared animation
 * fixture, so the angle can be read at an exact moment.
 */
#include "Platform/UI/Controls/ActivityIndicatorView.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using graphics::Color;
using graphics::Size;
using ui::ActivityIndicatorView;
using ui::ActivityIndicatorViewStyle;

namespace {

class ActivityIndicatorViewTest : public uitests::AnimationTestFixture {};

} // namespace

TEST_F(ActivityIndicatorViewTest, SizeAndColourFollowTheStyle) {
    const struct {
        ActivityIndicatorViewStyle style;
        Size size;
        Color color;
    } cases[] = {
        {ActivityIndicatorViewStyle::White, {20, 20}, Color::white()},
        {ActivityIndicatorViewStyle::WhiteLarge, {37, 37}, Color::white()},
        {ActivityIndicatorViewStyle::Gray, {20, 20}, Color::gray()},
        {ActivityIndicatorViewStyle::Medium, {20, 20}, Color::gray()},
        {ActivityIndicatorViewStyle::Large, {37, 37}, Color::gray()},
    };
    for (const auto& c : cases) {
        const auto view = std::make_shared<ActivityIndicatorView>(c.style);
        EXPECT_EQ(view->intrinsicContentSize(), c.size) << int(c.style);
        // No frame was given, so the bounds come from the style's own size.
        EXPECT_EQ(view->bounds().size, c.size) << int(c.style);
        EXPECT_EQ(view->color(), c.color) << int(c.style);
    }
    const auto view = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
    view->setColor(Color::red());
    view->setActivityIndicatorViewStyle(ActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(view->color(), Color::red()) << "a colour set stays over the style's";
    // The new style still resizes the wheel, even though its colour is overridden.
    EXPECT_EQ(view->bounds().size, (Size{37, 37}));
}

TEST_F(ActivityIndicatorViewTest, HiddenWhileStoppedAndTurningWhileAnimating) {
    const auto view = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(view->isAnimating());

    view->startAnimating();
    EXPECT_FALSE(view->isHidden());
    EXPECT_TRUE(view->isAnimating());
    // A quarter of the period is a quarter turn, 2π / 4 = π / 2. The value is read from the
    // presentation layer, which carries the animated state.
    advance(ActivityIndicatorView::RotationDuration / 4);
    const auto angle = view->layer()->presentationLayer()->valueForKeyPath("transform.rotation.z");
    // Must stop the test on failure, because the next line dereferences the value.
    ASSERT_TRUE(angle);
    EXPECT_NEAR(std::get<double>(*angle), std::numbers::pi / 2, 1e-6);

    view->stopAnimating();
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(view->layer()->animationForKey(ActivityIndicatorView::RotationAnimationKey), nullptr);

    // Takes effect at once on a wheel that is already stopped, not at the next stop.
    view->setHidesWhenStopped(false);
    EXPECT_FALSE(view->isHidden()) << "a stopped wheel shows when it does not hide";
    view->startAnimating();
    view->stopAnimating();
    EXPECT_FALSE(view->isHidden());
}

TEST_F(ActivityIndicatorViewTest, DrawsItsSpokesInItsColour) {
    const auto view = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Large);
    view->setColor(Color::red());
    view->startAnimating();
    // At scale 1 a point is a pixel, so the 37 by 37 wheel has its centre in pixel (18, 18), and
    // (18, 6) lies 12 pixels straight above.
    const auto image = ui::Renderer(1).renderView(*view);
    ASSERT_TRUE(image);
    // The leading spoke points straight up from the centre; the centre stays clear.
    const auto spoke = image->pixelAt(18, 6);
    EXPECT_EQ(spoke.red, 255);
    EXPECT_GT(spoke.alpha, 200);
    EXPECT_EQ(image->pixelAt(18, 18).alpha, 0);
}
