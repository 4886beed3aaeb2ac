/*
 * Checks the functions that turn recorded time series into region states, signal strengths,
 * positioning logs and interpolated positions. Test points are built with small helpers, put into
 * a series and passed in, usually with a manual clock set to a known uptime, because several of
 * the functions take the present moment from the clock. Their time windows include the start and
 * leave out the end, and many cases sit exactly on those edges. Timestamps in a series are
 * uptimes; the wall-clock date matters only for interpolated positions.
 */
#include "Classes/Location/OVTimeSeriesLogs.h"
#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Location/OVAppState.h"
#include "Classes/Location/OVBeaconReading.h"
#include "Classes/Location/OVBeaconRegionEvent.h"
#include "Classes/Location/OVClientLocationData.h"
#include "Classes/Location/OVDeviceMotion.h"
#include "Classes/Location/OVPathPointInterface.h"
#include "Classes/Location/OVRegionIdentifiers.h"
#include "EmbeddedLibs/DuzadoveZev/LKLog.h"
#include "Platform/Foundation/Clock.h"
#include "Tests/Classes/Location/EngineContextFixture.h"
#include "Tests/Support/ScopedValue.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using foundation::Date;
using foundation::ManualClock;
using location::RegionState;

namespace {

constexpr double kNow = 1000.0; // the manual clock's uptime
// The date that belongs to uptime kNow. With this pair any uptime t becomes the date WallNow + (t
// - kNow).
const Date WallNow(1'750'000'000.0);
const foundation::UUID kVenue = *foundation::UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

// A and B share major 1 and C has major 2, so one set of beacons shows both minor-level and
// major-level matching.
const std::uint32_t A = OVPackMajorMinor(1, 1);
const std::uint32_t B = OVPackMajorMinor(1, 2);
const std::uint32_t C = OVPackMajorMinor(2, 1);

OVDataPointPtr reading(double t, std::uint32_t beacon, std::int64_t rssi) {
    auto r = std::make_shared<OVBeaconReading>();
    r->setTimestamp(t);
    r->setMajor(OVUnpackMajor(beacon));
    r->setMinor(OVUnpackMinor(beacon));
    r->setRssi(rssi);
    return r;
}

// The monitoring region of one beacon, of kind 1 (proximity) or 0 (location).
location::BeaconRegionPtr beaconRegion(std::uint32_t beacon, std::int64_t kind) {
    const auto major = OVUnpackMajor(beacon);
    const auto minor = OVUnpackMinor(beacon);
    return std::make_shared<location::BeaconRegion>(kVenue, major, minor,
                                                    OVMonitoringIdForBeacon(kVenue, major, minor, kind));
}
location::BeaconRegionPtr proximityRegion(std::uint32_t beacon) { return beaconRegion(beacon, 1); }
location::BeaconRegionPtr locationRegion(std::uint32_t beacon) { return beaconRegion(beacon, 0); }
// A region for a whole major, with no minor. Its identifier is assembled by hand in the form
// "prefix UUID/major", since beaconRegion() always names a minor.
location::BeaconRegionPtr proximityMajorRegion(std::uint16_t major) {
    const auto identifier =
        std::string(OVProximityMonitoringRegionPrefix) + " " + kVenue.uuidString() + "/" + std::to_string(major);
    return std::make_shared<location::BeaconRegion>(kVenue, major, identifier);
}

OVDataPointPtr event(double t, location::BeaconRegionPtr region, bool enter) {
    return std::make_shared<OVBeaconRegionEvent>(t, std::move(region), enter);
}

// Awake ticks every half second in [from, to), leaving out [gapFrom, gapTo).
OVTimeSeriesPtr ticks(double from, double to, double gapFrom = 0, double gapTo = 0) {
    auto series = std::make_shared<OVTimeSeries>();
    // Steps of 0.5 are exact in binary, so no rounding builds up: ticks(970, 1000) gives 60
    // points, two for each second. With the default gap of 0 to 0 no time is left out.
    for (double t = from; t < to; t += 0.5) {
        if (t >= gapFrom && t < gapTo) continue;
        series->addDataPoint(std::make_shared<OVAppState>(t, true));
    }
    return series;
}

OVTimeSeriesPtr series(std::vector<OVDataPointPtr> points) { return std::make_shared<OVTimeSeries>(std::move(points)); }

// MARK: - Region states

TEST(RegionState, MarksGiveInsideOutsideOrUnknown) {
    // Fills all the slots with one mark and then overwrites the listed ones. Slot 0 is the oldest
    // second and slot 29 the newest.
    auto marks = [](std::initializer_list<std::pair<std::size_t, std::int64_t>> set, std::int64_t fill) {
        OVRegionMarks m;
        m.fill(fill);
        for (const auto& [i, v] : set) m[i] = v;
        return m;
    };
    // As the cases use them, the marks are 0 for nothing known, 1 for heard, 2 for awake, 3 for
    // exit and 4 for entry. A heard or entry mark gives Inside even when an exit follows. Without
    // one, an exit gives Outside as long as no 0 comes after it, while a 0 before it does no harm.
    // With no exit at all, the whole window has to be awake.
    const struct {
        const char* name;
        OVRegionMarks marks;
        RegionState state;
    } cases[] = {
        {"nothing", marks({}, 0), RegionState::Unknown},
        {"thirty awake seconds", marks({}, 2), RegionState::Outside},
        {"heard in the oldest second", marks({{0, 1}}, 0), RegionState::Inside},
        {"entered, then exited", marks({{3, 4}, {29, 3}}, 2), RegionState::Inside},
        {"exit behind awake seconds", marks({{10, 3}}, 2), RegionState::Outside},
        {"gap after the exit", marks({{10, 3}, {20, 0}}, 2), RegionState::Unknown},
        {"exit after the gap", marks({{10, 0}, {20, 3}}, 2), RegionState::Outside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OVRegionStateForState(c.marks), c.state);
    }
}

TEST(RegionState, ReadingsTicksAndEventsOfTheLastThirtySeconds) {
    // The functions take no "now" argument; the window of the last thirty seconds, 970 to 1000, is
    // measured from this clock.
    ManualClock::Scope time(kNow, WallNow);
    const struct {
        const char* name;
        // A reading at exactly 970 counts and one at 1000 does not. Values of -20 and above are
        // ignored, so -21 is the strongest signal here that still makes a beacon Inside.
        std::vector<OVDataPointPtr> readings;
        // Ticks are evidence for all beacons at once: awake for the full window and hearing
        // nothing means Outside for A, B and C alike. A null series stands for no ticks, and then
        // silence proves nothing and the state stays Unknown.
        OVTimeSeriesPtr ticks;
        // An exit in the last second gives Outside without ticks, as no unknown second follows it.
        // An exit at 990 with no ticks from 994 to 996 gives Unknown, since the beacon could have
        // come back unnoticed. An event of a major-only region applies to each beacon of that
        // major, here A and B but not C.
        std::vector<OVDataPointPtr> events;
        // Seconds before this uptime count as unobserved. With 990, only ten of the thirty awake
        // seconds remain, too few for Outside; 0 cuts nothing off.
        double start;
        // Selects which regions' events count: kind 1 takes proximity regions, kind 0 location
        // regions, and a kind such as 7 takes none.
        OVMonitoringKind kind;
        RegionState a, b, c;
    } cases[] = {
        {"heard once 29.5 s ago",
         {reading(kNow - 29.5, A, -70)},
         nullptr,
         {},
         0,
         1,
         RegionState::Inside,
         RegionState::Unknown,
         RegionState::Unknown},
        {"thirty awake seconds unheard",
         {},
         ticks(kNow - 30, kNow),
         {},
         0,
         1,
         RegionState::Outside,
         RegionState::Outside,
         RegionState::Outside},
        {"only ten observed seconds",
         {},
         ticks(kNow - 30, kNow),
         {},
         kNow - 10,
         1,
         RegionState::Unknown,
         RegionState::Unknown,
         RegionState::Unknown},
        {"exit 3 s ago",
         {},
         ticks(kNow - 30, kNow),
         {event(kNow - 3, proximityRegion(A), false)},
         0,
         1,
         RegionState::Outside,
         RegionState::Outside,
         RegionState::Outside},
        {"awake gap after the exit",
         {},
         ticks(kNow - 30, kNow, kNow - 6, kNow - 4),
         {event(kNow - 10, proximityRegion(A), false)},
         0,
         1,
         RegionState::Unknown,
         RegionState::Unknown,
         RegionState::Unknown},
        {"entry",
         {},
         nullptr,
         {event(kNow - 12, proximityRegion(B), true)},
         0,
         1,
         RegionState::Unknown,
         RegionState::Inside,
         RegionState::Unknown},
        {"-21 dBm counts, -20 and 0 do not",
         {reading(kNow - 1, A, -21), reading(kNow - 1, B, -20), reading(kNow - 1, C, 0)},
         nullptr,
         {},
         0,
         1,
         RegionState::Inside,
         RegionState::Unknown,
         RegionState::Unknown},
        {"half-open window",
         {reading(kNow - 30, A, -60), reading(kNow, B, -60)},
         nullptr,
         {},
         0,
         1,
         RegionState::Inside,
         RegionState::Unknown,
         RegionState::Unknown},
        {"exit of a major-only region",
         {},
         nullptr,
         {event(kNow - 0.5, proximityMajorRegion(1), false)},
         0,
         1,
         RegionState::Outside,
         RegionState::Outside,
         RegionState::Unknown},
        {"a location region does not count for proximity",
         {},
         nullptr,
         {event(kNow - 1, locationRegion(A), true)},
         0,
         1,
         RegionState::Unknown,
         RegionState::Unknown,
         RegionState::Unknown},
        {"a location region counts for location",
         {},
         nullptr,
         {event(kNow - 1, locationRegion(A), true)},
         0,
         0,
         RegionState::Inside,
         RegionState::Unknown,
         RegionState::Unknown},
        {"other kinds take no events",
         {},
         nullptr,
         {event(kNow - 1, proximityRegion(A), true)},
         0,
         7,
         RegionState::Unknown,
         RegionState::Unknown,
         RegionState::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result has one state per requested beacon, in the order of the request.
        const auto states =
            OVRegionStateForMajorMinor(c.kind, {A, B, C}, series(c.readings), c.ticks, series(c.events), c.start);
        EXPECT_EQ(states, (std::vector<RegionState>{c.a, c.b, c.c}));
    }
    // All three series may be null; each requested beacon still gets an entry, Unknown.
    EXPECT_EQ(OVRegionStateForMajorMinor(1, {C, A}, nullptr, nullptr, nullptr, 0),
              (std::vector<RegionState>{RegionState::Unknown, RegionState::Unknown}));
}

TEST(RegionState, MinimumRSSIForCampaignTriggerIsALowerBound) {
    ManualClock::Scope time(kNow, WallNow);
    // With the limit at -70 the reading of -75 is dropped and the one at exactly -70 counts. The
    // scoped value keeps the change from reaching other tests.
    testsupport::ScopedValue minimum(OVMinimumRSSIForCampaignTrigger, -70);
    const auto readings = series({reading(kNow - 2, A, -75), reading(kNow - 2, B, -70)});
    const auto states = OVRegionStateForMajorMinor(1, {A, B}, readings, nullptr, nullptr, 0);
    EXPECT_EQ(states, (std::vector<RegionState>{RegionState::Unknown, RegionState::Inside}));
}

// MARK: - RSSI and heard beacons

TEST(BeaconRSSI, MeanOfTheLastFiveSecondsTruncatedTowardZero) {
    ManualClock::Scope time(kNow, WallNow);
    const struct {
        const char* name;
        // The window here is five seconds, 995 to 1000: a reading at 995 counts, those at 994.99
        // and 1000 do not. The -19 is left out of the mean.
        std::vector<OVDataPointPtr> readings;
        // -60 and -61 average -60.5, which becomes -60 and not -61. For a major the beacons are
        // averaged one by one and the strongest mean wins: B's -60 beats A's -70, and C's -40 is
        // no candidate because its major is 2. A result of 0 means that nothing was heard.
        std::int64_t beaconA, majorOne;
    } cases[] = {
        {"none", {}, 0, 0},
        {"-60, -61 and an ignored -19",
         {reading(kNow - 3, A, -19), reading(kNow - 2, A, -61), reading(kNow - 1, A, -60)},
         -60,
         -60},
        {"-67 and -68", {reading(kNow - 2, A, -68), reading(kNow - 1, A, -67)}, -67, -67},
        {"half-open window",
         {reading(kNow - 5.01, A, -90), reading(kNow - 5, A, -50), reading(kNow, A, -90)},
         -50,
         -50},
        {"strongest beacon of the major",
         {reading(kNow - 1, A, -70), reading(kNow - 1, B, -60), reading(kNow - 1, B, -61), reading(kNow - 1, C, -40)},
         -70,
         -60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OVRSSIForBeaconTimeSeries(series(c.readings), A), c.beaconA);
        EXPECT_EQ(OVRSSIForMajorBeaconTimeSeries(series(c.readings), 1), c.majorOne);
    }
    EXPECT_EQ(OVRSSIForBeaconTimeSeries(nullptr, A), 0);
}

TEST(BeaconRSSI, HeardBeaconsOfMajorsWhateverTheirAge) {
    ManualClock::Scope time(kNow, WallNow);
    // Neither age nor strength matters here: A also has a reading 500 seconds old, and C at -10
    // and B at 0 count although the RSSI functions would ignore such values. Only the major
    // filters, which removes the beacon (3, 9).
    const auto readings = series({reading(kNow - 500, A, -60), reading(kNow - 1, A, -60), reading(kNow - 1, C, -10),
                                  reading(kNow - 1, OVPackMajorMinor(3, 9), -60), reading(kNow - 1, B, 0)});
    auto heard = OVBeaconsForMajorsFromTimeSeries(readings, {1, 2});
    // Sorted so that the comparison does not depend on the order in which beacons are returned.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::uint32_t>{A, B, C}));
    EXPECT_TRUE(OVBeaconsForMajorsFromTimeSeries(readings, {7}).empty());
}

// MARK: - Positioning logs

using Log = OVLKLogPtr;

// Copies the log's entries into a vector, which can then outlive the log. Item must be the entry
// type that belongs to the log's kind, because the cast from the untyped array checks nothing.
template <class Item>
std::vector<Item> items(const Log& log) {
    std::vector<Item> result;
    for (unsigned i = 0; i < utarray_len(log->items); ++i) {
        result.push_back(*static_cast<Item*>(utarray_eltptr(log->items, i)));
    }
    return result;
}

TEST(PositioningLogs, SignalLogTakesTheWindowOrTheWholeSeries) {
    ManualClock::Scope time(kNow, WallNow);
    const auto readings = series({reading(940, A, -60), reading(969.9, B, -61), reading(970, A, -62),
                                  reading(999.9, C, -10), reading(1000, A, -64)});
    const struct {
        // The end of a thirty-second window, or 0 for the whole series. 1000 selects 970 up to but
        // not including 1000, and 970 selects 940 up to but not including 970, so neighbouring
        // windows never share a reading.
        double time;
        std::vector<double> timestamps;
    } cases[] = {
        {0, {940, 969.9, 970, 999.9, 1000}},
        {1000, {970, 999.9}},
        {970, {940, 969.9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        const Log log(OVCreateLogForBeaconTimeSeries(readings, c.time));
        EXPECT_EQ(log->kind, LKLogKindSignal);
        // Start and duration describe the whole series, 940 to 1000, even when the window keeps
        // only part of the readings.
        EXPECT_EQ(log->start, 940);
        EXPECT_EQ(log->duration, 60);
        std::vector<double> timestamps;
        for (const auto& signal : items<LKSignal>(log)) timestamps.push_back(signal.timestamp);
        EXPECT_EQ(timestamps, c.timestamps);
    }
    const Log log(OVCreateLogForBeaconTimeSeries(readings, 1000));
    const auto signals = items<LKSignal>(log);
    EXPECT_EQ(signals[0].majorMinor, A);
    EXPECT_EQ(signals[0].rssi, -62);
    EXPECT_EQ(signals[1].majorMinor, C);
    EXPECT_EQ(signals[1].rssi, -10); // no RSSI filter
    // A null series gives an empty log, not a null one.
    const Log empty(OVCreateLogForBeaconTimeSeries(nullptr, 0));
    EXPECT_EQ(utarray_len(empty->items), 0u);
}

TEST(PositioningLogs, MotionLogCarriesUserAccelerationAndTrueHeading) {
    ManualClock::Scope time(kNow, WallNow);
    std::vector<OVDataPointPtr> samples;
    for (double t : {960.0, 980.0, 999.0}) {
        auto m = std::make_shared<OVDeviceMotion>();
        m->setTimestamp(t);
        // Each value is derived from the timestamp, so a sample that is mixed up with another
        // shows: 980 gives an acceleration of 0.98 and a heading of 80.
        m->setUserAcceleration({t / 1000, 0.5, -0.25});
        m->setTrueHeading(t - 900);
        samples.push_back(m);
    }
    const Log all(OVCreateLogForMotionTimeSeries(series(samples), 0));
    // The window from 970 to 1000 drops the sample at 960 and keeps two.
    const Log recent(OVCreateLogForMotionTimeSeries(series(samples), kNow));
    EXPECT_EQ(all->kind, LKLogKindMotion);
    EXPECT_EQ(items<LKMotion>(all).size(), 3u);
    const auto motions = items<LKMotion>(recent);
    ASSERT_EQ(motions.size(), 2u);
    EXPECT_EQ(recent->start, 960);
    // 999 - 960: as with signals, the dropped sample still counts for start and duration.
    EXPECT_EQ(recent->duration, 39);
    EXPECT_EQ(motions[0].timestamp, 980);
    EXPECT_DOUBLE_EQ(motions[0].userAccelerationX, 0.98);
    EXPECT_EQ(motions[0].userAccelerationY, 0.5);
    EXPECT_EQ(motions[0].userAccelerationZ, -0.25);
    EXPECT_EQ(motions[0].trueHeading, 80);
}

// The least a path entry needs: the time comes through OVDataPoint, the map and point through
// OVPathPointInterface, so a path function has to find both on the same object.
class PathPoint : public OVDataPoint, public OVPathPointInterface {
public:
    PathPoint(double t, OVEditorKeyPtr mapKey, graphics::Point point)
        : t_(t), mapKey_(std::move(mapKey)), point_(point) {}
    double timestamp() const override { return t_; }
    foundation::JSON JSON() const override { return {{"timestamp", t_}}; }
    OVEditorKeyPtr mapKey() const override { return mapKey_; }
    graphics::Point point() const override { return point_; }

private:
    double t_;
    OVEditorKeyPtr mapKey_;
    graphics::Point point_;
};

OVEditorKeyPtr mapKey(const char* identifier) {
    return OVEditorKey::keyForMap(std::string(identifier), std::string("app"));
}

TEST(PositioningLogs, PathLogInMetresOnTheMapsOfTheContext) {
    // Each map is given by its number in the context, its identifier and its map units per metre.
    // The point (40, 60) therefore becomes (2, 3) on "m3" with 20 units, and x becomes 4 on "m5"
    // with 10.
    locationtests::EngineContext context({{3, "m3", 20}, {5, "m5", 10}});
    const auto path = series({std::make_shared<PathPoint>(1, mapKey("m3"), graphics::Point{40, 60}),
                              std::make_shared<PathPoint>(2, mapKey("elsewhere"), graphics::Point{1, 1}),
                              std::make_shared<PathPoint>(3, mapKey("m5"), graphics::Point{40, 60})});
    const Log log(OVCreateLogForPathTimeSeries(path, context.get()));
    EXPECT_EQ(log->kind, LKLogKindPath);
    EXPECT_EQ(log->start, 1);
    EXPECT_EQ(log->duration, 2);
    const auto points = items<LKPathPoint>(log);
    // The point on "elsewhere" is left out, since the context has no such map.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].timestamp, 1);
    EXPECT_EQ(points[0].point.x, 2);
    EXPECT_EQ(points[0].point.y, 3);
    // Log entries name a map by its number in the context, not by its identifier.
    EXPECT_EQ(points[0].map, 3);
    EXPECT_EQ(points[1].point.x, 4);
    EXPECT_EQ(points[1].map, 5);
}

// The data keeps a long map identifier cut by OVEngineMapKey; a path point
// on that map is cut alike and lands on it.
TEST(PositioningLogs, PathPointsOnLongMapIdentifiersLandOnTheirMaps) {
    const std::string identifiers[] = {
        std::string(150, 'a'), std::string(98, 'a') + "\xC3\xA9" + "b", // a two-byte character across the limit
        std::string(97, 'a') + "\xE2\x82\xAC" + "tail",                 // a three-byte character across the limit
    };
    for (const auto& identifier : identifiers) {
        SCOPED_TRACE(identifier);
        // The beacon is the only mention of the map, so it alone brings the map into the context.
        // No scale is given; the expected (2, 3) for (32, 48) means 16 units per metre.
        const foundation::JSON json = {
            {"beacons", {{{"id", 1}, {"map", identifier}, {"x", 16}, {"y", 16}, {"major", 1}, {"minor", 1}}}}};
        const auto data = OVClientLocationData::detachedDataWithJSON(json, OVEditorKey::keyWithIdentifier("app"));
        const OVLKContextPtr context = data->createLKContextWithBeaconKind(0);
        // The path uses the full identifier, while the context was built from the data. The point
        // is found only if both are shortened at the same byte, which is hardest when the limit
        // falls inside a character.
        const auto path = series(
            {std::make_shared<PathPoint>(1, OVEditorKey::keyForMap(identifier, "app"), graphics::Point{32, 48})});
        const Log log(OVCreateLogForPathTimeSeries(path, context.get()));
        const auto points = items<LKPathPoint>(log);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].map, 1);
        EXPECT_EQ(points[0].point.x, 2);
        EXPECT_EQ(points[0].point.y, 3);
    }
}

// The time of a path is uptime; the position's timestamp is the wall-clock date of that moment.
TEST(PositioningLogs, InterpolatedPositionIsStampedWithTheWallClockDateOfItsUptime) {
    ManualClock::Scope time(kNow, WallNow);
    const auto path = series({std::make_shared<PathPoint>(980, mapKey("m3"), graphics::Point{0, 0}),
                              std::make_shared<PathPoint>(990, mapKey("m3"), graphics::Point{10, 20}),
                              std::make_shared<PathPoint>(1000, mapKey("m5"), graphics::Point{30, 20})});
    const struct {
        // 985 is halfway from 980 to 990 and gives (5, 10). 995 lies between points on different
        // maps: the coordinates are still interpolated, to (20, 20), and the map is that of the
        // earlier point.
        double time;
        graphics::Point point;
        const char* map;
    } cases[] = {
        {985, {5, 10}, "m3"},   {990, {10, 20}, "m3"},
        {995, {20, 20}, "m3"},  {970, {0, 0}, "m3"}, // before the path: its first point
        {1010, {30, 20}, "m5"},                      // after it: its last point
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        const auto location = OVInterpolatedPositionForPathTimeSeries(path, c.time);
        ASSERT_NE(location, nullptr);
        EXPECT_EQ(location->point(), c.point);
        EXPECT_EQ(location->mapKey()->identifier(), c.map);
        // Follows the requested time even where the point is held at an end of the path: 970 gives
        // the first point, stamped 30 seconds before WallNow and not 20.
        EXPECT_EQ(location->timestamp(), WallNow.dateByAddingTimeInterval(c.time - kNow));
        EXPECT_EQ(location->providerType(), OVLocationProviderTypeNone);
    }
    // With no points there is nothing to hold on to, so the answer is null.
    EXPECT_EQ(OVInterpolatedPositionForPathTimeSeries(series({}), 990), nullptr);
}

} // namespace
