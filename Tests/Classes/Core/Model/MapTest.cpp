/*
 * Checks maps from JSON to use: reading and repairing fields, zoom levels, conversion between GPS
 * and map positions, ordering, naming and fetching over HTTP. The reading cases parse a JSON text
 * under a fixed application key and inspect the getters, with a capturing logger to count
 * warnings. The fetching cases set replies on a local server, start a request with the callbacks
 * of an Outcome, run the main loop until one has fired, and then look at both the result and the
 * requests the server recorded.
 */
#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Core/Helpers/ObjectOVHelpers.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Core/Model/OVMap.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Network/URLError.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/TestHTTPServer.h"

#include "Tests/Classes/Core/Model/OutsideNames.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

using foundation::JSON;
using foundation::RunLoop;
using graphics::Point;
using testsupport::Reply;

namespace {

// A map as the editor service sends it, with every field.
const char* const kFullMap = R"({
    "id": 34, "name": "Ground floor", "level": -1, "level_label": "LG",
    "group": "7", "group_name": "North Wing", "overview_map_id": "30",
    "image_url": "https://cdn.example.com/maps/34.png", "svg_url": "https://cdn.example.com/maps/34.svg",
    "width": 1000.1, "height": 500, "width_meters": 50, "height_meters": 25, "units_per_meter": 10,
    "north": 12.3, "zoom_max": 21, "zoom_scalar": 1.5, "apple_level": 2,
    "is_outdoor": true, "invalid": true, "published": true,
    "gps_ref_points": "46.05,14.5,46.0507,14.5016,200,800,1439.5,1092.25"
})";

OVEditorKeyPtr appKey(const std::string& identifier = "12") { return OVEditorKey::keyWithIdentifier(identifier); }

// Reads the text under application "12", which is why the expected keys of the reading cases have
// that parent.
OVMapPtr mapFrom(const std::string& json) { return OVMap::mapWithJSON(JSON::parse(json), appKey()); }

// Keeps every log record it receives.
class CaptureLogger : public foundation::Object, public OVLoggerProtocol {
public:
    void logMessage(const OVLogMessagePtr& message) override {
        // Guards the list, since a record may be delivered while a test is counting.
        std::lock_guard lock(mutex_);
        received_.push_back(message);
    }
    OVLogLevel logLevel() const override { return OVLogLevelVerbose; }
    void setLogLevel(OVLogLevel) override {}
    std::shared_ptr<OVLogFormatter> formatter() const override { return nullptr; }
    void setFormatter(std::shared_ptr<OVLogFormatter>) override {}

    std::size_t warnings() {
        // Must come before the lock: logMessage takes the same mutex, so waiting with it held
        // would block the very records being waited for.
        OVLog::loggers(); // waits for the records queued so far
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count_if(received_.begin(), received_.end(),
                                                      [](const auto& m) { return m->level() == OVLogLevelWarn; }));
    }

private:
    std::mutex mutex_;
    std::vector<OVLogMessagePtr> received_;
};

class MapReading : public ::testing::Test {
protected:
    // Members are built before SetUp runs, so the fresh facility is already in place when the
    // logger is registered with it.
    void SetUp() override { OVLog::setLoggers({capture}); }

    OVLog::Scope logFacility; // a fresh facility for each test
    std::shared_ptr<CaptureLogger> capture = std::make_shared<CaptureLogger>();
};

