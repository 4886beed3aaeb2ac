// The location diagnostics page on a live navigation stack: which rows the
// provider kind and the smoothing algorithm show, every engine row writing
// its own field of the live configuration, the limits a count or a duration
// is stored within, the provider switch restarting every location manager,
// and measuring a configuration on the recorded sample walk.

#include "Classes/Diagnostics/OVLocationDebugPage.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Diagnostics/OVListHeaderSection.h"
#include "Classes/Diagnostics/OVListSection.h"
#include "Classes/Diagnostics/OVLiveVisualizerViewController.h"
#include "Classes/Diagnostics/OVLocationTest.h"
#include "Classes/Diagnostics/OVSliderPage.h"
#include "Classes/Directions/OVRouteController.h"
#include "Classes/Location/OVAccelerationRecorder.h"
#include "Classes/Location/OVBeaconEngineConfiguration.h"
#include "Classes/Location/OVBeaconLocationProvider.h"
#include "Classes/Location/OVBeaconRecorder.h"
#include "Classes/Location/OVLocationManager.h"
#include "Classes/Location/OVLocationManagerRegistry.h"
#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKRandom.h"
#include "EmbeddedLibs/LYPageLayout/LYPageViewController.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Location/Environment.h"
#include "Platform/Motion/Environment.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Samples/ProviderWalk/ProviderWalk.h"
#include "Samples/ProviderWalk/WalkRecording.h"
#include "Samples/WalkSimulator/SampleFloor.h"
#include "Samples/WalkSimulator/WalkSimulator.h"
#include "Tests/Classes/Diagnostics/PageRows.h"
#include "Tests/EmbeddedLibs/LYPageLayout/PageScene.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ScopedValue.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Matches on a substring and on the error level alone, so a warning with the same text does not
// count. Callers pass a file path or a phrase, which leaves the rest of the message free to
// change.
bool loggedError(const testsupport::LogCapture& log, const std::string& part) {
    for (const auto& message : log.messages())
        if (message->level() == OVLogLevelError && message->message().find(part) != std::string::npos) return true;
    return false;
}

// Each test drives one diagnostics page, shown as the first controller of a real navigation stack
// in a phone-sized window. Members are built in the order they are declared and destroyed in
// reverse, so the engine configuration scope and the snap distance are in place before the page is
// created and outlast it.
class LocationDebugPage : public lypagetests::PageScene {
protected:
    // The members, the page among them, already exist when this runs. The configuration and the
    // smoothing algorithm are set before the page is shown, so the tests start from the particle
    // filter's rows.
    void SetUp() override {
        testsupport::useKitResources();
        Orvane::configure(std::make_shared<OVConfig>());
        useSmoothing(3);
        window->setFrame({0, 0, 390, 844});
        navigation = show(LYPageViewController::create(page));
    }
    // The provider tests change the shared configuration, so it is reset here and the next test
    // starts from a fresh one.
    void TearDown() override { Orvane::resetForTesting(); }

    // Writes to the shared configuration directly and not through the page. A test that calls it
    // after the page is shown therefore follows it with reloadSections(). The tables below pair 0
    // with the running average rows, 1 with acceleration, 2 with Kalman and 3 with the particle
    // filter.
    static void useSmoothing(int algorithm) {
        OVBeaconEngineConfiguration::shared()->edit([&](LKConfig& c) { c.smoothingAlgorithm = algorithm; });
    }
    // Returns a copy, so a value read before an edit stays as it was. Call it again after the edit
    // to see the change.
    static LKConfig live() { return OVBeaconEngineConfiguration::shared()->current(); }

