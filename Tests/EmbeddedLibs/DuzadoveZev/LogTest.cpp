/*
 * Covers the log container and the operations that cut, split, average and interpolate it. A log
 * has a kind, a period and an array of items whose type depends on the kind. Splitting yields new
 * logs, either for a time window, one per map or one per beacon, and the beacon split orders its
 * logs by the average level that is also tested here. Raw results are mostly held in the fixture
 * wrappers; a plain LKLog is released by hand.
 */
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using lktest::Array;
using lktest::HeapLog;
using lktest::item;
using lktest::Log;

namespace {

TEST(Log, SplitDurationWindows) {
    Log log(LKLogKindSignal, 0, 10);
    for (int t = 0; t < 10; ++t) log.signal(t, 1, -60);

    // The window and the log's period are intersected: [8, 13) on a log that ends at 10 keeps 2 s.
    // For a window wholly before the log, the start is raised to 0 while the end stays at -2, so
    // the duration is -2 and callers cannot count on it being positive.
    struct Case {
        double start, duration;
        unsigned items;
        double first, logStart, logDuration;
    } cases[] = {
        {3, 1, 1, 3, 3, 1},                               // [t, t + 1) keeps t, drops t + 1
        {2.5, 3, 3, 3, 2.5, 3},                           // [2.5, 5.5): 3, 4, 5
        {-5, 6, 1, 0, 0, 1},                              // clipped at the log's start
        {8, 5, 2, 8, 8, 2},                               // clipped at the log's end
        {4.2, 0.5, 0, 0, 4.2, 0.5}, {-5, 3, 0, 0, 0, -2}, // no item; period still clipped to the source
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.start << ", +" << c.duration << ")");
        HeapLog window(LKLogSplitDuration(log.get(), c.start, c.duration));
        EXPECT_EQ(window->kind, LKLogKindSignal);
        ASSERT_EQ(lktest::count(window->items), c.items);
        // An empty window has no first item to read, so its first value in the table is unused.
        if (c.items) {
            EXPECT_EQ(item<LKSignal>(window->items, 0).timestamp, c.first);
        }
        EXPECT_DOUBLE_EQ(window->start, c.logStart);
        EXPECT_DOUBLE_EQ(window->duration, c.logDuration);
    }
}

TEST(Log, InitCopyAndKinds) {
    Log source(LKLogKindMotion, 4, 2);
    source.motion(4.5, 0.2, 90);
    LKLog copy;
    LKLogCopy(&copy, source.get());
    EXPECT_EQ(copy.kind, LKLogKindMotion);
    EXPECT_EQ(copy.start, 4);
    EXPECT_EQ(copy.duration, 2);
    ASSERT_EQ(lktest::count(copy.items), 1u);
    // The copy has its own item array, so releasing it leaves the source's items in place. It is a
    // plain struct without a wrapper, hence the explicit Deinit below.
    EXPECT_NE(copy.items, source.log.items);
    EXPECT_EQ(item<LKMotion>(copy.items, 0).trueHeading, 90);
    LKLogDeinit(&copy);

    // An unknown kind leaves the struct exactly as it was, so the old kind 9 and the null array
    // remain, and there is nothing to release.
    LKLog untouched{1.5, 2.5, 9, nullptr};
    LKLogInit(&untouched, 7);
    EXPECT_EQ(untouched.kind, 9);
    EXPECT_EQ(untouched.items, nullptr);
}

TEST(Log, FilterAndSplitMap) {
    lktest::Context context;
    context.addMap(10, {{1, {0, 0}}, {2, {1, 0}}});
    context.addMap(11, {{3, {0, 0}}});
    context.addMap(12, {{2, {5, 5}}}); // also lists beacon 2

    Log log(LKLogKindSignal, 100, 30);
    log.signal(101, 1, -20);   // at -20 dBm: dropped
    log.signal(102, 1, -20.5); // kept
    log.signal(103, 2, -70);   // listed by maps 10 and 12: the later map wins
    log.signal(104, 9, -60);   // no map lists it
    log.signal(105, 3, -80);

    // The result has one log per map in the order of the maps, so position m belongs to map m.
    // Each log keeps the source's full period, however few readings it receives.
    Array split(LKSignalLogFilterAndSplitMap(log.get(), context.context.maps));
    ASSERT_EQ(split.size(), 3u);
    // Three of the five readings survive. Beacon 2 counts only for map 12, so map 10 is left with
    // its single reading of -20.5.
    unsigned expected[] = {1, 1, 1};
    for (unsigned m = 0; m < 3; ++m) {
        const LKLog& mapLog = item<LKLog>(split.array, m);
        EXPECT_EQ(mapLog.start, 100);
        EXPECT_EQ(mapLog.duration, 30);
        EXPECT_EQ(lktest::count(mapLog.items), expected[m]) << m;
    }
    EXPECT_EQ(item<LKSignal>(item<LKLog>(split.array, 0).items, 0).rssi, -20.5);
    EXPECT_EQ(item<LKSignal>(item<LKLog>(split.array, 2).items, 0).majorMinor, 2u);
}