TEST_F(MapReading, EveryField) {
    auto map = mapFrom(kFullMap);
    ASSERT_NE(map, nullptr);
    // "id" is a number in the JSON and "group" a text; both end up as text identifiers. Building
    // and overview map get keys of the same shape as the map itself, directly under the
    // application.
    EXPECT_TRUE(map->key()->isEqualToKey(OVEditorKey::keyForMap("34", "12")));
    EXPECT_TRUE(map->groupKey()->isEqualToKey(OVEditorKey::keyForMap("7", "12")));
    EXPECT_TRUE(map->overviewKey()->isEqualToKey(OVEditorKey::keyForMap("30", "12")));
    EXPECT_EQ(map->imageURL()->absoluteString(), "https://cdn.example.com/maps/34.png");
    EXPECT_EQ(map->svgURL()->absoluteString(), "https://cdn.example.com/maps/34.svg");
    EXPECT_EQ(map->name(), "Ground floor");
    EXPECT_EQ(map->level(), -1);
    EXPECT_EQ(map->levelLabel(), "LG");
    EXPECT_EQ(map->groupName(), "North Wing");
    EXPECT_TRUE(map->isOutdoor());
    EXPECT_TRUE(map->isInvalid());
    EXPECT_TRUE(map->isPublished());
    EXPECT_EQ(map->appleLevel(), 2);
    EXPECT_EQ(map->maxZoomLevel(), 21);
    EXPECT_EQ(map->zoomScalar(), 1.5f);
    // Sizes and scales are single-precision values widened to double.
    EXPECT_EQ(map->size(), (graphics::Size{static_cast<double>(1000.1f), 500}));
    // Guards the line above: it shows that 1000.1 really changes when narrowed to single
    // precision, so the two widths can be told apart.
    EXPECT_NE(map->size().width, 1000.1);
    EXPECT_EQ(map->northOffset(), static_cast<double>(12.3f));
    EXPECT_EQ(map->meterSize(), (graphics::Size{50, 25}));
    // 1000.1 units over 50 m give about 20 units per metre, not the 10 in the JSON.
    EXPECT_EQ(map->unitsPerMeter(), static_cast<double>(1000.1f) / 50) << "the metre width replaces the JSON value";
    // The multiplier is the cosine of the reference latitude, about 0.694 here: the length of a
    // degree of longitude relative to a degree of latitude.
    EXPECT_NEAR(map->gpsMultiplier(), std::cos(46.05 * std::numbers::pi / 180), 1e-5);
    // The reference text lists two GPS points first and their two map points after them, so its
    // first pair maps to its fifth and sixth numbers.
    auto first = map->mapPtWithGPS({46.05, 14.5});
    EXPECT_NEAR(first.x, 200, 1e-6);
    EXPECT_NEAR(first.y, 800, 1e-6);
    EXPECT_EQ(capture->warnings(), 0u);
}

TEST_F(MapReading, NoFieldsAtAll) {
    auto map = mapFrom("{}");
    ASSERT_NE(map, nullptr);
    // Without an "id" there is still a map, only its key is null; callers cannot rely on a key
    // being present.
    EXPECT_EQ(map->key(), nullptr);
    EXPECT_EQ(map->groupKey(), nullptr);
    EXPECT_EQ(map->overviewKey(), nullptr);
    EXPECT_FALSE(map->imageURL() || map->svgURL() || map->name() || map->levelLabel() || map->groupName());
    EXPECT_EQ(map->level(), 0);
    EXPECT_FALSE(map->isOutdoor() || map->isInvalid() || map->isPublished());
    EXPECT_EQ(map->maxZoomLevel(), 23);
    EXPECT_EQ(map->zoomScalar(), 1.0f);
    EXPECT_EQ(map->northOffset(), 0);
    EXPECT_FALSE(map->appleLevel());
    EXPECT_TRUE(map->gpsTransform().isIdentity());
    // 0 marks the absence of reference points; it is not a usable factor for longitudes.
    EXPECT_EQ(map->gpsMultiplier(), 0);
}

// The map's and its building's names come from the editor service: one
// longer than OVMaximumNameLength bytes is cut at a character boundary and
// ends in an ellipsis; one that fits is kept as it is.
TEST_F(MapReading, NamesAreBounded) {
    for (const auto& name : coretests::outsideNames("Floor ")) {
        SCOPED_TRACE(name.substr(0, 8));
        const std::string kept = foundation::truncatedText(name, OVMaximumNameLength);
        // The "group" is given too, because a name without one is not enough evidence of what
        // formattedGroupName does with a bounded name.
        const auto map =
            OVMap::mapWithJSON(JSON{{"id", 34}, {"name", name}, {"group", "7"}, {"group_name", name}}, appKey());
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->name(), kept);
        EXPECT_EQ(map->groupName(), kept);
        EXPECT_EQ(map->formattedGroupName(), kept);
    }
    EXPECT_EQ(mapFrom(R"({"group_name": ""})")->groupName(), std::nullopt) << "still none when empty";
}

