/*
 * Runs motion managers against a hand-driven clock and a scripted environment, so that sample
 * counts and timestamps are exact and no real sensor or waiting is involved. A test sets or
 * scripts a reading, starts a manager, and advances the clock; the handler then collects samples
 * and errors in the fixture for checking. Timestamps are uptimes, and the manual clock is taken to
 * begin at 1000 seconds. Samples for the main queue arrive while the clock advances, whereas an
 * injected failure waits there until the run loop is run.
 */
#include "Platform/Motion/MotionManager.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Motion/Environment.h"
#include "Platform/Motion/ScriptedSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

using namespace motion;
using foundation::ManualClock;
using foundation::OperationQueue;
using foundation::RunLoop;

namespace {

// A reading that names itself by its user acceleration along x.
DeviceMotion reading(double tag) {
    DeviceMotion motion;
    motion.userAcceleration = {tag, 0, 0};
    motion.gravity = {0, 0, -1};
    motion.magneticField = {{20, -5, -40}, MagneticFieldCalibrationAccuracy::High};
    return motion;
}

// Holds the manual clock and the environment for the length of a test, together with what the
// handler from `start` has collected. That handler captures the fixture, so managers are locals of
// the tests and are gone before it.
class MotionManagerTest : public ::testing::Test {
protected:
    // Clears tasks an earlier test may have left on the shared main run loop, so that they cannot
    // run in the middle of this one.
    MotionManagerTest() { RunLoop::main().runPendingTasks(); }

    // Starts updates in the true-north frame on the main queue, keeping
    // what arrives.
    void start(MotionManager& manager) {
        manager.startDeviceMotionUpdates(
            AttitudeReferenceFrame::XTrueNorthZVertical, OperationQueue::mainQueue(),
            [this](const std::shared_ptr<const DeviceMotion>& motion, const foundation::ErrorPtr& error) {
                // Latches: a single call off the main thread leaves it false for good.
                onMain = onMain && RunLoop::isMainThread();
                if (motion) samples.push_back(*motion);
                if (error) errors.push_back(error);
            });
    }
    // Seconds since the clock's start, so an uptime of 1000.4 gives 0.4.
    double since(double uptime) const { return uptime - 1000.0; }

