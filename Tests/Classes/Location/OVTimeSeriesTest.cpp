/*
 * Pins down how a time series orders, trims and slices its points. Small helpers turn plain
 * numbers into points and a series back into numbers, so cases read as lists of timestamps.
 * Trimming counts back from the newest point and happens when points are added or the maximum
 * duration is lowered, but not on construction. The last test combines insertion, trimming and
 * windowing on a manual clock.
 */
#include "Classes/Location/OVTimeSeries.h"
#include "Classes/Location/OVAppState.h"
#include "Classes/Location/OVTestDataPoint.h"
#include "Platform/Foundation/Clock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace {

OVDataPointPtr at(double timestamp) { return std::make_shared<OVTestDataPoint>(timestamp); }

std::vector<OVDataPointPtr> points(const std::vector<double>& timestamps) {
    std::vector<OVDataPointPtr> made;
    for (double t : timestamps) made.push_back(at(t));
    return made;
}

// Reads the stamps in stored order, without sorting, so comparing the result checks the order as
// well as the content.
std::vector<double> timestamps(const OVTimeSeries& series) {
    std::vector<double> stamps;
    for (const auto& point : series.dataPoints()) stamps.push_back(point->timestamp());
    return stamps;
}

TEST(OVTimeSeries, EmptySeries) {
    OVTimeSeries series;
    EXPECT_EQ(series.maxDuration(), 60.0);
    EXPECT_EQ(series.start(), 0);
    EXPECT_EQ(series.duration(), 0);
    EXPECT_TRUE(series.indexesFromTimestamp(0, 100).empty());
    EXPECT_EQ(series.JSON(), nlohmann::json::array());
    series.addDataPoint(at(42));
    EXPECT_EQ(series.start(), 42);
    EXPECT_EQ(series.duration(), 0) << "one point has no span";
}

TEST(OVTimeSeries, AdditionsInsertInOrderAndTrimTheOldest) {
    struct Case {
        const char* name;
        std::vector<double> initial;
        double maxDuration;
        std::vector<double> added;
        std::vector<double> expected;
    };
    // The cut-off is the newest stamp minus maxDuration, and a point exactly on it stays. With 61
    // added the cut-off is 1, so 0 goes and 30 stays; with 100 as the newest it is 40, so an added
    // 39 goes at once.
    const Case cases[] = {
        {"in order", {}, 60, {1, 2, 3}, {1, 2, 3}},
        {"out of order", {}, 60, {3, 1, 2, 0.5}, {0.5, 1, 2, 3}},
        {"a point at 61 drops only the one at 0", {0, 30, 60}, 60, {61}, {30, 60, 61}},
        {"exactly maxDuration older stays", {0, 30}, 60, {60}, {0, 30, 60}},
        {"too old to keep: inserted, then trimmed", {50, 100}, 60, {39}, {50, 100}},
        {"a jump drops all but the newest", {0, 1, 2}, 10, {100}, {100}},
    };
    for (const auto& c : cases) {
        OVTimeSeries series(points(c.initial));
        // No initial list spans more than its limit, so this call drops nothing and the result
        // shows the effect of the additions alone.
        series.setMaxDuration(c.maxDuration);
        series.addDataPoints(points(c.added));
        EXPECT_EQ(timestamps(series), c.expected) << c.name;
        EXPECT_LE(series.duration(), c.maxDuration) << c.name;
    }
}

TEST(OVTimeSeries, LoweringMaxDurationTrimsAtOnce) {
    OVTimeSeries series(points({0, 15, 30, 45, 60}));
    series.setMaxDuration(10);
    EXPECT_EQ(timestamps(series), (std::vector<double>{60}));
    // Raising the limit brings nothing back: the points dropped at 10 are gone, and 65 joins 60
    // alone.
    series.setMaxDuration(100);
    series.addDataPoint(at(65));
    EXPECT_EQ(timestamps(series), (std::vector<double>{60, 65}));
}

TEST(OVTimeSeries, SortedPointsAreTakenAsTheyAre) {
    OVTimeSeries series(points({5, 1, 200}));
    EXPECT_EQ(timestamps(series), (std::vector<double>{5, 1, 200})) << "not sorted, not trimmed";
    // Start and duration come from the first and last stored points, 200 - 5 = 195, even though 1
    // is the smallest stamp.
    EXPECT_EQ(series.start(), 5);
    EXPECT_EQ(series.duration(), 195);
    // The binary search meets 1 in the middle and inserts 3 after it.
    series.setMaxDuration(1000);
    // Under the default limit of 60 this addition would also cut everything before 200 - 60 = 140.
    series.addDataPoint(at(3));
    EXPECT_EQ(timestamps(series), (std::vector<double>{5, 1, 3, 200}));
}