    // Null when the controller on top is not a page controller, as after the visualiser row is
    // selected. That test asks the navigation controller itself.
    std::shared_ptr<LYPageViewController> top() const {
        return std::dynamic_pointer_cast<LYPageViewController>(navigation->topViewController());
    }
    // Moves the clock on by one second in thirty steps, settling after each, so that a push or pop
    // has run its course before the test looks at the stack. One big jump would skip the steps in
    // between.
    void animate() {
        for (int i = 0; i < 30; ++i) {
            clock->advance(1.0 / 30);
            settle();
        }
    }
    // Reads the diagnostics page itself, whatever is on top of the stack. A header reads "# title"
    // and a row "title | detail", with nothing after the bar when the row has no detail.
    std::vector<std::string> rowTexts() const { return diagnosticstests::rowTexts(*page); }
    // A missing row records a failure and returns null without ending the test, which is why
    // editRow checks the result before selecting.
    std::shared_ptr<OVListSection> row(const std::string& title) const {
        auto found = diagnosticstests::rowTitled(*page, title);
        if (!found) ADD_FAILURE() << "no row " << title;
        return found;
    }
    // Opens the row's page, lets `edit` change it, and goes back.
    template <class Page>
    void editRow(const std::string& title, const std::function<void(Page&)>& edit) {
        // row() has already recorded the failure, so a missing row needs only an early return
        // here.
        const auto opened = row(title);
        if (!opened) return;
        opened->select();
        animate();
        // The cast checks that the row opened the expected kind of page. It comes after animate(),
        // because the pushed page has to be on top before it can be read.
        const auto pushed = std::dynamic_pointer_cast<Page>(top()->page());
        ASSERT_TRUE(pushed) << title;
        edit(*pushed);
        // Going back leaves the diagnostics page on top again, so the loops below can open one row
        // after another on the same stack.
        navigation->popViewControllerAnimated(true);
        animate();
    }
    // Sets the slider's value directly instead of dragging, so a test can give an exact position
    // such as 2500.4 and see how it is rounded.
    void slide(const std::string& title, double value) {
        editRow<OVSliderPage>(title, [value](OVSliderPage& slider) { slider.setValue(value); });
    }
    // Taps the named choice on the row's choice page.
    void choose(const std::string& title, const std::string& name) {
        // Only the LYPage base is asked for, since the choices are found through their list
        // sections and not through a page type of their own.
        editRow<LYPage>(title, [&](LYPage& choices) {
            const auto sections = choices.sections();
            for (std::size_t i = 0; i < sections.size(); ++i) {
                // Sections of other kinds are passed over but still counted in i, because
                // middleOfSection needs the index among all the sections.
                const auto option = std::dynamic_pointer_cast<LYListSection>(sections[i]);
                if (option && option->title() == name) {
                    // Goes through a real touch in the middle of the option, so the tap handling
                    // is tested along with the setting it writes.
                    touches.tap(middleOfSection(*top(), static_cast<int>(i)));
                    settle();
                    // Leaves only the lambda, skipping the failure below. editRow then goes back
                    // to the diagnostics page.
                    return;
                }
            }
            ADD_FAILURE() << "no choice " << name;
        });
    }

    OVBeaconEngineConfiguration::Scope engine;
    // Gives the routing row its expected "10.0 m" and keeps the global snap distance from carrying
    // a test's change into the next one.
    testsupport::ScopedValue<double> snap{OVSnapToRouteDistance, 10.0};
    std::shared_ptr<OVLocationDebugPage> page =
        OVLocationDebugPage::create(OVEditorKey::keyForMap("floor-1", "venue-1"));
    std::shared_ptr<ui::NavigationController> navigation;
};

// The whole list is compared, so a single engine row or the visualiser row left behind would fail.
// The title check then shows that the stack is back on the diagnostics page.
TEST_F(LocationDebugPage, TheSimulatedProviderShowsNoEngineRows) {
    choose("Provider", "Simulated");
    EXPECT_EQ(Orvane::sharedConfig()->locationProviderKind(), OVLocationProviderKindSimulated);
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"# Settings", "Provider | Simulated", "# Routing",
                                                    "Minimum Distance Change | 10.0 m"}));
    EXPECT_EQ(top()->navigationItem()->title(), "Location Diagnostics");
}