TEST_F(MapReading, ValueEdgeCases) {
    // Zero is treated differently per field: "zoom_max" 0 is kept as a real limit, while
    // "zoom_scalar" 0 falls back to 1. An empty group or a null overview map gives no key.
    auto map = mapFrom(R"({"id": "m-1", "group": "", "group_name": "", "zoom_max": 0, "zoom_scalar": 0,
                           "overview_map_id": null, "level": 3.9, "gps_ref_points": "1,2,3,4,5,6,7"})");
    EXPECT_EQ(map->key()->identifier(), "m-1");
    EXPECT_EQ(map->groupKey(), nullptr);
    EXPECT_EQ(map->groupName(), std::nullopt);
    EXPECT_EQ(map->overviewKey(), nullptr);
    EXPECT_EQ(map->maxZoomLevel(), 0);
    EXPECT_EQ(map->zoomScalar(), 1.0f);
    EXPECT_EQ(map->level(), 3);
    EXPECT_TRUE(map->gpsTransform().isIdentity()) << "seven values are not reference points";
    EXPECT_EQ(map->gpsMultiplier(), 0);
    // A whole number is written without a fraction, so the ids 17 and "17" name the same map.
    EXPECT_EQ(mapFrom(R"({"id": 17})")->key()->identifier(), "17");
    EXPECT_EQ(mapFrom(R"({"id": 17.5})")->key()->identifier(), "17.5");
    // JSON that is not an object gives null, whereas a null application key, below, is a caller's
    // mistake and throws.
    EXPECT_EQ(OVMap::mapWithJSON(JSON::array(), appKey()), nullptr);

    try {
        OVMap::mapWithJSON(JSON::parse(kFullMap), nullptr);
        ADD_FAILURE() << "a map needs its application key";
    } catch (const foundation::Exception& exception) {
        EXPECT_EQ(exception.name(), foundation::InvalidArgumentException);
    }
}

// Units per metre and the metre size are fitted to each other. A map with
// neither takes map units as metres (with a warning) instead of dividing by
// a metre width of zero.
TEST_F(MapReading, SizesAndScaleAreReconciled) {
    struct Case {
        const char* json;
        graphics::Size meterSize;
        double unitsPerMeter;
        bool warned;
    };
    // In the first case the metre width is unusable, so the size follows from the scale: 1000 / 10
    // = 100 and 500 / 10 = 50. In the second the metre width wins over the given scale: 1000 / 50
    // = 20. A metre width of 0.05 is rejected, while a metre height of 0.1 beside a usable width
    // is kept.
    const std::vector<Case> cases = {
        {R"({"width": 1000, "height": 500, "width_meters": 0, "units_per_meter": 10})", {100, 50}, 10, false},
        {R"({"width": 1000, "height": 500, "width_meters": 50, "height_meters": 25, "units_per_meter": 10})",
         {50, 25},
         20,
         false},
        {R"({"width": 1000, "height": 500, "width_meters": 50, "height_meters": 0.1})",
         {50, static_cast<double>(0.1f)},
         20,
         false},
        {R"({"width": 1000, "height": 500})", {1000, 500}, 1, true},
        {R"({"width": 1000, "height": 500, "width_meters": 0.05, "height_meters": 25, "units_per_meter": -3})",
         {1000, 500},
         1,
         true},
        {"{}", {0, 0}, 1, true},
        // A scale beyond single precision is no scale: it would put every
        // position at 0 metres.
        {R"({"width": 1000, "height": 500, "units_per_meter": 1e300})", {1000, 500}, 1, true},
        {R"({"width": 1000, "height": 500, "width_meters": 50, "height_meters": 25, "units_per_meter": 1e300})",
         {50, 25},
         20,
         false},
    };
    for (const auto& c : cases) {
        // The logger keeps its records across the loop, so only the difference belongs to this
        // case.
        const auto warningsBefore = capture->warnings();
        auto map = mapFrom(c.json);
        EXPECT_EQ(map->meterSize(), c.meterSize) << c.json;
        EXPECT_EQ(map->unitsPerMeter(), c.unitsPerMeter) << c.json;
        EXPECT_EQ(capture->warnings() - warningsBefore, c.warned ? 1u : 0u) << c.json;
        // A scale of zero or infinity would show up here as a zoom level that is not finite.
        EXPECT_TRUE(std::isfinite(map->minimumZoomLevelForDistance(10))) << c.json;
    }
}

