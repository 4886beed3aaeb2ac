/*
 * Checks the calculations behind animations as plain functions of numbers, without a layer, an
 * engine or a clock. The tests follow a value's way: local time becomes time within one run, a
 * timing function bends the progress, and interpolation, keyframes or a spring turn it into a
 * value. Where there is nothing to show or the kinds do not match, the result is an empty optional
 * and not a default value. Most expected numbers can be worked out by hand from the inputs.
 */
#include "Platform/UI/Animation/Animation.h"
#include "Platform/UI/Animation/AnimationInterpolation.h"
#include "Platform/UI/Animation/BasicAnimation.h"
#include "Platform/UI/Animation/KeyframeAnimation.h"
#include "Platform/UI/Animation/SpringAnimation.h"
#include "Platform/UI/Animation/TimingFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

using graphics::Color;
using graphics::Point;
using ui::AnimatableValue;
using ui::BasicAnimation;
using ui::FillMode;
using ui::TimingFunction;
using ui::TimingFunctionName;
using ui::Transform3D;

namespace {

double solveNamed(TimingFunctionName name, double x) { return TimingFunction::functionWithName(name).solve(x); }

} // namespace

// A timing function is a curve with both x and y depending on a parameter t. Solving means finding
// the t that gives the wanted x and returning y for it.
TEST(AnimationTimingTest, TimingFunctionsSolveForXThenTakeY) {
    // Control points at a third and two thirds in x make x(t) = t, so y can
    // be checked by hand: y(½) = 3·¼·½·a + 3·½·¼·b + ⅛.
    const auto thirds = TimingFunction::functionWithControlPoints(1.0 / 3, 0.5, 2.0 / 3, 1.5);
    EXPECT_NEAR(thirds.solve(0.5), 0.875, 1e-9);
    // The same formula with t = ¼: the terms are 0.2109375, 0.2109375 and 0.015625, together
    // 0.4375.
    EXPECT_NEAR(thirds.solve(0.25), 3 * 0.5625 * 0.25 * 0.5 + 3 * 0.75 * 0.0625 * 1.5 + 0.015625, 1e-9);

    struct Case {
        TimingFunctionName name;
        double x, y;
    };
    const Case cases[] = {
        {TimingFunctionName::Linear, 0.3, 0.3}, {TimingFunctionName::EaseInEaseOut, 0.5, 0.5},
        {TimingFunctionName::EaseIn, 0, 0},     {TimingFunctionName::EaseOut, 1, 1},
        {TimingFunctionName::Default, 1.5, 1}, // clamped input
    };
    for (const auto& c : cases) EXPECT_NEAR(solveNamed(c.name, c.x), c.y, 1e-7) << int(c.name) << " at " << c.x;
    // Ease in lags, ease out leads, ease in and out is symmetric.
    EXPECT_LT(solveNamed(TimingFunctionName::EaseIn, 0.5), 0.5);
    EXPECT_GT(solveNamed(TimingFunctionName::EaseOut, 0.5), 0.5);
    // Symmetry means that y(x) + y(1 − x) = 1, which is checked here for 0.2 and 0.8.
    EXPECT_NEAR(solveNamed(TimingFunctionName::EaseInEaseOut, 0.2) + solveNamed(TimingFunctionName::EaseInEaseOut, 0.8),
                1, 1e-7);

    // The markers' bounce overshoots before it settles at 1.
    const auto bounce = TimingFunction::functionWithControlPoints(0.59367, 0.12066, 0.18878, 1.5814);
    double highest = 0;
    // The top of the curve is not known beforehand, so it is searched for in steps of a hundredth.
    for (int i = 0; i <= 100; ++i) highest = std::max(highest, bounce.solve(i / 100.0));
    EXPECT_GT(highest, 1.05);
    EXPECT_NEAR(bounce.solve(1), 1, 1e-9);
    // Indices count the curve's fixed end points too, so index 2 is the second of the two points
    // passed in.
    EXPECT_EQ(bounce.controlPointAtIndex(2), (Point{0.18878, 1.5814}));
}