// With the particle filter the visualiser row leads; switching to the
// running average and coming back shows that algorithm's three rows instead
// of the eleven particle rows.
TEST_F(LocationDebugPage, TheSmoothingAlgorithmDecidesTheRows) {
    const std::vector<std::string> particleRows{"Visualizer | ",
                                                "# Settings",
                                                "Provider | Beacons",
                                                "Location Algorithm | Weighted Average",
                                                "Smoothing Algorithm | Particle Filter",
                                                "Particle Count | 1000",
                                                "Particle Beacons To Use | 3"};
    const auto texts = rowTexts();
    // Header lines count too: the visualiser, "# Settings" and the three provider and algorithm
    // rows make 5, then 11 particle rows, 7 rows shared by the algorithms and 2 for routing, 25 in
    // all.
    ASSERT_EQ(texts.size(), 25u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 7), particleRows);
    EXPECT_TRUE(row("Visualizer")->showActionIndicator());
    // Taken before any choice is made, so the picture shows the default rows. At scale 2 the 390
    // by 844 window becomes 780 by 1688 pixels.
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*window), "location-diagnostics", 8);

    choose("Smoothing Algorithm", "Running Average");
    EXPECT_EQ(live().smoothingAlgorithm, 0);
    const std::vector<std::string> averageRows{"# Settings",
                                               "Provider | Beacons",
                                               "Location Algorithm | Weighted Average",
                                               "Smoothing Algorithm | Running Average",
                                               "Running Average Duration | 5 s",
                                               "Running Average Slice Duration | 3 s",
                                               "Running Average Slice Spacing | 1 s",
                                               "Map Flap Interval | 10.0 s",
                                               "Filter Exclusion Zones | Enabled",
                                               "Maximum Distance Change | 10.0 m",
                                               "Minimum Distance Change | 2.0 m",
                                               "Accuracy Halo | Enabled",
                                               "Compass | Enabled",
                                               "Accelerometer | Enabled",
                                               "# Routing",
                                               "Minimum Distance Change | 10.0 m"};
    // No visualiser row here: 4 leading lines, 3 for the running average, 7 shared and 2 for
    // routing make 16.
    EXPECT_EQ(rowTexts(), averageRows);

    choose("Smoothing Algorithm", "Kalman");
    EXPECT_EQ(rowTexts().front(), "Visualizer | ");
    // The visualiser row is back, and five Kalman rows take the place of the three: 5 + 5 + 7 + 2
    // = 19.
    EXPECT_EQ(rowTexts().size(), 19u);
}

// Each row shows its value in its setting's own unit, or none for a count.
TEST_F(LocationDebugPage, EveryRowShowsItsOwnUnit) {
    struct Case {
        int smoothing;
        const char* text;
    };
    const Case cases[] = {
        {0, "Running Average Duration | 5 s"},
        {0, "Running Average Slice Duration | 3 s"},
        {1, "Acceleration Duration | 30 s"},
        {1, "Acceleration Slice Spacing | 1 s"},
        {2, "Kalman Slice Duration | 1.0 s"},
        {2, "Kalman Max Duration | 15.0 s"},
        {2, "Kalman Measurement Covariance | 15.0 m²"},
        {2, "Kalman Moving Covariance | 2.0 m²"},
        {2, "Kalman Stationary Covariance | 0.1 m²"},
        {3, "Particle Count | 1000"},
        {3, "Particle Beacons To Use | 3"},
        {3, "Particle Heading Noise | 1.57 rad²"},
        {3, "Particle Moving Noise No Compass | 2.5 m"},
        {3, "Particle Moving Noise Compass | 1.0 m"},
        {3, "Particle Min Velocity | 0.25 m per slice"},
        {3, "Particle Max Velocity | 1.50 m per slice"},
        {3, "Particle Graph Weight | 10.0"},
        {3, "Map Flap Interval | 10.0 s"},
        {3, "Maximum Distance Change | 10.0 m"},
        {3, "Minimum Distance Change | 2.0 m"},
    };
    for (const Case& c : cases) {
        // This changes the engine without the page's knowledge, so the sections have to be rebuilt
        // before their texts are read.
        useSmoothing(c.smoothing);
        page->reloadSections();
        const auto texts = rowTexts();
        // The text may stand anywhere in the list. Comparing title and value together also tells
        // the engine's "Minimum Distance Change | 2.0 m" from the routing row of the same title,
        // which reads 10.0 m.
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.text), texts.end())
            << c.text << " in " << ::testing::PrintToString(texts);
    }
}