TEST(MapZoom, LevelsAndMetresPerPoint) {
    EXPECT_EQ(OVZoomLevelToMetersPerPoint(0), 156412);
    // Each level halves the metres per point, so ten levels divide by 2^10 = 1024.
    EXPECT_EQ(OVZoomLevelToMetersPerPoint(10), 156412.0 / 1024);
    EXPECT_EQ(OVZoomLevelWithMetersPerPoint(156412), 0);
    EXPECT_EQ(OVZoomLevelWithMetersPerPoint(156412.0 / (1 << 20)), 20);

    auto map = mapFrom(kFullMap);
    // Scale and level must undo each other, for fractional levels as well as whole ones.
    for (double level : {0.0, 15.0, 18.25, 21.5, 23.0}) {
        EXPECT_NEAR(map->zoomLevelWithScale(map->zoomScaleWithLevel(level)), level, 1e-5) << level;
    }
    // 50 m over 1000.1 units: at zoom 20 a point shows 0.149 m.
    EXPECT_NEAR(map->zoomScaleWithLevel(20), 50 / (156412.0 / (1 << 20)) / map->size().width, 1e-9);
}

TEST(MapZoom, MinimumLevelForADistance) {
    auto onePerMetre = mapFrom(R"({"width": 100, "height": 100, "units_per_meter": 1, "zoom_max": 30})");
    // Differs from the map above only in its maximum zoom, so the last column is the smaller of
    // the level and 20.
    auto capped = mapFrom(R"({"width": 100, "height": 100, "units_per_meter": 1, "zoom_max": 20})");
    struct Case {
        double distance, level, cappedLevel;
    };
    // The pairs sit on either side of limits in feet: 1.5 / 0.3048 = 4.92 and 1.53 / 0.3048 =
    // 5.02. The level falls as the distance grows, down to 14 at 3218 m. Past the last limit, and
    // for zero, negative or NaN distances, the result is 21 instead, still subject to the map's
    // maximum.
    const std::vector<Case> cases = {
        {1.5, 25, 20},   // 4.92 ft
        {1.53, 24, 20},  // 5.02 ft
        {0, 21, 20},     //
        {-4, 21, 20},    //
        {12.19, 22, 20}, // 39.99 ft
        {24.38, 21, 20}, // 79.99 ft
        {190, 18, 18},   // 623 ft
        {3218, 14, 14},  // 10558 ft
        {3219, 21, 20},  // 10561 ft
        {NAN, 21, 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(onePerMetre->minimumZoomLevelForDistance(c.distance), c.level) << c.distance;
        EXPECT_EQ(capped->minimumZoomLevelForDistance(c.distance), c.cappedLevel) << c.distance;
    }
}

// A floor plan at 10 units per metre, turned 30° from north, whose point
// (200, 800) lies at 46.05° N 14.5° E; positions in metres east and north of
// that point, on a local flat earth.
struct FloorPlan {
    static constexpr double kLatitude = 46.05, kLongitude = 14.5, kUnitsPerMeter = 10;
    static constexpr double kRotation = std::numbers::pi / 6;
    // The length of one degree along a great circle of this radius, about 111,195 m.
    static constexpr double kMetersPerDegree = 6371008.8 * std::numbers::pi / 180;

    // A degree of longitude shrinks with the cosine of the latitude, so the same number of metres
    // spans more degrees eastward than northward.
    static OVGPSCoordinate gps(double east, double north) {
        return {kLatitude + north / kMetersPerDegree,
                kLongitude + east / (kMetersPerDegree * std::cos(kLatitude * std::numbers::pi / 180))};
    }
    // Map y grows downward, hence the minus before the north term. One metre north is 10 * sin 30°
    // = 5 units right and 10 * cos 30° = 8.66 units up: (205, 791.34).
    static Point mapPoint(double east, double north) {
        const double c = std::cos(kRotation), s = std::sin(kRotation);
        return {200 + kUnitsPerMeter * (east * c + north * s), 800 + kUnitsPerMeter * (east * s - north * c)};
    }
    // Writes both GPS points, then both map points, in the order the map reads them. Degrees get
    // twelve decimals because one unit in the sixth is already about 11 cm on the ground.
    static std::string referencePoints(double east, double north) {
        auto a = gps(0, 0), b = gps(east, north);
        auto pa = mapPoint(0, 0), pb = mapPoint(east, north);
        return foundation::stringWithFormat("%.12f,%.12f,%.12f,%.12f,%.6f,%.6f,%.6f,%.6f", a.latitude, a.longitude,
                                            b.latitude, b.longitude, pa.x, pa.y, pb.x, pb.y);
    }
};

TEST(MapGPS, ReferencePointsExactlyAndOthersWithinACentimetre) {
    auto map = mapFrom(JSON{{"width", 3000},
                            {"height", 2000},
                            {"units_per_meter", 10},
                            {"gps_ref_points", FloorPlan::referencePoints(120, 80)}}
                           .dump());
    // Tolerances for map points are in map units: 0.01 m * 10 = 0.1 unit.
    const double centimetre = 0.01 * FloorPlan::kUnitsPerMeter;
    struct Case {
        const char* name;
        double east, north, tolerance;
    };
    // The last two points lie off the line through the reference points. A mirrored transform
    // could still match both references, but would miss these.
    const std::vector<Case> cases = {
        {"first reference point", 0, 0, 1e-6},
        // The transform's scale and angle are single-precision values.
        {"second reference point", 120, 80, 1e-3},
        {"south-east", 60, -50, centimetre},
        {"far west", -150, 20, centimetre},
    };
    for (const auto& c : cases) {
        auto gps = FloorPlan::gps(c.east, c.north);
        auto expected = FloorPlan::mapPoint(c.east, c.north);
        auto point = map->mapPtWithGPS(gps);
        EXPECT_NEAR(point.x, expected.x, c.tolerance) << c.name;
        EXPECT_NEAR(point.y, expected.y, c.tolerance) << c.name;

        // Starts from the expected point, not the computed one, so that an error on the way there
        // cannot cancel out on the way back.
        auto back = map->gpsWithMapPt(expected);
        ASSERT_TRUE(back) << c.name;
        EXPECT_NEAR((back->latitude - gps.latitude) * FloorPlan::kMetersPerDegree, 0, 0.01) << c.name;
        // The multiplier turns the difference in longitude into real metres; without it the error
        // would look larger than it is.
        EXPECT_NEAR((back->longitude - gps.longitude) * FloorPlan::kMetersPerDegree * map->gpsMultiplier(), 0, 0.01)
            << c.name;
    }
}

TEST(MapGPS, NoReferencePointsMeansNoGPSPosition) {
    // Besides absent and incomplete text, the last case has all eight values but the same GPS
    // point twice, which leaves no distance to take a scale or an angle from.
    for (const char* json : {"{}", R"({"gps_ref_points": "46.05,14.5,46.05,14.5"})",
                             R"({"gps_ref_points": "46.05,14.5,46.05,14.5,1,2,3,4"})"}) {
        auto map = mapFrom(json);
        EXPECT_EQ(map->gpsWithMapPt({100, 100}), std::nullopt) << json;
    }
}

TEST(MapGPS, SimilarityTransformFromTwoPairs) {
    // (0,0)→(10,10) and (1,0)→(10,12): scale 2, a quarter turn, no mirror.
    auto transform = CGAffineTransformationMakeWithReferencePointString("0,0, 1,0, 10,10, 10,12");
    // The first two pairs would also fit a mirrored transform; the third decides. A quarter turn
    // sends (0, 1) to (-2, 0), so it lands on (8, 10), where a mirror would give (12, 10).
    for (const auto& [from, to] :
         std::vector<std::pair<Point, Point>>{{{0, 0}, {10, 10}}, {{1, 0}, {10, 12}}, {{0, 1}, {8, 10}}}) {
        auto mapped = transform.apply(from);
        EXPECT_NEAR(mapped.x, to.x, 1e-5) << from.description();
        EXPECT_NEAR(mapped.y, to.y, 1e-5) << from.description();
    }
    EXPECT_TRUE(CGAffineTransformationMakeWithReferencePointString("1,2,3").isIdentity());
    double untouched = 7;
    EXPECT_TRUE(CGAffineTransformationMakeWithGPSReferencePointString("1,2,3,4,5,6,7", &untouched).isIdentity());
    // With the wrong number of values the output is left alone, so a caller must set it
    // beforehand.
    EXPECT_EQ(untouched, 7);
}

TEST(MapOrdering, CompareByLevel) {
    std::vector<OVMapPtr> maps;
    for (int level : {3, -2, 0, 3, 10, -1}) maps.push_back(mapFrom(JSON{{"level", level}}.dump()));
    // Comparing with "< 0" gives the strict ordering std::sort requires; two maps of level 3 are
    // then equivalent, and neither comes before the other.
    std::sort(maps.begin(), maps.end(), [](const auto& a, const auto& b) { return a->compareByLevel(*b) < 0; });
    std::vector<int> levels;
    for (const auto& map : maps) levels.push_back(map->level());
    EXPECT_EQ(levels, (std::vector<int>{-2, -1, 0, 3, 3, 10}));
    EXPECT_EQ(maps[3]->compareByLevel(*maps[4]), std::strong_ordering::equal);
    EXPECT_EQ(maps[5]->compareByLevel(*maps[0]), std::strong_ordering::greater);
}

TEST(MapNames, FormattedGroupName) {
    testsupport::useKitResources();
    struct Case {
        const char* json;
        std::string expected;
    };
    // A missing name and a blank one differ: group "9" without a name shows its identifier, while
    // a name of spaces reads as no building, even with the group present.
    const std::vector<Case> cases = {
        {R"({"group": "9", "group_name": "North Wing"})", "North Wing"},
        {R"({"group": "9", "group_name": "  "})", "No Associated Building"},
        {R"({"group": "9"})", "Unnamed Building(9)"},
        {R"({})", "No Associated Building"},
        {R"({"group_name": " \n"})", "No Associated Building"},
    };
    for (const auto& c : cases) EXPECT_EQ(mapFrom(c.json)->formattedGroupName(), c.expected) << c.json;
}

// MARK: - Fetching

struct Outcome {
    // Collects what one fetch delivers. The callbacks capture this object's address, so it must
    // stay in place and outlive the fetch; the cases call wait() before it goes out of scope.
    bool done = false;
    std::vector<OVMapPtr> maps;
    std::optional<net::URL> next;
    foundation::ErrorPtr error;
    // Counted as well as flagged, since a flag alone would hide a callback that fires twice.
    int calls = 0;

    OVMap::PageSuccess page() {
        return [this](const std::vector<OVMapPtr>& m, const std::optional<net::URL>& n) {
            maps = m;
            next = n;
            finish();
        };
    }
    OVMap::MapsSuccess list() {
        return [this](const std::vector<OVMapPtr>& m) {
            maps = m;
            finish();
        };
    }
    // Stores the single map as a list of one, so the cases read it from the same place as the
    // other results.
    OVMap::MapSuccess one() {
        return [this](const OVMapPtr& map) {
            maps = {map};
            finish();
        };
    }
    OVMap::Failure failure() {
        return [this](const foundation::ErrorPtr& e) {
            error = e;
            finish();
        };
    }
    // Success and failure both end here, so either one releases wait(); a case has to look at the
    // error to know which it was.
    void finish() {
        EXPECT_TRUE(RunLoop::isMainThread());
        ++calls;
        done = true;
    }
    // The callbacks arrive on the main thread, so its loop has to run while waiting; simply
    // blocking would keep them from arriving. A failed ASSERT leaves only this function, and the
    // calling test continues.
    void wait() {
        ASSERT_TRUE(RunLoop::main().runUntil([this] { return done; }));
    }
};

class MapFetching : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    // Passing nullptr as next writes a JSON null, which marks the last page.
    std::string page(JSON results, JSON next) { return JSON{{"results", results}, {"next", next}}.dump(); }
};

