/*
 * Drives the running-average, accelerometer-weighted and particle smoothers, plus the pedometer
 * and compass helpers, with hand-made signal and motion logs. The smoother tests share one fixture
 * whose beacon positions double with age, so an expected x can be worked out from the windows that
 * took part and their weights. Configuration lives in the fixture's context and is written just
 * before a call, so settings made by one call remain in force for the next one in the same test.
 * Failures are checked through the returned status and, for the two helpers, through a validity
 * flag.
 */
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using lktest::Log;

namespace {

constexpr double kNow = 100;

// Second k before now ([now - k, now - k + 1)) holds one reading of beacon k,
// which sits at x = 10 * 2^(k - 1). With one-second windows each window's fix
// is exactly its beacon, so the smoothed x tells which windows counted and how.
struct SmootherFixture : testing::Test {
    // The maps are indexed from 0, so map(0) is the map with id 8. That id is what a successful
    // location must carry, while a failed one carries 0.
    SmootherFixture() {
        context.addMap(8, {{1, {10, 0}}, {2, {20, 0}}, {3, {40, 0}}, {4, {80, 0}}, {5, {160, 0}}, {6, {320, 0}}});
    }
    // Counting k down appends the readings in rising time order, from 94.5 to 99.5. They all have
    // the same strength, so a window over several beacons gives their plain average: beacons 1 to
    // 3 give (10 + 20 + 40) / 3 = 70 / 3. A silent second gets no reading, which makes a
    // one-second window over it fail.
    void fillSignals(Log& log, std::set<int> silent = {}) {
        for (int k = 6; k >= 1; --k)
            if (!silent.count(k)) log.signal(kNow - k + 0.5, static_cast<uint32_t>(k), -70);
    }
    // Motion samples in each second; moving seconds exceed 0.12 g.
    void fillMotion(Log& log, std::set<int> moving) {
        for (int k = 6; k >= 1; --k) log.motion(kNow - k + 0.5, moving.count(k) ? 0.2 : 0.05);
    }
    // Only the declared start of the log changes with logStart; all six seconds of readings are
    // still added. A case with a late start therefore shows that windows are limited by that start
    // and not by the readings found.
    LKLocation runningAverage(int d, int s, int p, double logStart, std::set<int> silent = {}) {
        context.config().runningAverageDuration = d;
        context.config().runningAverageSliceDuration = s;
        context.config().runningAverageSliceSpacing = p;
        Log signals(LKLogKindSignal, logStart, kNow - logStart);
        fillSignals(signals, silent);
        return LKRunningAverageSmoother(context.map(0), signals.get(), nullptr, context.get(), kNow);
    }
    lktest::Context context;
};

// Windows start at the newest second and step back by the spacing, as long as they fit in the
// duration. With duration 5, slice 3 and spacing 1 they cover beacons 1-3, 2-4 and 3-5, with means
// 70/3, 140/3 and 280/3. Duration 4, slice 1 and spacing 2 leave beacons 1 and 3. A log younger
// than one slice still gets its newest window.
TEST_F(SmootherFixture, RunningAverageWindows) {
    struct Case {
        int d, s, p;
        double logStart;
        int status;
        double x;
        const char* what;
    } cases[] = {
        {5, 1, 1, 0, LKLocationStatusFix, (10 + 20 + 40 + 80 + 160) / 5.0, "five windows"},
        {4, 1, 2, 0, LKLocationStatusFix, (10 + 40) / 2.0, "spacing 2"},
        {5, 1, 1, kNow - 2.5, LKLocationStatusFix, (10 + 20) / 2.0, "log began 2.5 s ago"},
        {5, 3, 1, kNow - 1, LKLocationStatusFix, 70 / 3.0, "log began 1 s ago: one window"},
        {5, 3, 1, 0, LKLocationStatusFix, (70 / 3.0 + 140 / 3.0 + 280 / 3.0) / 3, "defaults: three windows"},
        {3, 1, 1, NAN, LKLocationStatusFix, 70 / 3.0, "unknown log start covers the duration"},
        {5, 3, 0, 0, LKLocationStatusNoInput, 0, "zero spacing"},
        {5, 0, 1, 0, LKLocationStatusNoInput, 0, "zero slice duration"},
        {5, 3, -1, 0, LKLocationStatusNoInput, 0, "negative spacing"},
    };
    for (const Case& c : cases) {
        LKLocation r = runningAverage(c.d, c.s, c.p, c.logStart);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_NEAR(r.point.x, c.x, 1e-9) << c.what;
        EXPECT_EQ(r.map, c.status == LKLocationStatusFix ? 8 : 0) << c.what;
    }
}

// A window without a location drops out of both the sum and the divisor: with second 2 silent the
// result is (10 + 40) / 2 = 25, not 50 / 3. When no window succeeds the status is low signal,
// which differs from the no-input status given for absent arguments.
TEST_F(SmootherFixture, RunningAverageSkipsFailedWindows) {
    LKLocation r = runningAverage(3, 1, 1, 0, {2});
    EXPECT_EQ(r.status, LKLocationStatusFix);
    EXPECT_DOUBLE_EQ(r.point.x, (10 + 40) / 2.0);
    EXPECT_EQ(runningAverage(3, 1, 1, 0, {1, 2, 3}).status, LKLocationStatusLowSignal);
    EXPECT_EQ(LKRunningAverageSmoother(nullptr, nullptr, nullptr, context.get(), kNow).status, LKLocationStatusNoInput);
}

// The weight starts at 1 and drops by 0.25 for each window that has motion, counted from the
// newest backwards and including the window itself. Motion in second 2 alone gives 1, 0.75, 0.75,
// hence (10 + 15 + 30) / 2.5 = 22. Without a usable pedometer reading a window counts as moving,
// so five windows get 0.75, 0.5, 0.25, 0, 0. A failed fix also cuts off the windows older than it,
// and if the newest one fails there is no result.
TEST_F(SmootherFixture, AccelerometerWeights) {
    struct Case {
        int d;
        std::set<int> moving, silent;
        bool pedometer, motionSamples;
        int status;
        double x;
        const char* what;
    } cases[] = {
        {3, {}, {}, true, true, LKLocationStatusFix, 70 / 3.0, "still: 1, 1, 1"},
        {3, {1, 2, 3}, {}, true, true, LKLocationStatusFix, (7.5 + 10 + 10) / 1.5, "moving: .75, .5, .25"},
        {3, {2}, {}, true, true, LKLocationStatusFix, (10 + 15 + 30) / 2.5, "moving in the middle: 1, .75, .75"},
        {5, {}, {}, false, true, LKLocationStatusFix, (7.5 + 10 + 10) / 1.5, "pedometer off: older windows 0"},
        {5, {}, {}, true, false, LKLocationStatusFix, (7.5 + 10 + 10) / 1.5, "no motion samples"},
        {3, {}, {1}, true, true, LKLocationStatusLowSignal, 0, "newest fix fails"},
        {3, {}, {2}, true, true, LKLocationStatusFix, 10, "middle fix fails: 1, 0, 0"},
    };
    for (const Case& c : cases) {
        context.config().accelerometerDuration = c.d;
        context.config().accelerometerSliceDuration = 1;
        context.config().accelerometerSliceSpacing = 1;
        context.config().pedometerEnabled = c.pedometer;
        // The motion log exists even in the case without samples, so that case exercises an empty
        // log and not a null one.
        Log signals(LKLogKindSignal, 0, kNow), motion(LKLogKindMotion, 0, kNow);
        fillSignals(signals, c.silent);
        if (c.motionSamples) fillMotion(motion, c.moving);
        LKLocation r = LKAccerometerSmoother(context.map(0), signals.get(), motion.get(), context.get(), kNow);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_NEAR(r.point.x, c.x, 1e-9) << c.what;
    }
}

// Signals are present for both calls, so the missing result comes from the windows or the motion
// log. The first call goes through the dispatcher with zero lengths; the second calls the smoother
// directly with a null motion log.
TEST_F(SmootherFixture, AccelerometerWithoutWindowsOrMotionLog) {
    Log signals(LKLogKindSignal, 0, kNow), motion(LKLogKindMotion, 0, kNow);
    fillSignals(signals);
    LKConfig fast;
    *context.context.config = *LKFastConfig(&fast); // accelerometer lengths all 0
    context.config().smoothingAlgorithm = 1;
    EXPECT_EQ(LKSmoother(context.map(0), signals.get(), motion.get(), context.get(), kNow).status,
              LKLocationStatusNoInput);
    // Puts the defaults back over the zero lengths, so that the second call does not repeat the
    // first one's condition.
    LKDefaultConfig(context.context.config);
    EXPECT_EQ(LKAccerometerSmoother(context.map(0), signals.get(), nullptr, context.get(), kNow).status,
              LKLocationStatusNoInput);
}

// The signal log could produce a location, so no input here means that the selector value has no
// smoother behind it. A null context must give the same status without being read for its
// configuration.
TEST_F(SmootherFixture, DispatchOfSmoothersNotAvailable) {
    Log signals(LKLogKindSignal, 0, kNow);
    fillSignals(signals);
    for (int algorithm : {4, -1}) {
        context.config().smoothingAlgorithm = algorithm;
        EXPECT_EQ(LKSmoother(context.map(0), signals.get(), nullptr, context.get(), kNow).status,
                  LKLocationStatusNoInput)
            << algorithm;
    }
    EXPECT_EQ(LKSmoother(context.map(0), signals.get(), nullptr, nullptr, kNow).status, LKLocationStatusNoInput);
}

// A null motion log is refused, but an empty one is enough: no motion sample is ever added here.
// After the successful run the context holds the particle storage, so that state stays reachable
// after the call.
TEST_F(SmootherFixture, DispatchOfTheParticleSmoother) {
    Log signals(LKLogKindSignal, 0, kNow), motion(LKLogKindMotion, 0, kNow);
    fillSignals(signals);
    context.config().smoothingAlgorithm = 3;
    context.config().particleCount = 50;
    EXPECT_EQ(LKSmoother(context.map(0), signals.get(), nullptr, context.get(), kNow).status, LKLocationStatusNoInput);
    EXPECT_EQ(LKSmoother(context.map(0), signals.get(), motion.get(), context.get(), kNow).status, LKLocationStatusFix);
    EXPECT_NE(context.context.particlePairs, nullptr);
}

// One sample above the threshold is enough, and the distance is then one metre for each second of
// duration. In the 0.13 case the three samples average about 0.063, so a mean would read as
// standing still. The limit itself, 0.12, does not count as walking, yet the answer is still
// valid.
TEST(Pedometer, ReadsWalkingAboveTwelveHundredthsOfG) {
    lktest::Context context;
    struct Case {
        double magnitude, duration;
        bool enabled, samples, valid;
        double metres;
    } cases[] = {
        {0.12, 1, true, true, true, 0},  {0.13, 1, true, true, true, 1},  {0.13, 2, true, true, true, 2},
        {0.5, 1, false, true, false, 0}, {0.5, 1, true, false, false, 0},
    };
    for (const Case& c : cases) {
        context.config().pedometerEnabled = c.enabled;
        Log motion(LKLogKindMotion, 0, 10);
        if (c.samples) motion.motion(5.2, 0.01).motion(5.4, c.magnitude).motion(5.6, 0.05);
        // Starting from the opposite of the expected flag proves that the call writes it in both
        // directions.
        bool valid = !c.valid;
        double metres = LKPedometer(motion.get(), context.get(), &valid, 5, c.duration);
        EXPECT_EQ(valid, c.valid) << c.magnitude;
        EXPECT_DOUBLE_EQ(metres, c.metres) << c.magnitude;
    }
    // The last case left the pedometer enabled, so the null log alone makes this reading invalid.
    bool valid = true;
    EXPECT_EQ(LKPedometer(nullptr, context.get(), &valid, 0, 1), 0);
    EXPECT_FALSE(valid);
}

// Samples are in degrees and the result is in radians, with the map's north added. Headings of 350
// and 10 must average to 0 and not to the arithmetic 180, which takes a mean of directions. Only
// samples in the second after the start count: a start of 3 sees just the 90 degree sample at 3.5.
TEST(Compass, MeanHeadingPlusNorth) {
    lktest::Context context;
    context.addMap(1, {});
    context.addMap(2, {});
    LKMap* withNorth = context.map(0);
    // The north value is optional and held by pointer. The second map keeps the pointer it was
    // created with and so stands for a map whose orientation is unknown.
    withNorth->north = static_cast<double*>(malloc(sizeof(double)));
    *withNorth->north = 0.5;
    Log motion(LKLogKindMotion, 0, 10);
    motion.motion(1.2, 0, 350).motion(1.7, 0, 10).motion(3.5, 0, 90);

    struct Case {
        const LKMap* map;
        bool enabled;
        double start;
        bool valid;
        double heading;
    } cases[] = {
        {withNorth, true, 1, true, 0.5}, // 350 and 10 degrees: north
        {withNorth, true, 3, true, M_PI / 2 + 0.5},
        {withNorth, true, 5, false, 0}, // no samples
        {withNorth, false, 1, false, 0},
        {context.map(1), true, 1, false, 0}, // map without north
    };
    for (const Case& c : cases) {
        context.config().compassEnabled = c.enabled;
        bool valid = !c.valid;
        double heading = LKCompass(c.map, motion.get(), context.get(), &valid, c.start, 1);
        EXPECT_EQ(valid, c.valid) << c.start;
        EXPECT_NEAR(heading, c.heading, 1e-12) << c.start;
    }
}

} // namespace