// Simple time is the position within a single forward run, after repeats and reversals are taken
// out. It is empty when the animation adds nothing at that moment.
TEST(AnimationTimingTest, SimpleTimeFollowsRepeatsReversalAndFill) {
    struct Case {
        // Zero means not set and acts as a single run.
        double repeatCount;
        bool autoreverses;
        FillMode fill;
        double localTime;
        std::optional<double> expected; // seconds into a 1 s simple run
    };
    // The end is exclusive: at 1.0 with no fill there is no time any more. On the way back time
    // counts down, so 1.25 gives 0.75. With endless reversing a cycle lasts 2 s, so 1001.5 is 1.5
    // s into one and gives 0.5. Filling forwards holds the place where the animation stopped,
    // which need not be the end of a run.
    const Case cases[] = {
        {0, false, FillMode::Removed, 0.25, 0.25},
        {0, false, FillMode::Removed, -0.5, std::nullopt},
        {0, false, FillMode::Backwards, -0.5, 0.0},
        {0, false, FillMode::Removed, 1.0, std::nullopt},
        {0, false, FillMode::Forwards, 3.0, 1.0},
        {2, false, FillMode::Removed, 1.25, 0.25},
        {2, false, FillMode::Both, 5.0, 1.0},
        {0, true, FillMode::Removed, 1.25, 0.75},
        {0, true, FillMode::Forwards, 2.0, 0.0}, // back at the start
        {1.5, true, FillMode::Removed, 2.5, 0.5},
        {1.5, false, FillMode::Forwards, 9.0, 0.5}, // stopped half-way through the second run
        {ui::RepeatForever, true, FillMode::Removed, 1001.5, 0.5},
    };
    for (const auto& c : cases) {
        BasicAnimation animation("opacity");
        animation.setRepeatCount(c.repeatCount);
        animation.setAutoreverses(c.autoreverses);
        animation.setFillMode(c.fill);
        const auto time = animation.simpleTime(c.localTime, 1);
        // Asserted, not just expected, so that the comparison below does not read an empty
        // expected value.
        ASSERT_EQ(time.has_value(), c.expected.has_value()) << c.repeatCount << " " << c.localTime;
        if (time) {
            EXPECT_NEAR(*time, *c.expected, 1e-9) << c.repeatCount << " " << c.localTime;
        }
    }

    BasicAnimation animation("opacity");
    animation.setRepeatCount(2.5);
    animation.setAutoreverses(true);
    // 0.4 s × 2.5 repeats × 2 for the way back = 2 s.
    EXPECT_DOUBLE_EQ(animation.activeDuration(0.4), 2.0);
    // The count is cleared so that the repeat duration decides. Its 3 s are the total and are not
    // doubled, although reversing is still on.
    animation.setRepeatCount(0);
    animation.setRepeatDuration(3);
    EXPECT_DOUBLE_EQ(animation.activeDuration(0.4), 3.0);
    // The repeat duration of 3 s is still set here; the endless count wins over it.
    animation.setRepeatCount(ui::RepeatForever);
    EXPECT_TRUE(std::isinf(animation.activeDuration(0.4)));
}

TEST(AnimationTimingTest, InterpolatesEachKindOfValue) {
    using ui::interpolation::interpolate;
    struct Case {
        const char* name;
        AnimatableValue from, to, expected;
        double fraction;
    };
    // lineA and lineB have the same elements, so they blend point by point: the end points 10, 0
    // and 20, 10 meet at 15, 5. The curve below has another element in its place and cannot be
    // blended.
    graphics::Path lineA, lineB, mixed;
    lineA.moveTo({0, 0});
    lineA.lineTo({10, 0});
    lineB.moveTo({0, 10});
    lineB.lineTo({20, 10});
    mixed.moveTo({0, 5});
    mixed.lineTo({15, 5});
    graphics::Path curve;
    curve.moveTo({0, 0});
    curve.curveTo({1, 1}, {2, 2}, {3, 3});
    // Fractions above 1 are not clamped, so 1.2 of the way from 0 to 10 is 12. No colour fades in
    // as the target colour with growing alpha. Values that cannot be blended keep the first one
    // below 0.5 and take the second from 0.5 on.
    const Case cases[] = {
        {"number", 1.0, 3.0, 2.5, 0.75},
        {"point", Point{0, 10}, Point{10, 20}, Point{5, 15}, 0.5},
        {"rect", graphics::Rect{0, 0, 10, 10}, graphics::Rect{10, 0, 30, 20}, graphics::Rect{5, 0, 20, 15}, 0.5},
        {"overshoot", 0.0, 10.0, 12.0, 1.2},
        {"colour", Color::rgba(1, 0, 0, 1), Color::rgba(0, 0, 1, 0), Color::rgba(0.5, 0, 0.5, 0.5), 0.5},
        {"none to colour", std::monostate{}, Color::red(), Color::rgba(1, 0, 0, 0.25), 0.25},
        {"numbers", std::vector<double>{0, 1}, std::vector<double>{1, 3}, std::vector<double>{0.5, 2}, 0.5},
        {"lists of other lengths jump half-way", std::vector<double>{0}, std::vector<double>{1, 3},
         std::vector<double>{0}, 0.4},
        {"path", lineA, lineB, mixed, 0.5},
        {"paths of other shapes jump", lineA, curve, curve, 0.5},
        {"boolean", false, true, true, 0.5},
    };
    for (const auto& c : cases) EXPECT_EQ(interpolate(c.from, c.to, c.fraction), c.expected) << c.name;

    // Transforms: scale, rotation (the shorter way round) and translation
    // apart, so a scaled turn stays a scaled turn half-way.
    const Transform3D from = Transform3D::makeRotation(0.1, 0, 0, 1);
    const Transform3D to = Transform3D::makeTranslation(10, 20);
    // A turn by 2π − 0.3 looks the same as one by −0.3, so from 0.1 the short way is back by 0.4.
    const Transform3D turned =
        Transform3D::makeScale(3, 3).concatenating(Transform3D::makeRotation(2 * std::numbers::pi - 0.3, 0, 0, 1));
    const auto half = std::get<Transform3D>(interpolate(from, turned, 0.5));
    EXPECT_NEAR(std::atan2(half.m12, half.m11), -0.1, 1e-9); // 0.1 → −0.3, not the long way
    // The length of the first row is the scale with the rotation taken out: half-way from 1 to 3
    // is 2. Blending the matrix entries directly would not keep it.
    EXPECT_NEAR(std::hypot(half.m11, half.m12), 2, 1e-9);
    const auto moved = std::get<Transform3D>(interpolate(from, to, 0.5));
    EXPECT_NEAR(moved.m41, 5, 1e-9);
    EXPECT_NEAR(moved.m42, 10, 1e-9);
    // The target has no rotation, so the 0.1 turn is half undone while the translation covers half
    // its way.
    EXPECT_NEAR(std::atan2(moved.m12, moved.m11), 0.05, 1e-9);

    EXPECT_EQ(ui::interpolation::subtract(Point{5, 5}, Point{1, 2}), AnimatableValue(Point{4, 3}));
    // A number and a point have no sum, so the result is empty.
    EXPECT_EQ(ui::interpolation::add(1.0, Point{1, 2}), std::nullopt);
}