TEST_F(LocationDebugPage, TheVisualizerRowPushesTheVisualiserOfThePagesMap) {
    // The visualiser runs a location manager of its own, so it needs a device that allows location
    // and a service to answer its requests. The client is declared after the service whose address
    // it uses, and so is gone before it.
    location::Environment::Scope device;
    device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
    samples::SampleEditorService service;
    OVEditorRequestManager::Scope client(OVEditorRequestManager::create(service.baseURL()));
    row("Visualizer")->select();
    animate();
    const auto pushed = std::dynamic_pointer_cast<OVLiveVisualizerViewController>(navigation->topViewController());
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->mapKey()->identifier(), "floor-1");
}

// Every slider row writes its own field, whole numbers truncated; counts
// are stored as at least 1 and durations as above 0.
TEST_F(LocationDebugPage, EverySliderWritesItsOwnField) {
    // The accessor returns a double, so whole-number and fractional fields fit in one table and
    // one comparison.
    struct Case {
        int smoothing;
        const char* title;
        double position;
        std::function<double(const LKConfig&)> field;
        double stored;
    };
    // Whole-number fields are truncated before the lower limit applies: 12.7 is stored as 12,
    // while 0.4 and 0.9 become 0 and are then raised to 1. Fractional fields keep their value, as
    // 22.5 does, and the Kalman slice duration turns 0 into 0.1. A covariance has no such limit
    // and may be 0.
    const Case cases[] = {
        {0, "Running Average Duration", 12.7, [](const LKConfig& c) { return c.runningAverageDuration; }, 12},
        {0, "Running Average Slice Duration", 0.4, [](const LKConfig& c) { return c.runningAverageSliceDuration; }, 1},
        {0, "Running Average Slice Spacing", 0, [](const LKConfig& c) { return c.runningAverageSliceSpacing; }, 1},
        {1, "Acceleration Duration", 44.2, [](const LKConfig& c) { return c.accelerometerDuration; }, 44},
        {1, "Acceleration Slice Duration", 0, [](const LKConfig& c) { return c.accelerometerSliceDuration; }, 1},
        {1, "Acceleration Slice Spacing", 4.9, [](const LKConfig& c) { return c.accelerometerSliceSpacing; }, 4},
        {2, "Kalman Slice Duration", 0, [](const LKConfig& c) { return c.kalmanSliceDuration; }, 0.1},
        {2, "Kalman Max Duration", 22.5, [](const LKConfig& c) { return c.kalmanMaxDuration; }, 22.5},
        {2, "Kalman Measurement Covariance", 0, [](const LKConfig& c) { return c.kalmanMeasurementCovariance; }, 0},
        {2, "Kalman Moving Covariance", 1.5, [](const LKConfig& c) { return c.kalmanMovingCovariance; }, 1.5},
        {2, "Kalman Stationary Covariance", 2.5, [](const LKConfig& c) { return c.kalmanStationaryCovariance; }, 2.5},
        {3, "Particle Count", 2500.4, [](const LKConfig& c) { return c.particleCount; }, 2500},
        {3, "Particle Count", 0, [](const LKConfig& c) { return c.particleCount; }, 1},
        {3, "Particle Beacons To Use", 0.9, [](const LKConfig& c) { return c.particleBeaconsToUse; }, 1},
        {3, "Particle Heading Noise", 6.0, [](const LKConfig& c) { return c.particleHeadingNoise; }, 6.0},
        {3, "Particle Moving Noise No Compass", 3.25, [](const LKConfig& c) { return c.particleMovingNoiseNoCompass; },
         3.25},
        {3, "Particle Moving Noise Compass", 0.75, [](const LKConfig& c) { return c.particleMovingNoiseCompass; },
         0.75},
        {3, "Particle Stationary Noise", 0.5, [](const LKConfig& c) { return c.particleStationaryNoise; }, 0.5},
        {3, "Particle Min Velocity", 0.2, [](const LKConfig& c) { return c.particleMinVelocity; }, 0.2},
        {3, "Particle Max Velocity", 4.5, [](const LKConfig& c) { return c.particleMaxVelocity; }, 4.5},
        {3, "Particle Graph Weight", 17, [](const LKConfig& c) { return c.particleGraphWeight; }, 17},
        {3, "Map Flap Interval", 33, [](const LKConfig& c) { return c.mapFlapInterval; }, 33},
        {3, "Maximum Distance Change", 41, [](const LKConfig& c) { return c.maxDistanceChange; }, 41},
    };
    // The configuration is not reset between cases, so edits pile up. The second "Particle Count"
    // case starts from the 2500 the first one stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        useSmoothing(c.smoothing);
        page->reloadSections();
        slide(c.title, c.position);
        EXPECT_DOUBLE_EQ(c.field(live()), c.stored);
    }
}