TEST(Log, SplitByBeaconStrongestFirst) {
    Log empty(LKLogKindSignal);
    Array none(LKSignalLogSplitMajorMinor(empty.get()));
    EXPECT_EQ(none.size(), 0u);

    Log one(LKLogKindSignal);
    one.signal(1, 7, -80).signal(2, 7, -70).signal(3, 7, -75);
    Array single(LKSignalLogSplitMajorMinor(one.get()));
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(lktest::count(item<LKLog>(single.array, 0).items), 3u);

    Log mixed(LKLogKindSignal);
    // Beacon 1 comes first in the log but ends up last: its average is (-90 - 80) / 2 = -85,
    // against -62 for beacon 2 and -75 for beacon 3.
    mixed.signal(1, 1, -90).signal(1, 2, -60).signal(2, 3, -75).signal(2, 1, -80).signal(3, 2, -64);
    Array split(LKSignalLogSplitMajorMinor(mixed.get()));
    ASSERT_EQ(split.size(), 3u);
    uint32_t order[] = {2, 3, 1};
    double averages[] = {-62, -75, -85};
    for (unsigned i = 0; i < 3; ++i) {
        const LKLog& beaconLog = item<LKLog>(split.array, i);
        EXPECT_EQ(item<LKSignal>(beaconLog.items, 0).majorMinor, order[i]);
        EXPECT_DOUBLE_EQ(LKSignalLogAverageRSSI(&beaconLog), averages[i]);
    }
    // The comparison returns -1 when its first log is the stronger, so an ascending sort puts the
    // strongest beacon first.
    EXPECT_EQ(LKSignalLogCompare(&item<LKLog>(split.array, 0), &item<LKLog>(split.array, 1)), -1);
    EXPECT_EQ(LKSignalLogCompare(&item<LKLog>(split.array, 1), &item<LKLog>(split.array, 0)), 1);
    EXPECT_EQ(LKSignalLogCompare(&item<LKLog>(split.array, 1), &item<LKLog>(split.array, 1)), 0);
}

TEST(Log, Averages) {
    Log emptySignal(LKLogKindSignal), emptyMotion(LKLogKindMotion);
    // An empty log averages to 0, which for a heading also means north, so the result alone does
    // not show that there was no data.
    EXPECT_EQ(LKSignalLogAverageRSSI(emptySignal.get()), 0);
    EXPECT_EQ(LKMotionLogAverageHeading(emptyMotion.get()), 0);
    // The three middle values are the vector: 0.09 + 0.16 + 1.44 = 1.69, whose root is 1.3.
    EXPECT_DOUBLE_EQ(LKMotionMagnitude({0, 0.3, 0.4, 1.2, 0}), 1.3);

    // Headings average on the circle: 350 and 10 degrees give north, not south.
    struct Case {
        std::vector<double> headings;
        double mean;
    } cases[] = {
        {{350, 10}, 0}, {{170, 190}, 180}, {{300, 320}, 310}, {{0, 90}, 45}, {{90}, 90}, {{359, 359, 1}, 359.6667},
    };
    for (const Case& c : cases) {
        Log motion(LKLogKindMotion);
        for (double h : c.headings) motion.motion(0, 0, h);
        double mean = LKMotionLogAverageHeading(motion.get());
        EXPECT_GE(mean, 0);
        EXPECT_LT(mean, 360);
        // The remainder gives the shortest signed way round the circle, so a mean of 359.9999
        // counts as 0.0001 away from 0 and not as nearly 360.
        double difference = std::remainder(mean - c.mean, 360.0);
        EXPECT_NEAR(difference, 0, 1e-3) << c.headings.front() << " ... mean " << mean;
    }
}

TEST(Log, PathInterpolation) {
    // Each path entry gives time, x, y and map. On one map x runs evenly from 0 to 10, so 2.5 s
    // gives 2.5.
    Log sameMap(LKLogKindPath);
    sameMap.path(0, 0, 0, 1).path(10, 10, 0, 1);
    Log twoMaps(LKLogKindPath);
    twoMaps.path(0, 0, 0, 1).path(10, 10, 0, 2);

    // The period includes its first point but not its last, so time 10 already gives an Initial
    // location. Between two maps there is no line to follow: the position stays at the first point
    // until the midpoint, then jumps to the second at exactly 5.
    struct Case {
        Log* path;
        double time;
        int status;
        double x;
        int map;
    } cases[] = {
        {&sameMap, 2.5, LKLocationStatusFix, 2.5, 1},  {&sameMap, 0, LKLocationStatusFix, 0, 1},
        {&sameMap, 10, LKLocationStatusInitial, 0, 0}, {&sameMap, -1, LKLocationStatusInitial, 0, 0},
        {&twoMaps, 4.9, LKLocationStatusFix, 0, 1},    {&twoMaps, 5, LKLocationStatusFix, 10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        LKLocation r = LKPathLogInterpolatedPosition(c.path->get(), c.time);
        EXPECT_EQ(r.status, c.status);
        EXPECT_DOUBLE_EQ(r.point.x, c.x);
        EXPECT_EQ(r.point.y, 0);
        EXPECT_EQ(r.map, c.map);
        EXPECT_EQ(r.accuracy, 0);
        EXPECT_EQ(r.headingBias, 0);
    }
}

} // namespace
