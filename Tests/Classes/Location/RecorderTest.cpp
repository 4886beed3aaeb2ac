/*
 * Runs the motion, app state and beacon event recorders on a manual clock against simulated
 * devices, and checks what they record and what they tell their observers. The fixture installs
 * the clock and devices before a test creates its recorder; advancing the clock then delivers the
 * samples, ticks and region crossings that fall due. The motion and app state recorders work while
 * they are observed, whereas the beacon recorder records from its creation. They also differ after
 * a stop: the motion series stays readable and is continued later, while the app state series is
 * dropped and begun anew.
 */
#include "Classes/Location/OVAccelerationRecorder.h"
#include "Classes/Location/OVAppState.h"
#include "Classes/Location/OVAppStateRecorder.h"
#include "Classes/Location/OVBeaconEventRecorder.h"
#include "Classes/Location/OVBeaconRegionEvent.h"
#include "Classes/Location/OVDeviceMotion.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Location/CircularRegion.h"
#include "Platform/Location/Environment.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Location/ScriptedSource.h"
#include "Platform/Motion/Environment.h"
#include "Platform/Motion/ScriptedSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using foundation::ManualClock;
using foundation::RunLoop;

namespace {

// Has to match the uptime a default-made ManualClock::Scope begins with, since the fixture passes
// it no start value.
constexpr double kStart = 1000.0; // the manual clock's uptime at the start of each test

const foundation::UUID kVenue = *foundation::UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

// Observes all three recorders and keeps what they say.
class Listener : public OVAccelerationRecorderObserver,
                 public OVAppStateRecorderObserver,
                 public OVBeaconEventRecorderObserver {
public:
    int updates = 0;
    // Error codes in order of arrival, from the motion and beacon callbacks alike.
    std::vector<long> errors;
    // Shares ownership of the series from the latest update, so it stays alive here even after its
    // recorder lets go of it.
    OVTimeSeriesPtr lastSeries;
    // Runs inside each update, once.
    std::function<void()> onUpdate;

    void accelerationRecorder(OVAccelerationRecorder&, const OVTimeSeriesPtr& series) override { update(series); }
    void accelerationRecorder(OVAccelerationRecorder&, const foundation::ErrorPtr& error) override {
        errors.push_back(error->code());
    }
    void appStateRecorder(OVAppStateRecorder&, const OVTimeSeriesPtr& series) override { update(series); }
    void beaconEventRecorder(OVBeaconEventRecorder&, const OVTimeSeriesPtr& series) override { update(series); }
    void beaconEventRecorder(OVBeaconEventRecorder&, const foundation::ErrorPtr& error) override {
        errors.push_back(error->code());
    }

private:
    // The three series callbacks all end here, so one counter serves whichever recorder is
    // observed. The thread check makes every test also confirm that updates arrive on the main
    // thread.
    void update(const OVTimeSeriesPtr& series) {
        EXPECT_TRUE(RunLoop::isMainThread());
        ++updates;
        lastSeries = series;
        // The hook is emptied before it runs, so a second call in the same tick finds nothing to
        // run. An observer registered twice thus changes the list once, during its first call.
        if (auto run = std::exchange(onUpdate, nullptr)) run();
    }
};

// An index past the end throws, and a point of another type gives a null pointer.
template <class Point>
std::shared_ptr<Point> pointAt(const OVTimeSeriesPtr& series, std::size_t index) {
    return std::dynamic_pointer_cast<Point>(series->dataPoints().at(index));
}

// Members are built in the order declared, clock first, and before the constructor body, so the
// pump there runs with the clock and both devices in place. They are torn down after the test
// body's own recorders and listeners have gone.
class RecorderTest : public ::testing::Test {
protected:
    RecorderTest() { pump(); }
    // Runs the work queued on the main run loop. Tests call it after a device failure or a change
    // of authorization, so that the callbacks have arrived before the checks.
    static void pump() { RunLoop::main().runPendingTasks(); }