TEST_F(LocationDebugPage, EverySwitchWritesItsOwnField) {
    // A pointer to member names the field without tying it to one configuration, so the same entry
    // reads the value before and after the edit from two separate copies.
    const struct {
        const char* title;
        bool LKConfig::*field;
    } cases[] = {{"Particle SLAM", &LKConfig::particleSlamEnabled},
                 {"Particle Graph", &LKConfig::particleGraphEnabled},
                 {"Filter Exclusion Zones", &LKConfig::filterExclusionZones},
                 {"Accuracy Halo", &LKConfig::showLaunchAccuracyHalo},
                 {"Compass", &LKConfig::compassEnabled},
                 {"Accelerometer", &LKConfig::pedometerEnabled}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The choice is the opposite of whatever the field holds now, so the test does not depend
        // on the defaults and each case makes a real change.
        const bool before = live().*c.field;
        choose(c.title, before ? "Disabled" : "Enabled");
        EXPECT_EQ(live().*c.field, !before);
        EXPECT_EQ(row(c.title)->detailTitle(), before ? "Disabled" : "Enabled");
    }
    choose("Location Algorithm", "Least Squares");
    EXPECT_EQ(live().locationAlgorithm, 1);
}

// Both rows are titled "Minimum Distance Change": the routing one moves the
// snap distance, the engine one the engine's field.
TEST_F(LocationDebugPage, TheRoutingRowMovesTheSnapDistanceOnly) {
    const double engineBefore = live().minDistanceChange;
    const auto rows = page->sections();
    // Taken by position as the last section, since the title would fit the engine's row as well.
    // For the same reason the slider is set by hand below and not through slide().
    const auto routing = std::dynamic_pointer_cast<OVListSection>(rows.back());
    routing->select();
    animate();
    std::dynamic_pointer_cast<OVSliderPage>(top()->page())->setValue(27.5);
    navigation->popViewControllerAnimated(true);
    animate();
    EXPECT_EQ(OVSnapToRouteDistance, 27.5);
    EXPECT_EQ(live().minDistanceChange, engineBefore);
    EXPECT_EQ(rowTexts().back(), "Minimum Distance Change | 27.5 m");
}

// Choosing the kind already in use still restarts every manager, so each
// starts over with the configured provider.
TEST_F(LocationDebugPage, ChoosingAProviderRestartsEveryLocationManager) {
    OVLocationManagerRegistry::Scope registry;
    const auto first = OVLocationManager::create(OVEditorKey::keyWithIdentifier("venue-1"));
    const auto second = OVLocationManager::create(OVEditorKey::keyWithIdentifier("venue-2"));
    // The data managers from before the choice are kept for comparison: a restarted manager has a
    // different one afterwards.
    const auto firstData = first->locationDataManager();
    const auto secondData = second->locationDataManager();
    choose("Provider", "Beacons");
    EXPECT_NE(first->locationDataManager(), firstData);
    EXPECT_NE(second->locationDataManager(), secondData);
    EXPECT_EQ(Orvane::sharedConfig()->locationProviderKind(), OVLocationProviderKindBeacons);
}