TEST(OVTimeSeries, WindowsAreHalfOpen) {
    struct Case {
        double start, end;
        // First index and count. An empty window still names the index where its start would fall:
        // 11 to 14 lies between 10 and 15 and gives index 1, count 0.
        OVIndexRange expected;
    };
    const Case cases[] = {
        {10, 20, {0, 2}}, // 10 and 15, not 20
        {0, 10, {0, 0}},  {20, 21, {2, 1}}, {11, 14, {1, 0}}, {0, 100, {0, 3}}, {15, 15, {1, 0}}, {21, 30, {3, 0}},
    };
    OVTimeSeries series(points({10, 15, 20}));
    for (const auto& c : cases) {
        EXPECT_EQ(series.indexesFromTimestamp(c.start, c.end), c.expected) << c.start << " " << c.end;
    }
}

TEST(OVTimeSeries, PointsOfOneMomentKeepTheirOrder) {
    OVTimeSeries series(points({10, 20}));
    const auto a = at(10), b = at(10), c = at(20), d = at(20);
    series.addDataPoints({a, c, b, d});
    const auto& stored = series.dataPoints();
    // The original points have no names here, so slots 0 and 3 are read from the series itself.
    // With a, b, c and d in the other four slots, each newcomer stands behind the earlier points
    // of its stamp.
    EXPECT_EQ(stored, (std::vector<OVDataPointPtr>{stored[0], a, b, stored[3], c, d}));
    // Every point at the start is inside, every point at the end outside.
    EXPECT_EQ(series.indexesFromTimestamp(10, 20), (OVIndexRange{0, 3}));
}

TEST(OVTimeSeries, SubSeriesSharesThePointsWithADefaultWindow) {
    OVTimeSeries series(points({10, 15, 20}));
    // Differs from the default, so the 60 found on the window below cannot have been copied from
    // this series.
    series.setMaxDuration(30);
    const auto window = series.dataPointsFromTimestamp(10, 20);
    ASSERT_EQ(window->dataPoints().size(), 2u);
    EXPECT_EQ(window->dataPoints()[0], series.dataPoints()[0]) << "the same point objects";
    EXPECT_EQ(window->dataPoints()[1], series.dataPoints()[1]);
    EXPECT_EQ(window->maxDuration(), 60.0);
    EXPECT_TRUE(series.dataPointsFromTimestamp(30, 40)->dataPoints().empty());
}

TEST(OVTimeSeries, JSONListsEveryPointInOrder) {
    OVTimeSeries series;
    series.addDataPoints({std::make_shared<OVAppState>(2.5, true), at(1.25)});
    EXPECT_EQ(series.JSON(), nlohmann::json::parse(R"([{"timestamp": 1.25}, {"timestamp": 2.5, "awake": true}])"));
}

TEST(OVTimeSeries, RollingWindowOnTheUptimeClock) {
    foundation::ManualClock::Scope clock(5000.0);
    OVTimeSeries series;
    // A tick every half second for 90 s, stamped with the uptime of the moment.
    for (int i = 0; i < 180; ++i) {
        clock->advance(0.5);
        series.addDataPoint(std::make_shared<OVAppState>(clock->uptime(), true));
    }
    const double now = clock->uptime();
    EXPECT_EQ(now, 5090.0);
    EXPECT_EQ(series.start(), now - 60);
    // Sixty seconds hold 120 half-second gaps and so 121 points. Half seconds are exact in binary,
    // so the stamp 5030 equals the cut-off 5090 - 60 without rounding and is kept.
    EXPECT_EQ(series.dataPoints().size(), 121u) << "both ends of the 60 s span are kept";

    // The last 5 s: [now - 5, now) holds the ticks from now - 5 to now - 0.5.
    const auto recent = series.dataPointsFromTimestamp(now - 5, now);
    ASSERT_EQ(recent->dataPoints().size(), 10u);
    EXPECT_EQ(recent->start(), now - 5);
    EXPECT_EQ(recent->dataPoints().back()->timestamp(), now - 0.5);
}

} // namespace
