/*
 * Checks the sample floor's wall counting and its construction from an outline, and the three
 * records a simulated walk yields: signals, motion and path. Repeatability is tested by comparing
 * whole records exactly, the signal model by averages over thousands of readings, and the motion
 * by counting steps and averaging headings. The statistical tests keep the default seed, so they
 * see the same draws on every run.
 */
#include "Samples/WalkSimulator/WalkSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace samples;

namespace {

// Field by field: the records have padding bytes.
bool same(const LKSignal& a, const LKSignal& b) {
    // Exact comparison of the floating point values is meant here: a repeated seed has to give
    // identical numbers, not close ones.
    return a.timestamp == b.timestamp && a.majorMinor == b.majorMinor && a.rssi == b.rssi;
}
bool same(const LKMotion& a, const LKMotion& b) {
    return a.timestamp == b.timestamp && a.userAccelerationX == b.userAccelerationX &&
           a.userAccelerationY == b.userAccelerationY && a.userAccelerationZ == b.userAccelerationZ &&
           a.trueHeading == b.trueHeading;
}
bool same(const LKPathPoint& a, const LKPathPoint& b) {
    return a.timestamp == b.timestamp && a.point.x == b.point.x && a.point.y == b.point.y && a.map == b.map;
}
template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
    // The form of std::equal with four iterators also compares lengths, so a longer walk is never
    // equal to its own beginning. The lambda is needed because an overloaded name can't be passed
    // as a predicate. Two empty vectors count as equal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const T& x, const T& y) { return same(x, y); });
}

double magnitude(const LKMotion& m) {
    return std::sqrt(m.userAccelerationX * m.userAccelerationX + m.userAccelerationY * m.userAccelerationY +
                     m.userAccelerationZ * m.userAccelerationZ);
}

} // namespace

TEST(SampleFloorTest, CountsTheWallsBetweenTwoPoints) {
    const SampleFloor floor = SampleFloor::standard();
    EXPECT_EQ(floor.wallsCrossed({15, 10}, {15, 0.15}), 0); // through the door of Office A
    EXPECT_EQ(floor.wallsCrossed({2, 10}, {38, 10}), 0);    // along the corridor
    EXPECT_EQ(floor.wallsCrossed({5, 4}, {8, 16}), 1);      // the corridor's north wall, then the Lab's door
    EXPECT_EQ(floor.wallsCrossed({12, 10}, {5, 0.15}), 2);  // corridor wall and a room divider
    EXPECT_EQ(floor.wallsCrossed({5, 4}, {35, 4}), 3);      // the three dividers of the north rooms
}

TEST(WalkSimulatorTest, TheSameSeedRepeatsTheWalkExactly) {
    const SampleFloor floor = SampleFloor::standard();
    const SimulatedWalk a = WalkSimulator(floor).simulate(floor.route());
    const SimulatedWalk b = WalkSimulator(floor).simulate(floor.route());
    // Without this, two walks with no signals at all would pass the comparisons below.
    ASSERT_GT(a.signals.size(), 500u);
    EXPECT_TRUE(same(a.signals, b.signals));
    EXPECT_TRUE(same(a.motion, b.motion));
    EXPECT_TRUE(same(a.path, b.path));

    WalkParameters other;
    // Must differ from the default seed, or the two expectations of a difference fail.
    other.seed = 1;
    const SimulatedWalk c = WalkSimulator(floor, other).simulate(floor.route());
    EXPECT_FALSE(same(a.signals, c.signals));
    EXPECT_FALSE(same(a.motion, c.motion));
    EXPECT_TRUE(same(a.path, c.path)); // the route is no random draw
}

TEST(WalkSimulatorTest, ReadingsFollowThePathLossModelOnAverage) {
    const SampleFloor floor = SampleFloor::standard();
    WalkParameters parameters;
    // A cutoff within the range of the readings would drop the weak ones and pull the mean up and
    // the spread down, so the model could no longer be checked by averages.
    parameters.sensitivity = -1000; // every beacon heard but for the misses
    const WalkSimulator simulator(floor, parameters);
    const WalkParameters& p = simulator.parameters();
    const LKPoint standing{12, 10};
    const int rangings = 3000;
    // A route of one stop, held for 3000 ranging intervals, gives each beacon 3000 chances to be
    // heard from the same place.
    const SimulatedWalk walk = simulator.simulate({{standing, rangings * p.rangingInterval}});

    std::map<std::uint32_t, std::vector<double>> heard;
    for (const LKSignal& s : walk.signals) heard[s.majorMinor].push_back(s.rssi);
    for (int b = 0; b < static_cast<int>(floor.beacons().size()); ++b) {
        const double expected = simulator.expectedRSSI(standing, b);
        // A beacon that was never heard gets an empty list here; its miss share is then 1 and its
        // mean not a number, so the expectations below fail rather than pass unnoticed.
        const std::vector<double>& readings = heard[beaconIdentifier(floor.beacons()[b].number)];
        double sum = 0, squares = 0;
        for (double r : readings) sum += r;
        const double mean = sum / readings.size();
        for (double r : readings) squares += (r - mean) * (r - mean);
        SCOPED_TRACE("beacon " + std::to_string(floor.beacons()[b].number));
        // The share of rangings without a reading: 2700 readings out of 3000 would be 0.1.
        EXPECT_NEAR(1 - static_cast<double>(readings.size()) / rangings, p.missRate, 0.025);
        EXPECT_NEAR(mean, expected, 0.3);
        // The standard deviation around the measured mean, so an error in the expected level does
        // not count twice.
        EXPECT_NEAR(std::sqrt(squares / readings.size()), p.shadowing, 0.25);
    }

    // The model itself: path loss over the slant distance, walls and the offset.
    const FloorBeacon& first = floor.beacons()[0];
    const double flat = LKPointDistance(standing, first.point);
    const double slant = std::sqrt(flat * flat + p.heightDifference * p.heightDifference);
    // The logarithm is 0 at a slant of one metre, where txPower applies unreduced; at ten metres
    // the loss is ten times the exponent. The factor 2 is the number of walls between the standing
    // point and the first beacon, so moving either may change it.
    EXPECT_NEAR(simulator.expectedRSSI(standing, 0),
                p.txPower - 10 * p.pathLossExponent * std::log10(slant) - 2 * p.wallLoss + simulator.beaconOffset(0),
                1e-9);
    EXPECT_LE(std::fabs(simulator.beaconOffset(0)), p.beaconOffsetRange);
}