// On the simulated walk, a value changed on the page half-way reaches the
// beacon provider's next fixes: their engine state carries it.
TEST_F(LocationDebugPage, TheNextFixesFollowAChangedSetting) {
    location::Environment::Scope device;
    motion::Environment::Scope motionDevice;
    OVAccelerationRecorder::Scope accelerationRecorder;
    OVBeaconRecorder::Registry::Scope beaconRecorders;
    testsupport::TemporaryDirectory container;
    // Points the container at a temporary directory for this test. It is declared after the
    // directory, so it is released before the directory goes.
    foundation::Container::Scope root(std::make_shared<foundation::Container>(container.file("container")));
    device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
    // The particle filter draws random numbers, so a fixed seed makes the fixes repeatable.
    LKRandomSeed(20261214);
    const auto floor = samples::SampleFloor::standard();
    const samples::SimulatedWalk walk = samples::WalkSimulator(floor).simulate(floor.route());
    // The service is built from the same floor the walk was simulated on, so the beacons heard are
    // those the service describes.
    samples::SampleEditorService service(floor);
    OVEditorRequestManager::Scope client(OVEditorRequestManager::create(service.baseURL()));

    // Makes the change once, at the first step at or past changeAt, and notes the particle count
    // carried by every fix that has engine state. The change is made from inside the walk, so the
    // fixes before and after it come from one uninterrupted run.
    struct Tester : samples::ProviderWalkListener {
        std::function<void()> change;
        double changeAt;
        // Empty until the change has been made, which also keeps it from being made twice. It
        // holds the step's actual walk time, which can be later than changeAt.
        std::optional<double> changed;
        std::vector<std::pair<double, int>> particleCounts; // per fix: walk time, the engine's setting
        Tester(std::function<void()> change, double changeAt) : change(std::move(change)), changeAt(changeAt) {}
        void walkWillDeliverRanging(double, std::vector<location::BeaconPtr>&) override {}
        void walkDidReach(double walkTime) override {
            if (changed || walkTime < changeAt) return;
            // Runs slide(), whose two animate() calls move the walk's own clock on by a second
            // each.
            change();
            changed = walkTime;
        }
        void walkDidMakeFix(double walkTime, const OVLocationPtr& location) override {
            // The count is read from the configuration inside the fix's engine state and not from
            // the live one, which would show the new value at once whether or not a fix had used
            // it.
            if (location->context()) particleCounts.emplace_back(walkTime, location->context()->config->particleCount);
        }
    } tester([this] { slide("Particle Count", 300); }, walk.start + (walk.end - walk.start) / 2);
    samples::ProviderWalk(walk, service.beaconUUID(), samples::SampleEditorService::BeaconMajor)
        .run(service.appIdentifier(), clock.clock(), &tester);

    // Stops here if the walk never reached its half-way point, because the loop below reads the
    // time of the change.
    ASSERT_TRUE(tester.changed);
    std::size_t before = 0, after = 0;
    for (const auto& [time, count] : tester.particleCounts) {
        if (time <= *tester.changed) {
            ++before;
            EXPECT_EQ(count, 1000) << "at " << time;
        } else if (time > *tester.changed + OVBeaconLocationProvider::CycleTimerInterval) {
            // A fix less than one timer cycle after the change may still come from work begun with
            // the old value, so those fixes are held to neither count.
            ++after;
            EXPECT_EQ(count, 300) << "at " << time;
        }
    }
    // Without these two checks the loop would pass on a walk that made no fixes at all. At least
    // six are needed on each side of the change.
    EXPECT_GT(before, 5u);
    EXPECT_GT(after, 5u);
}