TEST_F(MapFetching, PagesThroughTheMapsOfAnApplication) {
    // One handler serves both pages and tells them apart by the query, the way the next link it
    // sends out is followed.
    server.on("GET", "/api/locations/7/maps", [this](const testsupport::RecordedRequest& request) {
        if (request.query.find("page=2") == std::string::npos)
            return Reply{
                .body = page({JSON::parse(kFullMap),
                              {{"id", 35}, {"name", "First floor"}, {"level", 1}, {"width", 800}, {"height", 600}}},
                             server.baseURL() + "api/locations/7/maps?page=2&page_size=100")};
        // Besides a map: records that are no maps, a placemark among them.
        return Reply{.body = page({{{"id", 36}, {"level", 2}, {"width", 800}, {"height", 600}},
                                   "not a map",
                                   5,
                                   {{"id", 37}, {"name", "Desk"}, {"map", "36"}, {"x", 10}, {"y", 20}},
                                   {{"id", 38}, {"width", 800}},
                                   {{"width", 800}, {"height", 600}}},
                                  nullptr)};
    });
    auto app = appKey("7");

    Outcome first;
    EXPECT_NE(OVMap::getMapsForApp(app, std::nullopt, first.page(), first.failure()), nullptr);
    first.wait();
    ASSERT_EQ(first.error, nullptr);
    ASSERT_EQ(first.maps.size(), 2u);
    EXPECT_EQ(first.maps[1]->name(), "First floor");
    // The parent "7" comes from the key passed to the fetch; the record itself names no
    // application.
    EXPECT_TRUE(first.maps[1]->key()->isEqualToKey(OVEditorKey::keyForMap("35", "7")));
    ASSERT_TRUE(first.next);
    // Without a page link the fetch makes its own query; with one, as below, the link's query is
    // sent exactly as received.
    EXPECT_EQ(server.requests().back().query, "page_size=100&published=true");

    Outcome second;
    OVMap::getMapsForApp(app, first.next, second.page(), second.failure());
    second.wait();
    // Of the six records only 36 has an id, a width and a height. 37 has no size, 38 no height,
    // the last no id, and the other two are not objects; none of them makes the page fail.
    ASSERT_EQ(second.maps.size(), 1u) << "records without a map's id, width and height are dropped";
    EXPECT_EQ(second.maps[0]->level(), 2);
    EXPECT_FALSE(second.next);
    EXPECT_EQ(server.requests().back().query, "page=2&page_size=100");
    EXPECT_EQ(first.calls + second.calls, 2);
}

