// A walkthrough recorded from the simulated walker: written to a file, read
// back, replayed through the positioning engine and shown with its path
// markers. Loading or replaying a recorded walk leaves the live
// configuration alone.
#include "AnnotationFixture.h"

#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Annotations/OVPathAnnotationView.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Location/OVPathPoint.h"
#include "Classes/Location/OVWalkthrough.h"
#include "EmbeddedLibs/DuzadoveZev/LKRandom.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Samples/ProviderWalk/WalkRecording.h"
#include "Samples/WalkSimulator/SampleFloor.h"
#include "Samples/WalkSimulator/WalkSimulator.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace annotationtests;

namespace {

// Supplies one simulated walk with a service and keys that match it, and starts from a fresh
// shared configuration for each test, so a test that looks for changes to the live one knows where
// it began.
class Walkthroughs : public ::testing::Test {
protected:
    void SetUp() override {
        Orvane::resetForTesting();
        Orvane::configure(std::make_shared<OVConfig>());
    }
    // The shared configuration is process-wide and would otherwise carry over into the next test.
    void TearDown() override { Orvane::resetForTesting(); }

    // The walk as the recorders keep it: readings under the service's beacon
    // UUID, device motion, and one ground-truth point a second in map units.
    OVWalkthroughPtr record() const {
        return samples::recordWalkthrough(walk, service.beaconUUID(), mapKey, service.clientLocationData(),
                                          samples::SampleEditorService::UnitsPerMeter);
    }

    static LKConfig defaultConfig() {
        LKConfig config;
        LKDefaultConfig(&config);
        return config;
    }

    // Members are initialised in the order they are declared, and later ones read earlier ones:
    // the walk and the service need the floor, and both keys need the service. Moving a line up
    // past what it reads would use an unbuilt object.
    const samples::SampleFloor floor = samples::SampleFloor::standard();
    const samples::SimulatedWalk walk = samples::WalkSimulator(floor).simulate(floor.route());
    samples::SampleEditorService service{floor};
    const OVEditorKeyPtr appKey = OVEditorKey::keyWithIdentifier(service.appIdentifier());
    const OVEditorKeyPtr mapKey = OVEditorKey::keyForMap(service.mapIdentifier(), service.appIdentifier());
    testsupport::TemporaryDirectory directory;
};

TEST_F(Walkthroughs, RecordedSavedLoadedAndReplayedWithItsPathMarkers) {
    const auto recorded = record();
    const std::string file = directory.file("walk.json");
    // The temporary stream is closed at the end of this statement, which flushes the file before
    // the next lines read it.
    std::ofstream(file) << recorded->JSON().dump();
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    // Parsing the text again, rather than passing the JSON object on, proves that the walk
    // survives as a file.
    const OVWalkthrough loaded(foundation::JSON::parse(text.str()));

    EXPECT_EQ(loaded.appKey()->identifier(), service.appIdentifier());
    EXPECT_EQ(loaded.beaconTimeSeries()->dataPoints().size(), walk.signals.size());
    EXPECT_EQ(loaded.motionTimeSeries()->dataPoints().size(), walk.motion.size());
    ASSERT_EQ(loaded.path()->dataPoints().size(), recorded->path()->dataPoints().size());
    // The cast is unchecked and relies on the path holding nothing but path points.
    const auto& first = static_cast<const OVPathPoint&>(*loaded.path()->dataPoints().front());
    EXPECT_EQ(first.mapKey()->identifier(), service.mapIdentifier());
    // A map key hangs below its application key, and both levels have to come back from the file.
    EXPECT_EQ(first.mapKey()->parent()->identifier(), service.appIdentifier());
    EXPECT_EQ(loaded.clientLocationData()->locationBeacons().size(),
              recorded->clientLocationData()->locationBeacons().size());

    // A fixed seed repeats the same random sequence, so the error bound below judges the same run
    // each time.
    LKRandomSeed(20261213);
    const auto result = loaded.runWithConfig(defaultConfig());
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result->result(), nullptr);
    const unsigned seconds = utarray_len(result->result()->calculated);
    // The result holds about one position per second and may miss a tenth of them: a walk of 100
    // seconds needs at least 90.
    EXPECT_GE(seconds, static_cast<unsigned>((walk.end - walk.start) * 0.9));
    // Puts the measured error into the test report, where a slow drift is visible long before the
    // limit is reached.
    RecordProperty("mean_error_m", std::to_string(result->result()->meanError));
    EXPECT_LT(result->result()->meanError, 6.0) << "metres";
    const auto json = result->JSON();
    // The JSON has to carry as many points as the result's own arrays, calculated and actual
    // alike.
    ASSERT_EQ(json["calculatedPath"].size(), seconds);
    ASSERT_EQ(json["actualPath"].size(), utarray_len(result->result()->actual));
    EXPECT_EQ(json["actualPath"][0]["map_id"], service.mapIdentifier());

