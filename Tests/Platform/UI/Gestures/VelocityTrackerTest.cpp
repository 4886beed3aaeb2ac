#include "Platform/UI/Gestures/VelocityTracker.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 60;

// A finger going up the screen: its moves `interval` apart (a frame unless
// said), each `steps[i]` points on, then its lift `restBeforeLift` seconds
// after the last move where that move left it (a device reports the lift a
// frame or more later).
struct Release {
    std::string name;
    std::vector<double> steps;
    double restBeforeLift;
    double expectedSpeed; // points per second, up the screen
    double interval = kFrame;
};

void PrintTo(const Release& release, std::ostream* out) { *out << release.name; }

class ReleaseSpeed : public ::testing::TestWithParam<Release> {};

TEST_P(ReleaseSpeed, IsTheSpeedOfTheLastMomentsOfMovement) {
    const Release& release = GetParam();
    ui::VelocityTracker tracker;
    double time = 10, y = 400;
    tracker.addSample(time, {100, y});
    for (const double step : release.steps) {
        time += release.interval;
        y -= step;
        tracker.addSample(time, {100, y});
    }
    tracker.addSample(time + release.restBeforeLift, {100, y});
    const graphics::Point velocity = tracker.velocity();
    EXPECT_NEAR(velocity.y, -release.expectedSpeed, 1e-6);
    EXPECT_NEAR(velocity.x, 0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    VelocityTracker, ReleaseSpeed,
    ::testing::Values(
        // 15 points a frame is 900 points a second, whenever the lift comes within the horizon.
        Release{"ASteadyFlickLiftedAFrameLater", std::vector<double>(12, 15), kFrame, 900},
        Release{"ASteadyFlickLiftedAtItsLastMove", std::vector<double>(12, 15), 0, 900},
        Release{"AFlickThatRestedBrieflyBeforeTheLift", std::vector<double>(12, 15), 0.05, 900},
        // 20 points a frame, then 5 for longer than the horizon: the late speed.
        Release{"AFlickThatSlows", {20, 20, 20, 20, 20, 20, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, kFrame, 300},
        Release{"AFingerThatRestedLongerThanTheHorizon", std::vector<double>(12, 15),
                ui::VelocityTracker::Horizon + kFrame, 0},
        Release{"AFlickLiftedLateInTheHorizon", std::vector<double>(12, 15), 0.09, 900},
        // 100 points every 0.125 s, moves farther apart than the horizon:
        // the last movement's speed, until the finger rested for the horizon.
        Release{"ASwipeOfCoarseMovesLiftedAtItsLastMove", {100, 100, 100, 100}, 0, 800, 0.125},
        Release{"ASwipeOfCoarseMovesLiftedAMomentLater", {100, 100, 100, 100}, 0.05, 800, 0.125},
        Release{"ASwipeOfCoarseMovesThatRestedLongerThanTheHorizon",
                {100, 100, 100, 100},
                ui::VelocityTracker::Horizon + kFrame,
                0,
                0.125},
        // Touched down and lifted where it came down.
        Release{"ASingleSample", {}, 0.1, 0}),
    [](const ::testing::TestParamInfo<Release>& info) { return info.param.name; });

// Samples of one time are one sample, the last value kept: no division by
// a zero interval.
TEST(VelocityTracker, SamplesAtOneTimeAreOneSample) {
    ui::VelocityTracker tracker;
    tracker.addSample(1, {0, 0});
    tracker.addSample(1, {0, 30});
    EXPECT_EQ(tracker.velocity(), (graphics::Point{0, 0}));
    tracker.addSample(1.1, {0, 60});
    tracker.addSample(1.1, {0, 90});
    EXPECT_NEAR(tracker.velocity().y, 600, 1e-6);
    tracker.reset();
    EXPECT_EQ(tracker.velocity(), (graphics::Point{0, 0}));
}

} // namespace
