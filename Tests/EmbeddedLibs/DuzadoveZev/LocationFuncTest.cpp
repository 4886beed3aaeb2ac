/*
 * Drives the whole path from a signal log to a shown location, and the map vote on its own.
 * Readings are split by map, the picker chooses a map, the smoother produces a point on it, and
 * the filters adjust that point before it is remembered. The context links successive calls
 * through the last map key, the pick time and the last location, so the order of calls within a
 * test matters. The fixture uses smoothing algorithm 0; the last test keeps the default, the
 * particle smoother, which also needs a motion log.
 */
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using lktest::Array;
using lktest::Log;
using lktest::rssiForExactDistance;

namespace {

constexpr uint32_t kBeaconA = 1, kBeaconB = 2;

// Map A (key 1) and map B (key 2), one beacon each; running-average smoother.
struct PipelineFixture : testing::Test {
    PipelineFixture() {
        context.addMap(1, {{kBeaconA, {0, 0}}, {11, {40, 0}}, {12, {0, 40}}});
        context.addMap(2, {{kBeaconB, {10, 10}}});
        context.config().smoothingAlgorithm = 0;
    }
    // One reading per map and second over the ten seconds before time; NAN
    // means the map's beacon was not heard in that second.
    static void fillVotes(Log& log, double time, const std::vector<double>& levelsA,
                          const std::vector<double>& levelsB) {
        // Each reading sits in the middle of a one-second window, at 90.5, 91.5 and so on to 99.5
        // for time 100, so none falls on a window edge. Both vectors need at least ten entries.
        for (int w = 0; w < 10; ++w) {
            double t = time - 10 + w + 0.5;
            if (!std::isnan(levelsA[w])) log.signal(t, kBeaconA, levelsA[w]);
            if (!std::isnan(levelsB[w])) log.signal(t, kBeaconB, levelsB[w]);
        }
    }
    // Runs only the split and the vote, without smoothing or filters. The result is an index into
    // the context's maps, or -1 for no map, whereas lastMapKey holds the map's key; in this
    // fixture the key is the index plus 1.
    int pick(double time, const std::vector<double>& levelsA, const std::vector<double>& levelsB) {
        Log log(LKLogKindSignal, time - 30, 30);
        fillVotes(log, time, levelsA, levelsB);
        Array split(LKSignalLogFilterAndSplitMap(log.get(), context.context.maps));
        return LKMapPicker(split.array, context.context.maps, context.get(), time);
    }
    lktest::Context context;
};

// Repeats the pattern and cuts it to exactly ten levels, one for each window read by fillVotes. An
// empty pattern would loop forever.
std::vector<double> repeat(std::vector<double> pattern) {
    std::vector<double> levels;
    while (levels.size() < 10) levels.insert(levels.end(), pattern.begin(), pattern.end());
    levels.resize(10);
    return levels;
}

TEST_F(PipelineFixture, MapVote) {
    const double silent = NAN;
    // The map with more windows won is picked, and a tie goes to the earlier map. Within a window
    // the best level so far is truncated toward zero: -70.6 becomes -70, which -70.3 does not beat
    // but -69.9 does.
    struct Case {
        std::vector<double> a, b;
        int picked;
        const char* what;
    } cases[] = {
        {{-60, -60, -60, -60, -60, -60, -80, -80, -80, -80}, repeat({-70}), 0, "A strongest in six windows"},
        {{-60, -60, -60, -60, -60, -80, -80, -80, -80, -80}, repeat({-70}), 0, "five to five: the earlier map"},
        {{-60, -60, -60, -60, -80, -80, -80, -80, -80, -80}, repeat({-70}), 1, "B strongest in six windows"},
        {repeat({-70.6}), repeat({-70.3}), 0, "B does not beat A's truncated level"},
        {repeat({-70.6}), repeat({-69.9}), 1, "B beats -70"},
        {repeat({-100}), repeat({-100.5}), -1, "-100 dBm or weaker never wins"},
        {repeat({silent}), repeat({-90}), 1, "only B heard"},
        {repeat({silent}), repeat({silent}), -1, "nothing heard"},
    };
    for (const Case& c : cases) {
        // Every case votes at time 100. Without the reset, the map picked by the previous case
        // would still be held and this case's levels would not count.
        LKContextReset(context.get());
        EXPECT_EQ(pick(100, c.a, c.b), c.picked) << c.what;
        EXPECT_EQ(context.context.lastMapKey, c.picked == -1 ? -1 : c.picked + 1) << c.what;
    }
}

TEST_F(PipelineFixture, PickedMapIsHeldForTheFlapInterval) {
    const double silent = NAN;
    auto onlyA = repeat({-60}), onlyB = repeat({-60}), none = repeat({silent});
    ASSERT_EQ(pick(100, none, onlyB), 1);
    EXPECT_EQ(context.context.lastMapPickTime, 100);
    // Only map A is heard here, yet B is held because less than 10 s have passed since the pick at
    // 100. The pick time must stay at 100: if held calls renewed it, frequent calls would keep the
    // old map forever.
    for (double t : {100.5, 105.0, 109.9}) {
        EXPECT_EQ(pick(t, onlyA, none), 1) << t;
        EXPECT_EQ(context.context.lastMapPickTime, 100) << t;
    }
    // Exactly 10 s after the pick the hold has ended, so a new vote moves to A and restarts the
    // interval.
    EXPECT_EQ(pick(110, onlyA, none), 0);
    EXPECT_EQ(context.context.lastMapKey, 1);
    EXPECT_EQ(context.context.lastMapPickTime, 110);

    // Without a flap interval every call votes.
    context.config().mapFlapInterval = 0;
    EXPECT_EQ(pick(110.5, none, onlyB), 1);
    EXPECT_EQ(pick(111, onlyA, none), 0);

    // A held map that left the context's maps is replaced by a vote.
    context.config().mapFlapInterval = 10;
    context.context.lastMapKey = 7;
    // Only 1 s passes before the next call, so the interval alone would still hold the map. The
    // vote happens because key 7 matches none of the context's maps.
    context.context.lastMapPickTime = 111;
    EXPECT_EQ(pick(112, none, onlyB), 1);
}

TEST_F(PipelineFixture, NothingHeard) {
    // Starts from a fix so that the later check proves the low-signal result replaced the
    // remembered location.
    context.context.lastLocation.status = LKLocationStatusFix;
    Log log(LKLogKindSignal, 70, 30);
    log.signal(95, kBeaconA, -20).signal(96, 99, -60); // too strong; unknown beacon
    LKLocation r = LKLocationFunc(log.get(), nullptr, context.get(), 100);
    EXPECT_EQ(r.status, LKLocationStatusLowSignal);
    EXPECT_EQ(r.map, 0);
    EXPECT_EQ(r.point.x, 0);
    EXPECT_EQ(r.point.y, 0);
    EXPECT_EQ(context.context.lastLocation.status, LKLocationStatusLowSignal);
    // A missing signal log or context gives NoInput, which differs from the LowSignal of a log
    // that is present but has no usable reading.
    EXPECT_EQ(LKLocationFunc(nullptr, nullptr, context.get(), 100).status, LKLocationStatusNoInput);
    EXPECT_EQ(LKLocationFunc(log.get(), nullptr, nullptr, 100).status, LKLocationStatusNoInput);
}

TEST_F(PipelineFixture, PickedMapWithoutAFix) {
    // Heard early in the vote but not in the smoother's last five seconds.
    Log log(LKLogKindSignal, 70, 30);
    // The readings run from 90.5 to 94.5, so B wins five windows of the vote while the span from
    // 95 to 100 stays empty. The result still names map 2 although it has no fix.
    for (double t = 90.5; t < 95; ++t) log.signal(t, kBeaconB, -70);
    LKLocation r = LKLocationFunc(log.get(), nullptr, context.get(), 100);
    EXPECT_EQ(r.status, LKLocationStatusLowSignal);
    EXPECT_EQ(r.map, 2);
}

TEST_F(PipelineFixture, FixesAreSmoothedFilteredAndRemembered) {
    // Each call builds a fresh log in which the device stood at one spot for the full ten seconds,
    // with two readings a second from each beacon. Moving the spot between calls therefore makes
    // the unfiltered fix jump at once.
    auto walk = [&](double time, LKPoint at) {
        Log log(LKLogKindSignal, time - 30, 30);
        for (double t = time - 10 + 0.25; t < time; t += 0.5) {
            log.signal(t, kBeaconA, rssiForExactDistance(LKPointDistance(at, {0, 0})));
            log.signal(t, 11, rssiForExactDistance(LKPointDistance(at, {40, 0})));
            log.signal(t, 12, rssiForExactDistance(LKPointDistance(at, {0, 40})));
        }
        return LKLocationFunc(log.get(), nullptr, context.get(), time);
    };
    LKLocation first = walk(100, {1, 1});
    ASSERT_EQ(first.status, LKLocationStatusFix);
    EXPECT_EQ(first.map, 1);
    EXPECT_EQ(context.context.lastMapKey, 1);
    // The remembered location is the one that was returned, and the next call measures its step
    // from it.
    EXPECT_EQ(context.context.lastLocation.point.x, first.point.x);

    // A jump of far more than maxDistanceChange moves the shown point by exactly 10 m.
    LKLocation second = walk(101, {39, 1});
    ASSERT_EQ(second.status, LKLocationStatusFix);
    EXPECT_NEAR(LKPointDistance(first.point, second.point), 10, 1e-9);

    // After a reset the next call votes afresh and its fix is not limited.
    LKContextReset(context.get());
    EXPECT_EQ(context.context.lastLocation.status, LKLocationStatusInitial);
    LKLocation third = walk(102, {39, 1});
    EXPECT_EQ(third.status, LKLocationStatusFix);
    // The second point was held 10 m from the first. With the limit gone, the same spot gives a
    // point farther along, which shows that the reset removed the limit.
    EXPECT_GT(LKPointDistance(second.point, third.point), 1);
}

TEST_F(PipelineFixture, NonFiniteFixResetsTheContext) {
    // Map B has only this beacon, so an infinite position spoils any average over it. The vote
    // still picks B, and the NaN filter then discards the fix.
    static_cast<LKBeacon*>(utarray_front(context.map(1)->beacons))->point = {INFINITY, 0};
    Log log(LKLogKindSignal, 70, 30);
    for (double t = 90.5; t < 100; ++t) log.signal(t, kBeaconB, -70);
    LKLocation r = LKLocationFunc(log.get(), nullptr, context.get(), 100);
    EXPECT_EQ(r.status, LKLocationStatusLowSignal);
    EXPECT_EQ(context.context.lastMapKey, -1);
    // The status is LowSignal, not Initial, so the replaced location is stored after the context
    // has been reset.
    EXPECT_EQ(context.context.lastLocation.status, LKLocationStatusLowSignal);
}

TEST(LocationFunc, DefaultConfigurationSmoothsWithParticles) {
    lktest::Context context; // default configuration: the particle smoother
    context.addMap(1, {{kBeaconA, {0, 0}}, {11, {20, 0}}, {12, {0, 20}}, {13, {20, 20}}});
    ASSERT_EQ(context.config().smoothingAlgorithm, 3);
    // The particle smoother draws random numbers; a fixed seed makes the run repeatable.
    LKRandomSeed(9);
    const LKPoint at{8, 6};
    Log signals(LKLogKindSignal, 70, 31), motion(LKLogKindMotion, 70, 31);
    for (double t = 70.5; t < 101; ++t)
        for (uint32_t b : {kBeaconA, 11u, 12u, 13u}) {
            const LKBeacon* beacon = LKMapGetBeacon(context.map(0), b);
            // The offset of b / 100 gives the four beacons separate times within each second, such
            // as 70.51, 70.61, 70.62 and 70.63, and keeps the log in time order.
            signals.signal(t + b / 100.0, b, LKRSSIForDistance(LKPointDistance(at, beacon->point)));
        }
    for (double t : {100.0, 101.0}) {
        LKLocation r = LKLocationFunc(signals.get(), motion.get(), context.get(), t);
        ASSERT_EQ(r.status, LKLocationStatusFix) << t;
        EXPECT_EQ(r.map, 1) << t;
        // The learned corrections pull the particles toward the strongest
        // beacon, so only the neighbourhood is certain.
        EXPECT_LT(LKPointDistance(r.point, at), 10) << t;
    }
    // The motion log used above was empty and still allowed a fix, but a null one gives NoInput
    // with this smoother.
    EXPECT_EQ(LKLocationFunc(signals.get(), nullptr, context.get(), 102).status, LKLocationStatusNoInput);
}

} // namespace