TEST_F(MapFetching, OneMapAndTheMapsOfABuilding) {
    server.reply("GET", "/api/locations/7/maps/34", Reply{.body = kFullMap});
    server.reply("GET", "/api/locations/7/maps",
                 Reply{.body = page({{{"id", 40}, {"group", "9"}, {"width", 1}, {"height", 1}},
                                     {{"id", 41}, {"group", "9"}, {"width", 1}, {"height", 1}},
                                     {{"id", 42}, {"map", "40"}, {"name", "Desk"}}},
                                    server.baseURL() + "api/locations/7/maps?page=2")});

    Outcome one;
    OVMap::getMap(OVEditorKey::keyForMap("34", "7"), one.one(), one.failure());
    one.wait();
    ASSERT_EQ(one.maps.size(), 1u);
    EXPECT_TRUE(one.maps[0]->key()->isEqualToKey(OVEditorKey::keyForMap("34", "7")));

    Outcome building;
    // The key's identifier becomes the group filter and its parent the application in the path.
    OVMap::getMapGroup(OVEditorKey::keyForMap("9", "7"), building.list(), building.failure());
    building.wait();
    EXPECT_EQ(building.maps.size(), 2u);
    EXPECT_EQ(server.requests().back().query, "group=9&published=true");
    EXPECT_EQ(server.requestCount(), 2u) << "the building's next page is not read";

    server.reply("GET", "/api/locations/7/maps/99", Reply{.status = 404, .body = R"({"detail": "Not found."})"});
    Outcome missing;
    OVMap::getMap(OVEditorKey::keyForMap("99", "7"), missing.one(), missing.failure());
    missing.wait();
    ASSERT_NE(missing.error, nullptr);
    // The HTTP status is passed on as the error's code.
    EXPECT_EQ(missing.error->code(), 404);
}