TEST(WalkSimulatorTest, MotionShowsStepsAndTheCompassBearingOfTheWalk) {
    const SampleFloor floor = SampleFloor::standard();
    const WalkSimulator simulator(floor);
    const WalkParameters& p = simulator.parameters();
    const double walking = 20; // seconds eastward along the corridor, then standing
    // The first stop has no stay and the second one of 10 seconds, so the walk lasts 30 seconds:
    // 20 walking, then 10 standing.
    const SimulatedWalk walk = simulator.simulate({{{2, 10}}, {{2 + walking * p.speed, 10}, 10}});
    ASSERT_EQ(walk.motion.size(), walk.path.size());
    EXPECT_NEAR(walk.distance, walking * p.speed, 1e-9);
    // Motion and path share one sample rate, so this index is the point 10 seconds after the
    // start.
    EXPECT_NEAR(walk.path[static_cast<std::size_t>(10 * p.motionRate)].point.x, 2 + 10 * p.speed, 1e-9);

    int steps = 0;
    bool low = false;
    double headingSum = 0;
    int walkingSamples = 0;
    for (const LKMotion& m : walk.motion) {
        double t = m.timestamp - walk.start;
        if (t >= walking) {
            EXPECT_LT(magnitude(m), 0.05) << "standing at " << t;
            continue;
        }
        // A step counts when the vertical acceleration rises above 0.1 after a dip below -0.1;
        // noise between the two limits adds none. The samples -0.2, 0.05, 0.2, 0.3 make one step,
        // as the rise clears the flag.
        if (m.userAccelerationZ < -0.1) low = true;
        if (low && m.userAccelerationZ > 0.1) {
            ++steps;
            low = false;
        }
        headingSum += m.trueHeading;
        ++walkingSamples;
    }
    EXPECT_NEAR(steps / walking, p.stepFrequency, 0.1);
    // A plain mean works because headings near 90 stay far from the jump between 360 and 0; a walk
    // to the north would need a circular mean.
    EXPECT_NEAR(headingSum / walkingSamples, 90, 10); // east

    // Every second of walking shows a step to the engine's pedometer (above 0.12 g).
    for (int second = 0; second < walking; ++second) {
        double largest = 0;
        for (const LKMotion& m : walk.motion)
            if (m.timestamp - walk.start >= second && m.timestamp - walk.start < second + 1)
                largest = std::max(largest, magnitude(m));
        EXPECT_GT(largest, 0.12) << "second " << second;
    }
}

// An L-shaped flat: the outline's edges become walls (a repeated point adds
// none), the floor reaches to the outline's largest coordinates.
TEST(SampleFloorTest, OneRoomFromItsOutline) {
    // Seven points make seven edges with the closing one; the edge between the two equal points
    // has no length, which leaves the six walls expected below.
    const std::vector<LKPoint> outline = {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 2}, {2, 4}, {0, 4}};
    const SampleFloor floor = SampleFloor::fromOutline("Flat", outline, {{1, {0.5, 0.5}}, {2, {1, 3}}});
    EXPECT_DOUBLE_EQ(floor.width(), 4);
    EXPECT_DOUBLE_EQ(floor.height(), 4);
    EXPECT_EQ(floor.walls().size(), 6u);
    ASSERT_EQ(floor.rooms().size(), 1u);
    EXPECT_EQ(floor.rooms()[0].name, "Flat");
    EXPECT_EQ(floor.beacons().size(), 2u);
    EXPECT_TRUE(floor.route().empty());
    EXPECT_TRUE(floor.routeGraph().nodes.empty());
    // The line x + y = 4.5 passes outside the inner corner at (2, 2): it leaves through the wall x
    // = 2 at y = 2.5 and returns through the wall y = 2 at x = 2.5.
    EXPECT_EQ(floor.wallsCrossed({1, 3.5}, {3.5, 1}), 2); // out through the notch and back in
    EXPECT_EQ(floor.wallsCrossed({1, 1}, {1, 3}), 0);
    // The closing edge runs from (0, 4) back to (0, 0), and is met at (0, 1).
    EXPECT_EQ(floor.wallsCrossed({1, 1}, {-1, 1}), 1); // the closing edge is a wall too
}
