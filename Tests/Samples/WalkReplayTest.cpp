#include "Samples/WalkSimulator/WalkReplay.h"
#include "Samples/WalkSimulator/WalkPicture.h"
#include "Samples/WalkSimulator/WalkSimulator.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace samples;

TEST(WalkReplayTest, PercentilesInterpolateBetweenRanks) {
    ErrorStatistics s = errorStatistics({5, 1, 4, 2, 3});
    EXPECT_DOUBLE_EQ(s.median, 3);
    EXPECT_DOUBLE_EQ(s.p75, 4);
    EXPECT_DOUBLE_EQ(s.p95, 4.8);
    EXPECT_DOUBLE_EQ(s.mean, 3);
    ErrorStatistics none = errorStatistics({});
    EXPECT_EQ(none.median, 0);
    EXPECT_EQ(none.mean, 0);
}

// The simulated walk, its map and the engine agree on places and times: a
// plain running average already follows the walker to within a few metres.
TEST(WalkReplayTest, ReplaysTheSimulatedWalkAgainstItsTruePath) {
    const SampleFloor floor = SampleFloor::standard();
    const SimulatedWalk walk = WalkSimulator(floor).simulate(floor.route());
    WalkReplay replay;
    replay.addMap(3, floor.beacons(), &floor.routeGraph());
    replay.setLogs(walk.signals, walk.motion, walk.path, 3, walk.start, walk.end);

    ReplayReport report = replay.run({"running average", 0, 0}, 1);
    EXPECT_EQ(report.seconds, static_cast<int>(std::ceil(walk.end - std::floor(walk.start))));
    ASSERT_EQ(report.calculated.size(), static_cast<std::size_t>(report.seconds));
    EXPECT_GE(report.fixes, report.seconds * 9 / 10);
    EXPECT_LT(report.errors.median, 5);
    EXPECT_LE(report.errors.median, report.errors.p75);
    EXPECT_LE(report.errors.p75, report.errors.p95);
    const LKLocation& middle = report.actual[report.actual.size() / 2];
    EXPECT_EQ(middle.status, LKLocationStatusFix);
    EXPECT_EQ(middle.map, 3);
}

// A configuration's adjustment reaches the engine: a smoother that does not
// exist answers no second with a fix. The replayed seconds start on the
// whole second of the path's first point.
TEST(WalkReplayTest, AdjustsTheConfigurationAndTellsTheFirstSecond) {
    const SampleFloor floor = SampleFloor::standard();
    const SimulatedWalk walk = WalkSimulator(floor).simulate(floor.route());
    WalkReplay replay;
    replay.addMap(3, floor.beacons(), &floor.routeGraph());
    replay.setLogs(walk.signals, walk.motion, walk.path, 3, walk.start, walk.end);

    ReplayReport plain = replay.run({"running average", 0, 0, {}}, 1);
    ReplayReport broken = replay.run({"no smoother", 0, 0, [](LKConfig& c) { c.smoothingAlgorithm = 9; }}, 1);
    EXPECT_GT(plain.fixes, 0);
    EXPECT_EQ(broken.fixes, 0);
    EXPECT_EQ(broken.seconds, plain.seconds);
    EXPECT_DOUBLE_EQ(plain.firstSecond, std::floor(walk.path.front().timestamp));
}

// The picture of a small floor: a bar of one metre, drawn at the scale asked.
TEST(WalkReplayTest, PictureOfASmallFloor) {
    const SampleFloor floor =
        SampleFloor::fromOutline("Flat", {{0, 0}, {5, 0}, {5, 3}, {0, 3}}, {{1, {0.2, 0.2}}, {2, {4.8, 2.8}}});
    WalkPicture picture;
    picture.title = "Small floor";
    picture.truePath = {{0.5, 0.5}, {2.5, 1.5}, {4.5, 2.5}};
    picture.estimatedPath = {{0.8, 0.4}, {2.2, 1.9}, {4.1, 2.2}};
    picture.estimateName = "test";
    picture.medianError = 0.42;
    picture.pixelsPerMetre = 80;
    testsupport::TemporaryDirectory directory;
    const std::string path = directory.file("small.png");
    std::string error;
    ASSERT_TRUE(picture.write(floor, path, &error)) << error;
    graphics::ImagePtr image = graphics::Image::contentsOfFile(path);
    ASSERT_TRUE(image);
    EXPECT_SNAPSHOT(*image, "walk_picture_small_floor", 8);
}