// Measures configurations on a recorded walk, with no page or window. The members build on one
// another in the order they are declared: the floor gives the walk and the service, and those give
// the recording. Reordering them would use a member before it exists. Each test gets a recording
// of its own and may alter it.
class LocationTests : public ::testing::Test {
protected:
    void SetUp() override { Orvane::configure(std::make_shared<OVConfig>()); }
    void TearDown() override { Orvane::resetForTesting(); }

    // The library fills in a local struct, so these settings are independent of the shared live
    // configuration and of what another test did to it.
    static LKConfig defaults() {
        LKConfig config;
        LKDefaultConfig(&config);
        return config;
    }

    const samples::SampleFloor floor = samples::SampleFloor::standard();
    const samples::SimulatedWalk walk = samples::WalkSimulator(floor).simulate(floor.route());
    samples::SampleEditorService service{floor};
    const OVEditorKeyPtr mapKey = OVEditorKey::keyForMap(service.mapIdentifier(), service.appIdentifier());
    const OVWalkthroughPtr walkthrough = samples::recordWalkthrough(
        walk, service.beaconUUID(), mapKey, service.clientLocationData(), samples::SampleEditorService::UnitsPerMeter);
    testsupport::TemporaryDirectory directory;
};

// The measurement is the mean of five replays' mean errors, the same
// replays run one by one give.
TEST_F(LocationTests, TheMeanOfFiveReplays) {
    const OVLocationTest test(defaults());
    LKRandomSeed(99);
    const double measured = test.testWithWalkthrough(*walkthrough);
    // The same seed again puts the generator back where the measurement started. The loop must not
    // reseed: the five replays draw on from one another, and reseeding would make them five copies
    // of the first.
    LKRandomSeed(99);
    double sum = 0;
    for (int i = 0; i < OVLocationTest::Replays; ++i)
        sum += walkthrough->runWithConfig(defaults())->result()->meanError;
    EXPECT_DOUBLE_EQ(measured, sum / OVLocationTest::Replays);
    // The two bounds catch a result that agrees with the loop but makes no sense, such as no error
    // at all or one of many metres.
    EXPECT_GT(measured, 0);
    EXPECT_LT(measured, 6.0) << "metres";
}

TEST_F(LocationTests, AStoredWalkIsMeasuredAndABadFileFails) {
    const OVLocationTest test(defaults());
    const std::string stored = directory.file("walk.json");
    // The temporary stream is closed at the end of the statement, so the whole file is on disk
    // before it is read back.
    std::ofstream(stored) << walkthrough->JSON().dump();
    LKRandomSeed(5);
    EXPECT_GT(test.testWithWalkthroughAtPath(stored), 0);

    const std::string notJSON = directory.file("broken.json");
    // Cut off inside the signals array, so it cannot be parsed. The file after it is valid JSON,
    // but an array where a stored walk is an object.
    std::ofstream(notJSON) << R"({"appKey": "venue-1", "signals": [)";
    const std::string array = directory.file("array.json");
    std::ofstream(array) << "[1, 2]";
    for (const std::string& path : {directory.file("missing.json"), notJSON, array}) {
        SCOPED_TRACE(path);
        // A fresh capture for each path, so an error logged for one file cannot stand in for the
        // next. The message also has to name the path.
        testsupport::LogCapture log;
        EXPECT_EQ(test.testWithWalkthroughAtPath(path), OVLocationTest::Failed);
        EXPECT_TRUE(loggedError(log, path));
    }
}

TEST_F(LocationTests, AWalkWithoutClientDataFails) {
    const OVLocationTest test(defaults());
    // Takes the client data from this test's own recording, which is otherwise complete, so the
    // failure can only come from the missing data.
    walkthrough->setClientLocationData(nullptr);
    testsupport::LogCapture log;
    EXPECT_EQ(test.testWithWalkthrough(*walkthrough), OVLocationTest::Failed);
    EXPECT_TRUE(loggedError(log, "could not be replayed"));
}

} // namespace