TEST(AnimationTimingTest, KeyframesPlaceTheirValuesAtTheirKeyTimes) {
    ui::KeyframeAnimation popIn("transform.scale");
    popIn.setValues({0.05, 1.25, 0.8, 1.1, 0.9, 1.0});
    popIn.setTimingFunctions(
        std::vector<TimingFunction>(6, TimingFunction::functionWithName(TimingFunctionName::EaseInEaseOut)));
    struct Case {
        double progress, value;
    };
    // Six values without key times lie 0.2 apart. Progress 0.1 is the middle of the first gap,
    // where the symmetric easing gives (0.05 + 1.25) / 2 = 0.65; likewise 0.7 lies midway between
    // 1.1 and 0.9.
    for (const Case c : {Case{0, 0.05}, Case{0.1, 0.65}, Case{0.2, 1.25}, Case{0.4, 0.8}, Case{0.7, 1.0}, Case{1, 1.0}})
        EXPECT_NEAR(std::get<double>(*popIn.valueAt(c.progress)), c.value, 1e-9) << c.progress;

    ui::KeyframeAnimation steps("opacity");
    steps.setCalculationMode(ui::CalculationMode::Discrete);
    steps.setValues({0.0, 0.5, 1.0});
    // Discrete mode takes one more key time than values: each value holds from its own time up to
    // the next, and the last time closes the final one. A key time already belongs to the new
    // value, so 0.5 shows 0.5 and 0.49 still shows 0.
    steps.setKeyTimes({0, 0.5, 0.8, 1});
    for (const Case c : {Case{0.49, 0}, Case{0.5, 0.5}, Case{0.79, 0.5}, Case{0.8, 1}, Case{1, 1}})
        EXPECT_EQ(std::get<double>(*steps.valueAt(c.progress)), c.value) << c.progress;
    // Without values there is nothing to show, and the result is empty.
    EXPECT_EQ(ui::KeyframeAnimation("opacity").valueAt(0.5), std::nullopt);
}

// positionAt gives the share of the way covered, from 0 at the start to 1 at rest, so anything
// above 1 is overshoot.
TEST(AnimationTimingTest, SpringsOvershootAndSettle) {
    ui::SpringAnimation spring("position.x");
    // Mass 1, stiffness 100, damping 10: half the critical damping.
    const double settling = spring.settlingDuration();
    EXPECT_GT(settling, 1.2);
    EXPECT_LT(settling, 1.5);
    double highest = 0;
    for (double t = 0; t < settling; t += 0.01) highest = std::max(highest, spring.positionAt(t));
    EXPECT_GT(highest, 1.1);
    // Settled means staying close to the end, not just crossing it, so a whole further second is
    // checked.
    for (double t = settling; t < settling + 1; t += 0.01) EXPECT_NEAR(spring.positionAt(t), 1, 0.001);
    EXPECT_DOUBLE_EQ(spring.positionAt(0), 0);

    // Critical damping never passes the end; a push towards it gets there sooner.
    spring.setDamping(20);
    // Critical damping is 2·√(stiffness · mass) = 2·√100 = 20. The tiny allowance is for rounding.
    for (double t = 0; t < 2; t += 0.01) EXPECT_LE(spring.positionAt(t), 1 + 1e-12);
    // Taken before the velocity is changed, so the two positions differ in the initial push alone.
    const double slow = spring.positionAt(0.1);
    spring.setInitialVelocity(5);
    EXPECT_GT(spring.positionAt(0.1), slow);
    // Damped at twice the critical value, the spring has not passed the end at 0.5 s although the
    // push is still set.
    spring.setDamping(40);
    EXPECT_LE(spring.positionAt(0.5), 1);
}