TEST_F(MapFetching, IdentifiersAreEncodedAsPathSegments) {
    Outcome outcome;
    // Only the recorded path matters, so no reply is set for it. Left as they are, "?" would begin
    // the query and "/" would split the application's segment in two.
    OVMap::getMap(OVEditorKey::keyForMap("m?1", "a b/c"), outcome.one(), outcome.failure());
    outcome.wait();
    EXPECT_EQ(server.requests().back().path, "/api/locations/a%20b%2Fc/maps/m%3F1");

    Outcome list;
    OVMap::getMapsForApp(appKey("../admin"), std::nullopt, list.page(), list.failure());
    list.wait();
    // With its slash encoded the identifier stays one segment, so the ".." cannot climb out of the
    // locations path.
    EXPECT_EQ(server.requests().back().path, "/api/locations/..%2Fadmin/maps");
}

// Only pages of the editor service itself are loaded, whatever the link
// holds besides "api".
TEST_F(MapFetching, PageLinksAreChecked) {
    // The identifier "capital" itself contains the letters "api", so looking for that text in the
    // link finds more than the start of the service's path.
    server.reply("GET", "/api/locations/capital/maps", Reply{.body = page(JSON::array(), nullptr)});
    const std::string own = server.baseURL() + "api/locations/capital/maps?page=2";
    Outcome good;
    OVMap::getMapsForApp(appKey("capital"), net::URL::fromString(own), good.page(), good.failure());
    good.wait();
    EXPECT_EQ(good.error, nullptr);
    EXPECT_EQ(server.requests().back().path, "/api/locations/capital/maps");
    EXPECT_EQ(server.requests().back().query, "page=2");

    // Path and query equal those of the accepted link, so only the scheme, host or port can tell
    // these apart.
    for (const char* link : {"https://attacker.example/api/locations/capital/maps?page=2",
                             "http://127.0.0.1:1/api/locations/capital/maps?page=2"}) {
        const auto before = server.requestCount();
        Outcome refused;
        // A refused link returns no operation, yet the failure callback still fires; callers must
        // not take null to mean that nothing will be reported.
        EXPECT_EQ(
            OVMap::getMapsForApp(appKey("capital"), net::URL::fromString(link), refused.page(), refused.failure()),
            nullptr);
        refused.wait();
        ASSERT_NE(refused.error, nullptr) << link;
        EXPECT_EQ(refused.error->code(), net::URLErrorBadServerResponse) << link;
        EXPECT_EQ(server.requestCount(), before) << link;
    }
}