    ManualClock::Scope time;
    motion::Environment::Scope motionDevice;
    location::Environment::Scope locationDevice;
};

// MARK: - Motion

motion::DeviceMotion sample(double tag) {
    motion::DeviceMotion m;
    // The tag travels in the x component, so a test can tell from a recorded point which reading
    // it was made from.
    m.userAcceleration = {tag, 0, 0};
    m.gravity = {0, 0, -1};
    m.magneticField = {{20, -5, -40}, motion::MagneticFieldCalibrationAccuracy::High};
    return m;
}

TEST_F(RecorderTest, MotionIsRecordedAt20HzInTheTrueNorthFrameWithTheLatestHeading) {
    // A walk whose reading at t names t in twentieths of a second; a compass
    // reading arrives after half a second.
    motion::ScriptedSource walk;
    // Readings 0 to 20 at steps of 0.05 s: the one at 0.35 s carries the tag 7.
    for (int i = 0; i <= 20; ++i) walk.addSample(i * 0.05, sample(i));
    location::ScriptedSource compass;
    // Falls between the ticks at 0.50 and 0.55 s, so no tick coincides with it and the switch to
    // the new heading is unambiguous.
    compass.addHeading(0.52, 90, 92, 5);
    // Both scripts start at the same uptime as the recording below, so script times and tick times
    // count from kStart.
    walk.start();
    compass.start();

    auto recorder = OVAccelerationRecorder::create();
    EXPECT_NE(recorder, OVAccelerationRecorder::sharedRecorder());
    EXPECT_EQ(OVAccelerationRecorder::sharedRecorder(), OVAccelerationRecorder::sharedRecorder());
    auto listener = std::make_shared<Listener>();
    // The first observer starts the recording; nothing else in this test switches it on.
    recorder->addObserver(listener);
    EXPECT_TRUE(recorder->monitoring());

    time->advance(1.0);
    const auto series = recorder->timeSeries();
    // One second at 0.05 s gives 20 points. The first comes one interval after the start, so
    // reading 0 is not recorded and point k holds reading k + 1.
    ASSERT_EQ(series->dataPoints().size(), 20u);
    EXPECT_EQ(listener->updates, 20);
    EXPECT_EQ(listener->lastSeries, series);
    for (std::size_t k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        const auto point = pointAt<OVDeviceMotion>(series, k);
        const double t = 0.05 * static_cast<double>(k + 1);
        EXPECT_NEAR(point->timestamp(), kStart + t, 1e-9);
        EXPECT_EQ(point->userAcceleration().x, static_cast<double>(k + 1)) << "the reading of that instant";
        EXPECT_EQ(point->magneticField().accuracy, motion::MagneticFieldCalibrationAccuracy::High);
        // Points 0 to 9, up to 0.50 s, have no heading yet and hold zeros. Points 10 to 19, from
        // 0.55 s on, hold 90, 92 and 5.
        const bool headed = t > 0.52;
        EXPECT_EQ(point->magneticHeading(), headed ? 90 : 0);
        EXPECT_EQ(point->trueHeading(), headed ? 92 : 0);
        EXPECT_EQ(point->headingAccuracy(), headed ? 5 : 0);
    }

    const auto motionRequests = motionDevice->requests();
    // Exactly one start request for the whole second: the 20 samples come from a single
    // subscription, not from repeated requests.
    ASSERT_EQ(motionRequests.size(), 1u);
    EXPECT_EQ(motionRequests[0].kind, motion::Environment::RequestKind::StartDeviceMotionUpdates);
    EXPECT_EQ(motionRequests[0].referenceFrame, motion::AttitudeReferenceFrame::XTrueNorthZVertical);
    EXPECT_EQ(motionRequests[0].updateInterval, 0.05);
    EXPECT_EQ(motionRequests[0].manager, recorder->motionManager().get());
    EXPECT_EQ(locationDevice->headingUpdaterCount(), 1u);
    // With no delegate set, the headings in the points cannot have come through delegate
    // callbacks.
    EXPECT_EQ(recorder->locationManager()->delegate(), nullptr);

    // Removing the last observer has to stop both devices, the motion updates and the heading
    // updates.
    recorder->removeObserver(listener.get());
    EXPECT_FALSE(recorder->monitoring());
    EXPECT_EQ(motionDevice->activeManagerCount(), 0u);
    EXPECT_EQ(locationDevice->headingUpdaterCount(), 0u);
}

TEST_F(RecorderTest, MotionSeriesKeepsSixtySecondsAndSurvivesAStop) {
    motionDevice->setDeviceMotion(sample(1));
    auto recorder = OVAccelerationRecorder::create();
    auto listener = std::make_shared<Listener>();
    recorder->addObserver(listener);
    const auto series = recorder->timeSeries();

    time->advance(70.0);
    // 70 s / 0.05 s = 1400 updates. Trimming shortens the series but not the number of
    // notifications.
    EXPECT_EQ(listener->updates, 1400);
    // Checked as a range and not as an exact count, because steps of 0.05 are not exact in binary
    // and the point at the 60 s edge may fall on either side.
    EXPECT_LE(series->duration(), 60.0);
    EXPECT_GT(series->duration(), 59.9);
    EXPECT_NEAR(series->dataPoints().back()->timestamp(), kStart + 70, 1e-6);

    recorder->removeObserver(listener.get());
    const auto kept = series->dataPoints().size();
    // Thirty seconds without an observer leave a gap in the series, from about 70 to 100 s after
    // the start.
    time->advance(30.0);
    EXPECT_EQ(recorder->timeSeries(), series);
    EXPECT_EQ(series->dataPoints().size(), kept) << "the last window stays readable after a stop";

    recorder->addObserver(listener);
    time->advance(0.05);
    EXPECT_EQ(recorder->timeSeries(), series) << "the same series across stops and starts";
    EXPECT_NEAR(series->dataPoints().back()->timestamp(), kStart + 100.05, 1e-6);
    // The new sample at 100.05 s moves the cut-off to 40.05 s. The old window reached from about
    // 10 to 70 s, so its first half goes and the rest stays in front of the gap.
    EXPECT_GE(series->start(), kStart + 40.05 - 1e-6) << "the first sample after a restart trims the old window";
    recorder->removeObserver(listener.get());
}

TEST_F(RecorderTest, MotionErrorsReachObserversAndRecordNothing) {
    motionDevice->setDeviceMotion(sample(1));
    auto recorder = OVAccelerationRecorder::create();
    auto listener = std::make_shared<Listener>();
    recorder->addObserver(listener);
    // Two intervals of 0.05 s, hence two points before the failure.
    time->advance(0.1);
    motionDevice->failDeviceMotion(motion::ErrorTrueNorthNotAvailable);
    pump();
    EXPECT_EQ(listener->errors, (std::vector<long>{motion::ErrorTrueNorthNotAvailable}));
    // The error added no point and removed none. Recording was not stopped either, as the next
    // interval brings the third point without observers being added again.
    EXPECT_EQ(recorder->timeSeries()->dataPoints().size(), 2u);
    time->advance(0.05);
    EXPECT_EQ(recorder->timeSeries()->dataPoints().size(), 3u) << "recording goes on with the next sample";
    recorder->removeObserver(listener.get());
}

// MARK: - App state

TEST_F(RecorderTest, AppStateTicksEveryHalfSecondWhileObservedAndStartsEachPeriodAfresh) {
    auto recorder = OVAppStateRecorder::create();
    auto listener = std::make_shared<Listener>();
    // Unlike the motion recorder, this one has no series until somebody observes it.
    EXPECT_EQ(recorder->timeSeries(), nullptr);
    recorder->addObserver(listener);
    ASSERT_NE(recorder->awakeTimer(), nullptr);
    EXPECT_EQ(recorder->awakeTimer()->interval(), 0.5);
    EXPECT_EQ(recorder->awakeTimer()->leeway(), 0.1);

    time->advance(0.49);
    EXPECT_EQ(listener->updates, 0) << "the first tick comes 0.5 s after the start";
    time->advance(0.01);
    ASSERT_EQ(listener->updates, 1);
    const auto first = pointAt<OVAppState>(recorder->timeSeries(), 0);
    EXPECT_NEAR(first->timestamp(), kStart + 0.5, 1e-9);
    EXPECT_TRUE(first->awake());

    // The host going to the background does not suspend this process: its
    // main queue runs on, and so do the ticks.
    foundation::Application::Scope application;
    application->enterBackground();
    time->advance(2.0);
    application->enterForeground();
    application->becomeActive();
    // One tick before the background phase and four during its 2 s.
    EXPECT_EQ(listener->updates, 5);

    time->advance(67.5); // 70 s in all: 140 ticks, of which 60 s are kept
    EXPECT_EQ(listener->updates, 140);
    // Kept in a local so the old series outlives its removal from the recorder. The comparison
    // after the restart then cannot be fooled by a new series placed at the same address.
    const auto series = recorder->timeSeries();
    EXPECT_EQ(series->dataPoints().size(), 121u);
    // The last tick is at 70 s, so the window begins at 10 s: 120 gaps of half a second, 121
    // points.
    EXPECT_NEAR(series->start(), kStart + 10.0, 1e-9);

    recorder->removeObserver(listener.get());
    EXPECT_FALSE(recorder->monitoring());
    EXPECT_EQ(recorder->timeSeries(), nullptr) << "the ticks are dropped";
    EXPECT_EQ(recorder->awakeTimer(), nullptr);
    // With the timer gone, five more seconds bring no updates.
    time->advance(5.0);
    EXPECT_EQ(listener->updates, 140);

    recorder->addObserver(listener);
    ASSERT_NE(recorder->timeSeries(), nullptr);
    EXPECT_NE(recorder->timeSeries(), series);
    EXPECT_TRUE(recorder->timeSeries()->dataPoints().empty());
    time->advance(0.5);
    EXPECT_EQ(recorder->timeSeries()->dataPoints().size(), 1u);
    recorder->removeObserver(listener.get());
}

TEST_F(RecorderTest, ObserverListsAreWeakAllowDuplicatesAndAreWalkedAsTheyWere) {
    auto recorder = OVAppStateRecorder::create();
    auto twice = std::make_shared<Listener>();
    auto removedMeanwhile = std::make_shared<Listener>();
    auto addedMeanwhile = std::make_shared<Listener>();
    auto released = std::make_shared<Listener>();
    recorder->addObserver(twice);
    recorder->addObserver(twice);
    recorder->addObserver(released);
    recorder->addObserver(removedMeanwhile);
    // Runs inside the first of the two calls this listener gets in a tick, while the recorder is
    // still walking its list.
    twice->onUpdate = [&] {
        recorder->removeObserver(removedMeanwhile.get());
        recorder->addObserver(addedMeanwhile);
    };
    // The recorder holds observers weakly, so this destroys the listener although it is still
    // registered.
    released.reset();

    time->advance(0.5);
    EXPECT_EQ(twice->updates, 2) << "an observer added twice hears twice";
    EXPECT_EQ(removedMeanwhile->updates, 1) << "the tick walks the list as it was when it began";
    EXPECT_EQ(addedMeanwhile->updates, 0);
    // The three left are the two entries of the double observer and the one added during the tick.
    EXPECT_EQ(recorder->observers().size(), 3u) << "the released observer was dropped";

    time->advance(0.5);
    EXPECT_EQ(twice->updates, 4);
    // The removal made during the first tick takes effect in the second, where the newly added
    // observer is called for the first time.
    EXPECT_EQ(removedMeanwhile->updates, 1);
    EXPECT_EQ(addedMeanwhile->updates, 1);

    // Each call removes a single entry, so an observer added twice has to be removed twice before
    // the recorder can stop.
    recorder->removeObserver(twice.get());
    EXPECT_TRUE(recorder->monitoring()) << "one of the two entries is left";
    recorder->removeObserver(twice.get());
    recorder->removeObserver(addedMeanwhile.get());
    EXPECT_FALSE(recorder->monitoring());
}

// MARK: - Region events

TEST_F(RecorderTest, BeaconRegionCrossingsAreRecordedFromCreationOn) {
    locationDevice->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
    // A second manager asks for the regions. The recorder still gets the crossings through its own
    // manager, whose delegate it is.
    auto monitor = std::make_shared<location::LocationManager>();
    monitor->startMonitoringForRegion(std::make_shared<location::BeaconRegion>(kVenue, 1, 2, "beacon"));
    monitor->startMonitoringForRegion(
        std::make_shared<location::CircularRegion>(location::Coordinate2D{52.5, 13.4}, 50, "square"));

    auto recorder = OVBeaconEventRecorder::create();
    EXPECT_EQ(OVBeaconEventRecorder::sharedRecorder(), OVBeaconEventRecorder::sharedRecorder());
    // The delegate is in place right after creation, which is why crossings are recorded before
    // anyone observes.
    EXPECT_EQ(recorder->locationManager()->delegate(), recorder);
    pump();

    location::ScriptedSource walk;
    walk.addRegionEntry(1, "beacon"); // before any observer
    walk.addRegionEntry(2, "square");
    walk.addRegionExit(3, "beacon");
    walk.addRegionExit(4, "square");
    walk.start();
    auto listener = std::make_shared<Listener>();
    // Splits the walk: the entry at 1 s happens unobserved, while the crossings at 2, 3 and 4 s
    // come after the observer joins at 1.5 s.
    time->advance(1.5);
    recorder->addObserver(listener);
    time->advance(3.0);
    // Both events come after the last crossing. The checks below show that they reach the observer
    // neither as errors nor as updates and leave the recorded points in place.
    locationDevice->failMonitoringForRegion("beacon", location::ErrorRegionMonitoringFailure);
    locationDevice->setAuthorizationStatus(location::AuthorizationStatus::Denied);
    pump();

    struct Expected {
        double time;
        bool enter;
    };
    // Four crossings are scripted, but those at 2 and 4 s belong to the circular region and leave
    // no trace.
    const Expected expected[] = {{1, true}, {3, false}};
    const auto series = recorder->timeSeries();
    ASSERT_EQ(series->dataPoints().size(), std::size(expected)) << "circular regions are not recorded";
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        const auto event = pointAt<OVBeaconRegionEvent>(series, k);
        EXPECT_NEAR(event->timestamp(), kStart + expected[k].time, 1e-9);
        EXPECT_EQ(event->enter(), expected[k].enter);
        // Stops the test here on a missing region, since the next lines dereference it.
        ASSERT_NE(event->region(), nullptr);
        EXPECT_EQ(event->region()->identifier(), "beacon");
        EXPECT_EQ(event->region()->proximityUUID(), kVenue);
    }
    // One update for two recorded events: the entry at 1 s came before the observer, and joining
    // late does not replay it. The observer still finds it in the series handed over with the
    // exit.
    EXPECT_EQ(listener->updates, 1);
    EXPECT_EQ(listener->lastSeries, series);
    EXPECT_TRUE(listener->errors.empty()) << "failures and authorization changes are ignored";
    recorder->removeObserver(listener.get());
}

} // namespace