    // The path on the map: walked points turn blue and stay put.
    foundation::ManualClock::Scope clock;
    // Hands out a reused view when the manager has one and otherwise builds a path view. As it
    // creates no other kind, the unchecked cast in the loop below holds.
    struct PathMarkers : RecordingDelegate {
        OVAnnotationViewPtr annotationManagerViewForAnnotation(OVAnnotationManager& manager,
                                                               const OVAnnotationPtr& annotation) override {
            if (auto view = manager.dequeueReusableAnnotationViewWithIdentifier("OVPathPoint")) return view;
            return std::make_shared<OVPathAnnotationView>(annotation, "OVPathPoint");
        }
    };
    auto markers = std::make_shared<PathMarkers>();
    auto geometry = std::make_shared<Geometry>();
    geometry->setScale(0.5);
    auto manager = std::make_shared<OVAnnotationManager>(mapKey);
    geometry->content->addSubview(manager);
    manager->setDelegate(markers);
    manager->setAnnotationViewDelegate(geometry);
    std::vector<OVAnnotationPtr> points;
    // The time series hands out general data points, while the manager takes annotations; a path
    // point is both, and the cast gets from one to the other.
    for (const auto& point : loaded.path()->dataPoints())
        points.push_back(std::dynamic_pointer_cast<OVPathPoint>(point));
    manager->addAnnotations(points);
    // Laying out by hand makes the manager ask for its views now; until then the delegate may have
    // none to record.
    manager->layoutSubviews();
    ASSERT_FALSE(markers->added.empty());
    std::size_t walked = 0;
    for (const auto& view : markers->added.front()) {
        auto path = std::static_pointer_cast<OVPathAnnotationView>(view);
        const auto& point = static_cast<const OVPathPoint&>(*view->annotation());
        // With one point a second, the first ten seconds give about ten points, enough for the
        // check that more than 5 were walked.
        if (point.timestamp() < walk.start + 10) {
            path->setWalked(true);
            ++walked;
        }
        // Walking a point takes away its draggability, and the points not yet walked keep theirs.
        EXPECT_EQ(path->isDraggable(), !path->walked());
    }
    EXPECT_GT(walked, 5u);
    EXPECT_EQ(manager->annotations().size(), points.size());
}

TEST_F(Walkthroughs, LoadingARecordedWalkLeavesTheLiveConfigurationAlone) {
    // Gives the test its own analytics manager, whose globals are compared before and after the
    // replay.
    OVDAnalyticsManager::Scope analytics;
    auto document = record()->JSON();
    // The recorded switch is the opposite of the live one, which the next assertion confirms is
    // off. With equal values a leak would go unseen.
    document["clientLocationData"]["enable_rssi_offset"] = true;
    document["clientLocationData"]["location_name"] = "Recorded walk";
    ASSERT_FALSE(Orvane::sharedConfig()->isRSSIOffsetEnabled());
    const auto globalsBefore = analytics->globals();

    const OVWalkthrough loaded(document);
    EXPECT_TRUE(loaded.clientLocationData()->isRSSIOffsetEnabled());
    LKRandomSeed(7);
    // The result is ignored: what counts is whether the run itself touches the shared state.
    loaded.runWithConfig(defaultConfig());
    EXPECT_FALSE(Orvane::sharedConfig()->isRSSIOffsetEnabled()) << "live positioning keeps its switch";
    EXPECT_EQ(analytics->globals(), globalsBefore);
}

TEST_F(Walkthroughs, ResultsNameMapsThroughTheReplaysOwnContext) {
    const auto walkthrough = record();
    LKRandomSeed(11);
    const auto result = walkthrough->runWithConfig(defaultConfig());
    // Client data of another venue numbers its maps differently.
    auto other = service.clientLocationData();
    for (auto& beacon : other["beacons"]) beacon["map"] = "annex";
    // The foreign data is set after the replay and before the JSON is made, the moment at which
    // map names are looked up. No point may come out as "annex".
    result->setClientLocationData(OVClientLocationData::detachedDataWithJSON(other, appKey));
    const auto json = result->JSON();
    ASSERT_FALSE(json["actualPath"].empty());
    EXPECT_EQ(json["actualPath"][0]["map_id"], service.mapIdentifier());
}

TEST_F(Walkthroughs, MissingOrMistypedPartsReadAsEmpty) {
    // The three cases go from absent parts, through parts of the wrong type, to a document that is
    // not even an object. Each must load without throwing.
    const struct {
        const char* name;
        foundation::JSON document;
    } cases[] = {
        {"no signals", {{"appKey", "a"}, {"acceleration", foundation::JSON::array()}}},
        {"mistyped parts", {{"appKey", 5}, {"signals", "x"}, {"path", {{"x", 1}}}, {"clientLocationData", 3}}},
        {"not an object", foundation::JSON::array()},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const OVWalkthrough walkthrough(test.document);
        EXPECT_TRUE(walkthrough.beaconTimeSeries()->dataPoints().empty());
        EXPECT_TRUE(walkthrough.path()->dataPoints().empty());
        const auto json = walkthrough.JSON();
        // Writing such a walk out gives an empty list and an object again, so the output has the
        // usual shape whatever came in.
        EXPECT_EQ(json["signals"], foundation::JSON::array());
        EXPECT_TRUE(json["clientLocationData"].is_object());
    }
    const OVPathPoint point(
        foundation::JSON{{"x", 1.1}, {"y", "no"}, {"timestamp", 3.5}, {"mapKey", "m"}, {"appKey", "a"}});
    // The coordinate is kept as a float, and 1.1 as a float differs from 1.1 as a double, hence
    // the cast. The text given for y reads as 0.
    EXPECT_EQ(point.point(), (graphics::Point{static_cast<float>(1.1), 0}));
    EXPECT_EQ(point.JSON()["appKey"], "a");
    EXPECT_EQ(point.timestamp(), 3.5);
}

} // namespace

TEST_F(Walkthroughs, ARecordingSpanningMoreThanTwelveHoursIsNotReplayed) {
    auto walkthrough = record();
    auto path = walkthrough->path()->dataPoints();
    // One path point a million years after the walk: stepping through
    // every second up to it would never end.
    path.push_back(std::make_shared<OVPathPoint>(graphics::Point{10, 10}, mapKey, walk.start + 3.2e13));
    walkthrough->setPath(std::make_shared<OVTimeSeries>(path));
    // The refusal is a null result, so callers have to check the pointer before they use it.
    EXPECT_FALSE(walkthrough->runWithConfig(defaultConfig()));
}
