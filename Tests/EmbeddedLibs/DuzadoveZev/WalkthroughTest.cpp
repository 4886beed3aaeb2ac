/*
 * Replays recorded walks through the locator and checks the score of each replayed second. A walk
 * holds a signal log and a path log; the run turns them into calculated locations, true positions
 * and errors, three parallel arrays, along with a mean error and beacon counts. Small owning
 * wrappers release the C structures when a test ends. The fixture sets up the engine so that each
 * expected fix can be read off the beacons heard in one second.
 */
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

using lktest::item;

namespace {

constexpr uint32_t kA = 1, kB = 2, kC = 3, kShared = 4, kUnknown = 99;

// Owns the logs that the init call creates. Copying is disabled because two wrappers would release
// the same logs.
struct Walkthrough {
    Walkthrough() { LKWalkthroughInit(&walk); }
    ~Walkthrough() { LKWalkthroughDeinit(&walk); }
    Walkthrough(const Walkthrough&) = delete;
    Walkthrough& operator=(const Walkthrough&) = delete;
    // The array copies the element it is given, so pointing it at a local variable is fine.
    void signal(double t, uint32_t majorMinor, double rssi) {
        LKSignal s{t, majorMinor, rssi};
        utarray_push_back(walk.signalLog->items, &s);
    }
    void path(double t, double x, double y, int map) {
        LKPathPoint p{t, {x, y}, map};
        utarray_push_back(walk.pathLog->items, &p);
    }
    LKWalkthrough walk{};
};

// Takes over the heap result of a run. The contents have to be released before the structure that
// points to them is freed.
struct Result {
    explicit Result(LKWalkthroughResult* r) : result(r) {}
    ~Result() {
        LKWalkthroughResultDeinit(result);
        free(result);
    }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    LKWalkthroughResult* operator->() const { return result; }
    LKWalkthroughResult* result;
};

// The counts form a uthash table, so following hh.next from the head visits each entry. Copying
// them into a map makes comparisons independent of insertion order, and a null head simply gives
// an empty map.
std::map<uint32_t, int> frequencies(const LKWalkthroughResult* result) {
    std::map<uint32_t, int> counts;
    for (const LKBeaconFrequencyPair* e = result->frequencies; e;
         e = static_cast<const LKBeaconFrequencyPair*>(e->hh.next))
        counts[e->majorMinor] = e->count;
    return counts;
}

// Each window's fix is exactly the one beacon heard in the second before
// the replayed time: a one-second running average of the weighted-average
// locator, a vote on every call and no movement limit.
struct ReplayFixture : testing::Test {
    ReplayFixture() {
        context.addMap(1, {{kA, {0, 0}}, {kB, {3, 4}}, {kShared, {9, 9}}});
        context.addMap(2, {{kC, {1, 0.5}}, {kShared, {9, 9}}});
        LKConfig& config = context.config();
        config.smoothingAlgorithm = 0;
        config.runningAverageDuration = config.runningAverageSliceDuration = config.runningAverageSliceSpacing = 1;
        config.mapFlapInterval = 0;
        config.minDistanceChange = 0;
        config.maxDistanceChange = 1000;
        // The log was already created by the wrapper's constructor. It is declared to cover the
        // times 90 to 110, so no replayed window is cut short by the start of the log.
        walk.walk.signalLog->start = 90;
        walk.walk.signalLog->duration = 20;
    }
    lktest::Context context;
    Walkthrough walk;
};

// The path from 100.4 to 103.0 replays the times 100, 101 and 102; the end is not included. At 101
// each map has one vote, so map 1 stays and beacon B gives (3, 4), which is 5 m from the true (0,
// 0). A second without a true position, or with a fix on the wrong map, scores a flat 10. The mean
// is therefore (10 + 5 + 10) / 3.
TEST_F(ReplayFixture, ScoresEachReplayedSecond) {
    walk.signal(95.5, kShared, -10); // too strong for the pipeline, still counted
    walk.signal(96.5, kUnknown, -60);
    walk.signal(99.5, kA, -60);
    walk.signal(100.3, kB, -70);
    walk.signal(100.6, kC, -60); // wins the second [100, 101) for map 2: a tie of votes at 101
    walk.signal(101.5, kC, -60);
    // 1 m/s toward +x: at (0, 0) at 101 and (1, 0) at 102.
    walk.path(100.4, -0.6, 0, 1);
    walk.path(103.0, 2.0, 0, 1);

    Result result(LKWalkthroughRun(&walk.walk, context.get()));
    struct Second {
        int map;
        LKPoint calculated;
        int actualStatus;
        double error;
    } expected[] = {
        {1, {0, 0}, LKLocationStatusInitial, 10}, // before the path: no true position
        {1, {3, 4}, LKLocationStatusFix, 5},
        {2, {1, 0.5}, LKLocationStatusFix, 10}, // 0.5 m away, but on another map
    };
    ASSERT_EQ(lktest::count(result->calculated), 3u);
    ASSERT_EQ(lktest::count(result->actual), 3u);
    ASSERT_EQ(lktest::count(result->errors), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        const LKLocation& fix = item<LKLocation>(result->calculated, i);
        EXPECT_EQ(fix.status, LKLocationStatusFix) << i;
        EXPECT_EQ(fix.map, expected[i].map) << i;
        EXPECT_DOUBLE_EQ(fix.point.x, expected[i].calculated.x) << i;
        EXPECT_DOUBLE_EQ(fix.point.y, expected[i].calculated.y) << i;
        EXPECT_EQ(item<LKLocation>(result->actual, i).status, expected[i].actualStatus) << i;
        EXPECT_DOUBLE_EQ(item<double>(result->errors, i), expected[i].error) << i;
    }
    EXPECT_DOUBLE_EQ(result->meanError, 25.0 / 3);
    // Counting covers the whole log, not just the replayed seconds. The one reading of the shared
    // beacon counts twice, as it is on both maps, while the beacon that is on no map is left out.
    EXPECT_EQ(frequencies(result.result), (std::map<uint32_t, int>{{kA, 1}, {kB, 1}, {kC, 2}, {kShared, 2}}));
    // The run works on the caller's context and leaves its final location there.
    EXPECT_EQ(context.context.lastLocation.map, 2);
}

// Without a path the signals are not even counted, so the table stays null. With one path point
// the beacon is counted although no second is replayed.
TEST_F(ReplayFixture, NothingToReplay) {
    walk.signal(99.5, kA, -60);
    Result empty(LKWalkthroughRun(&walk.walk, context.get()));
    EXPECT_EQ(lktest::count(empty->calculated), 0u);
    EXPECT_EQ(empty->meanError, 0);
    EXPECT_EQ(empty->frequencies, nullptr);

    // One path point at a whole second replays no second: the mean is 0, not 0 / 0.
    walk.path(100, 1, 1, 1);
    Result single(LKWalkthroughRun(&walk.walk, context.get()));
    EXPECT_EQ(lktest::count(single->calculated), 0u);
    EXPECT_EQ(lktest::count(single->errors), 0u);
    EXPECT_EQ(single->meanError, 0);
    EXPECT_EQ(frequencies(single.result), (std::map<uint32_t, int>{{kA, 1}}));
}

// The path from 99.5 to 101 replays the times 99 and 100, hence two errors. Changing and then
// releasing the copy must leave the source's table readable and its count at 1.
TEST_F(ReplayFixture, CopiesAreIndependent) {
    walk.signal(99.5, kA, -60);
    walk.path(99.5, 0, 0, 1);
    walk.path(101, 0, 0, 1);
    Result source(LKWalkthroughRun(&walk.walk, context.get()));
    ASSERT_EQ(lktest::count(source->errors), 2u);
    {
        LKWalkthroughResult copy;
        LKWalkthroughResultCopy(&copy, source.result);
        EXPECT_EQ(lktest::count(copy.errors), 2u);
        EXPECT_EQ(copy.meanError, source->meanError);
        ASSERT_NE(copy.frequencies, nullptr);
        copy.frequencies->count = 7;
        // The copy itself is on the stack, so only its contents are released. Reading the source
        // afterwards would expose a shared table.
        LKWalkthroughResultDeinit(&copy);
    }
    EXPECT_EQ(frequencies(source.result), (std::map<uint32_t, int>{{kA, 1}}));

    LKWalkthrough copied;
    LKWalkthroughCopy(&copied, &walk.walk);
    EXPECT_NE(copied.pathLog, walk.walk.pathLog);
    EXPECT_EQ(copied.pathLog->kind, LKLogKindPath);
    EXPECT_EQ(lktest::count(copied.pathLog->items), 2u);
    EXPECT_EQ(copied.signalLog->start, 90);
    LKWalkthroughDeinit(&copied);
    // Releasing a walkthrough also clears its log pointers, so the copy no longer refers to freed
    // memory.
    EXPECT_EQ(copied.signalLog, nullptr);
}

} // namespace
