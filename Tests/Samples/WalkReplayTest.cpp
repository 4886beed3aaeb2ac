#include "Samples/WalkSimulator/WalkReplay.h"
#include "Samples/WalkSimulator/WalkSimulator.h"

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