// A page of the map list is parsed whole before its maps are counted: one
// longer than kMaximumMapListPageBytes (100 maps of 48 KiB) is refused as it
// arrives; a page just under it is read.
TEST_F(MapFetching, AMapListPageLongerThanAPageOfMapsIsRefusedUnread) {
    for (const std::size_t padding : {std::size_t{48} * 1024, std::size_t{38} * 1024}) {
        SCOPED_TRACE(padding);
        JSON maps = JSON::array();
        // Each record has an id, a width and a height, so all 100 count as maps and only the
        // length of the page decides the outcome.
        for (int id = 1; id <= 100; ++id)
            maps.push_back({{"id", id}, {"width", 1}, {"height", 1}, {"description", std::string(padding, 'x')}});
        server.reply("GET", "/api/locations/7/maps", Reply{.body = page(maps, nullptr)});
        Outcome outcome;
        OVMap::getMapsForApp(appKey("7"), std::nullopt, outcome.page(), outcome.failure());
        outcome.wait();
        // Compares the padding alone, 4,915,200 or 3,891,200 bytes for the 100 maps; the other
        // fields make the real page slightly longer.
        const bool over = padding * 100 > static_cast<std::size_t>(OVMap::kMaximumMapListPageBytes);
        if (!over) {
            EXPECT_EQ(outcome.error, nullptr);
            EXPECT_EQ(outcome.maps.size(), 100u);
            continue;
        }
        ASSERT_NE(outcome.error, nullptr);
        EXPECT_EQ(outcome.error->code(), net::URLErrorDataLengthExceedsMaximum);
        // The refusal is complete: no maps from the part that had already arrived are handed over.
        EXPECT_TRUE(outcome.maps.empty());
    }
}

TEST_F(MapFetching, BeforeConfigurationEveryFetchFails) {
    // Takes away the manager the requests go through, as before the kit is configured.
    OVEditorRequestManager::setManager(nullptr);
    auto mapKey = OVEditorKey::keyForMap("34", "7");
    // Each entry fills in an Outcome passed by reference, so every fetch reports into a fresh one
    // and its calls can be counted separately.
    std::vector<std::pair<const char*, std::function<OVSessionOperationPtr(Outcome&)>>> fetches = {
        {"getMapsForApp",
         [](Outcome& o) { return OVMap::getMapsForApp(appKey("7"), std::nullopt, o.page(), o.failure()); }},
        {"getMap", [&](Outcome& o) { return OVMap::getMap(mapKey, o.one(), o.failure()); }},
        {"getMapGroup", [&](Outcome& o) { return OVMap::getMapGroup(mapKey, o.list(), o.failure()); }},
    };
    for (const auto& [name, fetch] : fetches) {
        Outcome outcome;
        EXPECT_EQ(fetch(outcome), nullptr) << name;
        outcome.wait();
        ASSERT_NE(outcome.error, nullptr) << name;
        EXPECT_EQ(outcome.error->domain(), OrvaneErrorDomain) << name;
        EXPECT_EQ(outcome.error->code(), 5001) << name;
        // The fetch returns null and also reports the error, exactly once, so a caller can rely on
        // the callback alone.
        EXPECT_EQ(outcome.calls, 1) << name;
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

} // namespace
