/*
 * Pins down the signal model and the two locators built on it. The model turns a level in dBm into
 * a distance and a variance, and a distance back into a level. The locator cuts a time window out
 * of the log, keeps the strongest beacons its map lists, and combines their distances by weighted
 * average (algorithm 0) or least-squares box search (algorithm 1). Most tests place beacons at
 * known points and synthesize levels from chosen distances, so the expected position can be worked
 * out by hand.
 */
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using lktest::Log;
using lktest::rssiForExactDistance;

namespace {

TEST(RSSIModel, Formulas) {
    struct Case {
        // Distance stops falling at -53 dBm, so -40 gives the same 1.358 m. The variance has no
        // such stop: it grows from 36.978 at -53 to 71.544 at -40.
        double rssi, distance, variance;
    } cases[] = {
        {-53, 1.358, 36.978}, {-70, 4.537, 22.881}, {-90, 16.417, 51.429}, {-100, 25.657, 84.0}, {-40, 1.358, 71.544},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(LKDistanceForRSSI(c.rssi), c.distance, 5e-4) << c.rssi;
        EXPECT_NEAR(LKVarianceForRSSI(c.rssi), c.variance, 5e-4) << c.rssi;
    }
    struct Inverse {
        // Distances below about 1.358 m all answer -53. This inverse is approximate, as 4.537 m
        // gives -69.98 and not -70, which is why tests that need exact distances use
        // rssiForExactDistance.
        double distance, rssi;
    } inverses[] = {{1.0, -53}, {1.35, -53}, {2.0, -60.632}, {4.537, -69.98}};
    for (const Inverse& c : inverses) EXPECT_NEAR(LKRSSIForDistance(c.distance), c.rssi, 5e-3) << c.distance;
    // Both values fit a normal curve scaled by 100 whose width is the distance for the level. For
    // -70 dBm that is 39.894 / 4.537 = 8.793 at offset 0, and one width away it falls by a factor
    // of e^-0.5 to 5.333.
    EXPECT_NEAR(LKProbabilityDensityForRSSI(-70, 0), 8.793, 5e-4);
    EXPECT_NEAR(LKProbabilityDensityForRSSI(-70, 4.537), 5.333, 5e-4);
    EXPECT_NEAR(LKDistanceForRSSI(rssiForExactDistance(8)), 8, 1e-9);
}

// Above -53 dBm the parabola climbs again: -40 dBm came out at 3.2 m, a
// louder beacon farther away than one at -53 dBm, while the inverse answers
// -53 dBm for every distance below 1.36 m.
TEST(RSSIModel, AStrongerReadingIsNeverFarther) {
    // Steps of 0.25 are exact in binary, so the loop meets -53 itself. Equal neighbours are
    // allowed because the curve is flat above that level.
    for (double r = -100; r < -30; r += 0.25)
        ASSERT_LE(LKDistanceForRSSI(r + 0.25), LKDistanceForRSSI(r))
            << "the distance grows again at " << r + 0.25 << " dBm";
    EXPECT_EQ(LKDistanceForRSSI(-40), LKDistanceForRSSI(-53));
    EXPECT_EQ(LKRSSIForDistance(LKDistanceForRSSI(-40)), -53);
    EXPECT_EQ(LKProbabilityDensityForRSSI(-40, 2), LKProbabilityDensityForRSSI(-53, 2));
}

struct LocatorFixture : testing::Test {
    // Algorithm 0 is the weighted average; tests of the least-squares locator switch to 1
    // themselves.
    LocatorFixture() { context.config().locationAlgorithm = 0; }
    lktest::Context context;
};

TEST_F(LocatorFixture, WeightedAverageByInverseDistance) {
    context.addMap(3, {{1, {0, 0}}, {2, {10, 0}}});
    Log log(LKLogKindSignal, 0, 10);
    // The raw weights are 1/2 and 1/8. Divided by their sum of 0.625 they become 0.8 and 0.2, so x
    // is 10 * 0.2 = 2.
    log.signal(1, 1, rssiForExactDistance(2)).signal(1.5, 2, rssiForExactDistance(8));
    LKLocation fix = LKLocator(context.map(0), log.get(), context.get(), 0, 10);
    EXPECT_EQ(fix.status, LKLocationStatusFix);
    EXPECT_NEAR(fix.point.x, 2, 1e-9); // weights 0.8 and 0.2
    EXPECT_NEAR(fix.point.y, 0, 1e-9);
    EXPECT_EQ(fix.map, 3);
    EXPECT_EQ(fix.accuracy, 0);
    EXPECT_EQ(fix.headingBias, 0);
}

TEST_F(LocatorFixture, ALouderBeaconNeverPullsLess) {
    context.addMap(1, {{1, {0, 0}}, {2, {10, 0}}});
    Log log(LKLogKindSignal, 0, 1);
    log.signal(0.2, 1, -40).signal(0.4, 2, -53);
    LKLocation fix = LKLocator(context.map(0), log.get(), context.get(), 0, 1);
    ASSERT_EQ(fix.status, LKLocationStatusFix);
    // Both levels map to 1.358 m, so the weights are equal and x is 5. At 3.2 m for -40 dBm, the
    // quieter beacon would have pulled x to about 7.
    EXPECT_LE(fix.point.x, 5) << "the beacon heard at -40 dBm pulled less than the one at -53 dBm";
}

TEST_F(LocatorFixture, OnlyTheThreeStrongestKnownBeaconsCount) {
    context.addMap(1, {{1, {0, 0}}, {2, {10, 0}}, {3, {0, 10}}, {4, {100, 100}}, {5, {-100, 50}}});
    Log three(LKLogKindSignal, 0, 3), five(LKLogKindSignal, 0, 3);
    // The distances rise with the beacon number, so beacons 1 to 3 are the strongest known ones.
    // Beacons 4 and 5 stand far off, and letting either in would visibly move the result.
    double d[] = {3, 4, 5, 9, 12};
    for (uint32_t b = 1; b <= 5; ++b) {
        if (b <= 3) three.signal(1, b, rssiForExactDistance(d[b - 1]));
        five.signal(1, b, rssiForExactDistance(d[b - 1]));
    }
    // Unlisted beacons must be dropped before the three strongest are chosen. Otherwise this one
    // would take a place and push out beacon 3.
    five.signal(1.5, 77, -40); // strongest of all, but the map does not list it
    for (int algorithm : {0, 1}) {
        context.config().locationAlgorithm = algorithm;
        LKLocation a = LKLocator(context.map(0), three.get(), context.get(), 0, 3);
        LKLocation b = LKLocator(context.map(0), five.get(), context.get(), 0, 3);
        EXPECT_EQ(b.status, LKLocationStatusFix);
        EXPECT_DOUBLE_EQ(a.point.x, b.point.x) << algorithm;
        EXPECT_DOUBLE_EQ(a.point.y, b.point.y) << algorithm;
    }
}

TEST_F(LocatorFixture, MissingInputAndSilentWindows) {
    context.addMap(1, {{1, {0, 0}}});
    Log log(LKLogKindSignal, 0, 10);
    log.signal(5, 1, -60);
    const LKMap* map = context.map(0);
    // The only reading is at 5 s and each window lasts 3 s. A start of 0 misses it and gives
    // LowSignal; a start of 4 covers [4, 7) and finds it.
    struct Case {
        int algorithm;
        double start;
        int status;
    } cases[] = {
        {0, 0, LKLocationStatusLowSignal}, // [0, 3) holds no reading
        {1, 0, LKLocationStatusLowSignal}, {0, 4, LKLocationStatusFix},
        {1, 4, LKLocationStatusFix},       {2, 4, LKLocationStatusNoInput}, // no such locator
    };
    for (const Case& c : cases) {
        context.config().locationAlgorithm = c.algorithm;
        EXPECT_EQ(LKLocator(map, log.get(), context.get(), c.start, 3).status, c.status)
            << c.algorithm << " at " << c.start;
    }
    EXPECT_EQ(LKLocator(map, nullptr, context.get(), 0, 3).status, LKLocationStatusNoInput);
    EXPECT_EQ(LKLocator(nullptr, log.get(), context.get(), 0, 3).status, LKLocationStatusNoInput);
    EXPECT_EQ(LKWeightedAverageLocator(map, nullptr, context.get()).status, LKLocationStatusNoInput);
    EXPECT_EQ(LKLeastSquaresLocator(map, log.get(), nullptr).status, LKLocationStatusNoInput);
}

TEST_F(LocatorFixture, LeastSquaresFindsTheIntersection) {
    context.addMap(1, {{1, {0, 0}}, {2, {20, 0}}, {3, {0, 20}}, {4, {20, 20}}});
    LKPoint truth{6, 8};
    Log log(LKLogKindSignal, 0, 3);
    uint32_t id = 1;
    // The ids are handed out in loop order, so the points must stay in the order in which the map
    // lists beacons 1 to 3. Beacon 4 is on the map but silent.
    for (LKPoint b : {LKPoint{0, 0}, LKPoint{20, 0}, LKPoint{0, 20}})
        log.signal(1, id++, rssiForExactDistance(LKPointDistance(b, truth)));
    context.config().locationAlgorithm = 1;
    LKLocation fix = LKLocator(context.map(0), log.get(), context.get(), 0, 3);
    ASSERT_EQ(fix.status, LKLocationStatusFix);
    // The search stops once the box is smaller than 1 m, so the answer is only that fine. The
    // centre of a 1 m box is at most about 0.71 m from any point inside it.
    EXPECT_LT(LKPointDistance(fix.point, truth), 0.75);
}

TEST_F(LocatorFixture, LeastSquaresBoxEdgeCases) {
    context.config().locationAlgorithm = 1;
    // A map without extent stops after one iteration at the origin.
    context.addMap(1, {{1, {0, 0}}});
    // One beacon at the box centre: all four candidates tie, and a tie moves
    // the box to its high-x, high-y corner. 1.25 m shrinks below 1 m in one step.
    context.addMap(2, {{2, {0.625, 0.625}}});
    context.map(1)->maxX = context.map(1)->maxY = 1.25;
    Log log(LKLogKindSignal, 0, 3);
    // One log serves both maps, since each locator call uses only the beacons its own map lists.
    log.signal(1, 1, -60).signal(1, 2, -60);
    LKLocation origin = LKLocator(context.map(0), log.get(), context.get(), 0, 3);
    EXPECT_EQ(origin.status, LKLocationStatusFix);
    EXPECT_EQ(origin.point.x, 0);
    EXPECT_EQ(origin.point.y, 0);
    LKLocation corner = LKLocator(context.map(1), log.get(), context.get(), 0, 3);
    // The numbers match a box that shrinks to three quarters: 1.25 * 0.75 = 0.9375, pushed to the
    // high corner, spans 0.3125 to 1.25, and its centre is 0.78125.
    EXPECT_EQ(corner.point.x, 0.78125);
    EXPECT_EQ(corner.point.y, 0.78125);
}

TEST(LeastSquaresError, DividesByTheVariance) {
    LKBeacon a{1, {0, 0}, 1}, b{2, {10, 0}, 1};
    const LKBeacon* beacons[] = {&a, &b};
    double distances[] = {3, 4};
    double va = LKVarianceForRSSI(LKRSSIForDistance(3)), vb = LKVarianceForRSSI(LKRSSIForDistance(4));
    // Point (5, 0) is 5 from both beacons, so the residuals against 3 and 4 are 2 and 1. Each is
    // divided by its variance before squaring, and the variance comes from the distance by way of
    // the level.
    double expected = std::pow(2 / va, 2) + std::pow(1 / vb, 2);
    EXPECT_DOUBLE_EQ(LKLeastSquaresError(beacons, distances, 2, nullptr, {5, 0}), expected);
}

} // namespace