    ManualClock::Scope time;
    Environment::Scope environment;
    std::vector<DeviceMotion> samples;
    std::vector<foundation::ErrorPtr> errors;
    bool onMain = true;
};

TEST_F(MotionManagerTest, ScriptedSamplesArriveAtTheConfiguredIntervalStampedWithUptime) {
    struct Case {
        double interval;
        std::size_t expectedCount;
    };
    // One second holds 1 / interval samples: 20 at 0.05 and 4 at 0.25. The last case asks for
    // 0.001 but gets 100 samples, not 1000, because the manager raises it to its minimum interval.
    for (const auto& c : {Case{0.05, 20}, Case{0.1, 10}, Case{0.25, 4}, Case{0.001, 100}}) {
        SCOPED_TRACE(c.interval);
        // Each case replaces the fixture's clock and environment with fresh ones, so its time
        // starts at 1000 again. `samples` belongs to the fixture and has to be cleared by hand.
        ManualClock::Scope caseTime;
        Environment::Scope caseEnvironment;
        samples.clear();
        // The walk at 100 Hz: the reading at t names t in hundredths of a second.
        ScriptedSource walk;
        // The end is inclusive: the sample due at exactly 1.0 needs the reading numbered 100.
        for (int i = 0; i <= 100; ++i) walk.addSample(i * 0.01, reading(i));
        walk.start();
        auto manager = std::make_shared<MotionManager>();
        manager->setDeviceMotionUpdateInterval(c.interval);
        start(*manager);

        caseTime->advance(1.0);
        ASSERT_EQ(samples.size(), c.expectedCount);
        const double interval = std::max(c.interval, MotionManager::MinimumUpdateInterval);
        for (std::size_t k = 0; k < samples.size(); ++k) {
            // The first sample comes one full interval after the start, not at once, hence k + 1.
            const double t = interval * static_cast<double>(k + 1);
            EXPECT_NEAR(samples[k].timestamp - 1000.0, t, 1e-9);
            // At an interval of 0.25 the tags are 25, 50, 75 and 100. Rounding absorbs the
            // floating-point error in t * 100.
            EXPECT_EQ(samples[k].userAcceleration.x, std::round(t * 100)) << "the reading of that instant";
            EXPECT_EQ(samples[k].magneticField.accuracy, MagneticFieldCalibrationAccuracy::High);
        }
    }
    EXPECT_TRUE(onMain);
}

TEST_F(MotionManagerTest, StartsAndStopsAreRecordedAndNothingRunsWithoutSensors) {
    environment->setDeviceMotion(reading(1));
    environment->setDeviceMotionAvailable(false);
    auto manager = std::make_shared<MotionManager>();
    manager->setDeviceMotionUpdateInterval(0.05);
    EXPECT_FALSE(manager->isDeviceMotionAvailable());
    // This start has no effect on the manager but is still recorded, which is why three requests
    // are expected at the end.
    start(*manager);
    EXPECT_FALSE(manager->isDeviceMotionActive());
    time->advance(1);
    EXPECT_TRUE(samples.empty());

    environment->setDeviceMotionAvailable(true);
    start(*manager);
    EXPECT_TRUE(manager->isDeviceMotionActive());
    EXPECT_EQ(environment->activeManagerCount(), 1u);
    // Two intervals of 0.05 pass, so two samples arrive; the count must then stay at two after the
    // stop.
    time->advance(0.1);
    EXPECT_EQ(samples.size(), 2u);
    manager->stopDeviceMotionUpdates();
    EXPECT_FALSE(manager->isDeviceMotionActive());
    time->advance(1);
    EXPECT_EQ(samples.size(), 2u);

    const auto requests = environment->requests();
    ASSERT_EQ(requests.size(), 3u);
    using K = Environment::RequestKind;
    EXPECT_EQ(requests[0].kind, K::StartDeviceMotionUpdates);
    EXPECT_EQ(requests[1].kind, K::StartDeviceMotionUpdates);
    EXPECT_EQ(requests[1].referenceFrame, AttitudeReferenceFrame::XTrueNorthZVertical);
    EXPECT_EQ(requests[1].updateInterval, 0.05);
    EXPECT_EQ(requests[1].manager, manager.get());
    EXPECT_EQ(requests[2].kind, K::StopDeviceMotionUpdates);
}

TEST_F(MotionManagerTest, NothingArrivesBeforeTheFirstReadingOrAfterTheManagerIsGone) {
    auto manager = std::make_shared<MotionManager>();
    manager->setDeviceMotionUpdateInterval(0.1);
    start(*manager);
    // The ticks at 0.1, 0.2 and 0.3 find no reading and deliver nothing.
    time->advance(0.35);
    EXPECT_TRUE(samples.empty());
    environment->setDeviceMotion(reading(7));
    time->advance(0.1);
    ASSERT_EQ(samples.size(), 1u);
    // The reading was set at 0.35 but the sample carries the time of the tick that delivered it,
    // 0.4.
    EXPECT_NEAR(since(samples[0].timestamp), 0.4, 1e-9);

    // Dropping the last reference without a stop must end the updates too, including the alarm set
    // for the next tick.
    manager.reset();
    time->advance(1);
    EXPECT_EQ(samples.size(), 1u);
    EXPECT_EQ(environment->activeManagerCount(), 0u);
    EXPECT_EQ(time->pendingAlarmCount(), 0u);
}

TEST_F(MotionManagerTest, ChangingTheIntervalRetimesRunningUpdates) {
    environment->setDeviceMotion(reading(1));
    auto manager = std::make_shared<MotionManager>();
    manager->setDeviceMotionUpdateInterval(0.5);
    start(*manager);
    time->advance(0.6);
    manager->setDeviceMotionUpdateInterval(0.2);
    time->advance(0.5);
    std::vector<double> at;
    for (const auto& s : samples) at.push_back(std::round(since(s.timestamp) * 1000) / 1000);
    // After the tick at 0.5 the interval changes at 0.6, and the new one counts from that moment:
    // 0.8 and 1.0. Counting from the last tick would give 0.7, 0.9 and 1.1. Times are rounded to
    // milliseconds so that they compare exactly.
    EXPECT_EQ(at, (std::vector<double>{0.5, 0.8, 1.0}));
}

TEST_F(MotionManagerTest, SensorFailuresReachRunningHandlersAsPlatformErrors) {
    auto manager = std::make_shared<MotionManager>();
    // Never started, so it has no handler for the failure to reach.
    auto idle = std::make_shared<MotionManager>();
    start(*manager);
    environment->failDeviceMotion(ErrorTrueNorthNotAvailable);
    EXPECT_TRUE(errors.empty()) << "handed over as an operation on the queue";
    RunLoop::main().runPendingTasks();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->domain(), "CMErrorDomain");
    EXPECT_EQ(errors[0]->code(), 102);
    manager->stopDeviceMotionUpdates();
    // The manager has stopped, so this second failure must not add to `errors`.
    environment->failDeviceMotion(ErrorUnknown);
    RunLoop::main().runPendingTasks();
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(MotionManagerTest, SamplesRunOnTheQueueTheyWereGivenTo) {
    environment->setDeviceMotion(reading(1));
    auto queue = OperationQueue::create("motion");
    // The handler runs on the queue's thread, so its writes are guarded.
    std::mutex mutex;
    std::vector<bool> onMainThread;
    auto manager = std::make_shared<MotionManager>();
    manager->startDeviceMotionUpdates(AttitudeReferenceFrame::XArbitraryZVertical, queue,
                                      [&](const std::shared_ptr<const DeviceMotion>&, const foundation::ErrorPtr&) {
                                          std::lock_guard lock(mutex);
                                          onMainThread.push_back(RunLoop::isMainThread());
                                      });
    time->advance(0.03);
    // Once the queue is drained no handler is still writing, so the vector can be read without the
    // lock. Three entries mean three samples in 0.03 seconds at the default interval.
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(onMainThread, (std::vector<bool>{false, false, false}));
}

} // namespace
