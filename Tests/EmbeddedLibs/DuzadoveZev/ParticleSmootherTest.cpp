#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using lktest::HeapLog;
using lktest::Log;

namespace {

constexpr int kMap = 3;

// A walk at 1 m/s toward +x along y = 10 from (5, 10) at time 100, among
// beacons on a 10 m grid. Every beacon within 25 m is heard once a second at
// the strength that the engine's RSSI model gives for its distance; motion
// samples at 10 Hz report walking toward +x (the map's north is 0).
struct StraightWalk {
    static constexpr double kStart = 100;

    StraightWalk() {
        std::vector<LKBeacon> beacons;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 6; ++column)
                beacons.push_back({static_cast<uint32_t>(row * 6 + column + 1), {column * 10.0, row * 10.0}, kMap});
        context.addMap(kMap, {});
        LKMap* map = context.map(0);
        for (const LKBeacon& b : beacons) utarray_push_back(map->beacons, &b);
        map->maxX = 50;
        map->maxY = 20;
        map->north = static_cast<double*>(calloc(1, sizeof(double)));
        context.config().particleCount = 300;

        for (double second = kStart - 30; second < kStart + 30; ++second) {
            for (unsigned b = 0; b < beacons.size(); ++b) {
                double t = second + (b + 0.5) / beacons.size();
                double d = LKPointDistance(truth(t), beacons[b].point);
                if (d < 25) signals.signal(t, beacons[b].majorMinor, LKRSSIForDistance(d));
            }
            for (int k = 0; k < 10; ++k) motion.motion(second + k / 10.0, 0.2, 90);
        }
    }
    static LKPoint truth(double t) { return {5 + std::fmax(0, t - kStart), 10}; }
    LKLocation at(double time) {
        HeapLog s(LKLogSplitDuration(signals.get(), time - 30, 30));
        HeapLog m(LKLogSplitDuration(motion.get(), time - 30, 30));
        return LKParticleSmoother(context.map(0), s.log, m.log, context.get(), time);
    }
    LKMapParticlePair* pair() {
        LKMapParticlePair* found = nullptr;
        HASH_FIND_INT(context.context.particlePairs, &kMap, found);
        return found;
    }

    lktest::Context context;
    Log signals{LKLogKindSignal, kStart - 30, 60};
    Log motion{LKLogKindMotion, kStart - 30, 60};
};

std::vector<LKLocation> walk(unsigned seed) {
    LKRandomSeed(seed);
    StraightWalk w;
    std::vector<LKLocation> results;
    for (double t = StraightWalk::kStart; t <= StraightWalk::kStart + 25; ++t) results.push_back(w.at(t));
    return results;
}

TEST(ParticleSmoother, FollowsAStraightWalk) {
    std::vector<LKLocation> results = walk(11);
    for (unsigned i = 5; i < results.size(); ++i) {
        double t = StraightWalk::kStart + i;
        ASSERT_EQ(results[i].status, LKLocationStatusFix) << t;
        EXPECT_LT(LKPointDistance(results[i].point, StraightWalk::truth(t)), 2.5) << t;
    }
}

TEST(ParticleSmoother, DeterministicUnderASeed) {
    std::vector<LKLocation> first = walk(21), again = walk(21), other = walk(22);
    ASSERT_EQ(first.size(), again.size());
    bool differs = false;
    for (unsigned i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].point.x, again[i].point.x) << i;
        EXPECT_EQ(first[i].point.y, again[i].point.y) << i;
        EXPECT_EQ(first[i].headingBias, again[i].headingBias) << i;
        differs = differs || first[i].point.x != other[i].point.x;
    }
    EXPECT_TRUE(differs);
}

TEST(ParticleSmoother, SetLifecycle) {
    LKRandomSeed(1);
    StraightWalk w;
    const double t0 = StraightWalk::kStart;
    // The first call replays the last particleMaxDuration of the log.
    const LKLocation first = w.at(t0);
    ASSERT_EQ(first.status, LKLocationStatusFix);
    LKMapParticlePair* pair = w.pair();
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->time, t0);
    EXPECT_EQ(lktest::count(pair->particles), 300u);
    EXPECT_EQ(lktest::count(pair->spare), 300u);
    EXPECT_EQ(pair->location.status, LKLocationStatusFix);
    ASSERT_GT(lktest::count(pair->beacons), 2u);
    for (unsigned i = 1; i < lktest::count(pair->rssi); ++i)
        EXPECT_GE(lktest::item<double>(pair->rssi, i - 1), lktest::item<double>(pair->rssi, i));

    // Less than a slice later (the location services call every 0.95 to
    // 1.05 s): nothing processed, the set answers as it stands.
    const LKLocation again = w.at(t0 + 0.5);
    EXPECT_EQ(again.status, LKLocationStatusFix);
    EXPECT_EQ(again.point.x, first.point.x);
    EXPECT_EQ(again.point.y, first.point.y);
    EXPECT_EQ(pair->time, t0);
    EXPECT_EQ(pair->location.status, LKLocationStatusFix);

    // A set keeps its size; a new count takes effect with the next set.
    w.context.config().particleCount = 50;
    EXPECT_EQ(w.at(t0 + 1).status, LKLocationStatusFix);
    EXPECT_EQ(pair->time, t0 + 1);
    EXPECT_EQ(lktest::count(pair->particles), 300u);

    // A gap longer than particleMaxDuration restarts the set.
    EXPECT_EQ(w.at(t0 + 20).status, LKLocationStatusFix);
    EXPECT_EQ(lktest::count(pair->particles), 50u);

    // A log that reaches back less than the gap: the set carries on from the log's start.
    w.context.config().particleCount = 70;
    HeapLog s(LKLogSplitDuration(w.signals.get(), t0 + 24.5, 5));
    HeapLog m(LKLogSplitDuration(w.motion.get(), t0 + 24.5, 5));
    EXPECT_EQ(LKParticleSmoother(w.context.map(0), s.log, m.log, w.context.get(), t0 + 29).status, LKLocationStatusFix);
    EXPECT_EQ(pair->time, t0 + 28.5);
    EXPECT_EQ(lktest::count(pair->particles), 50u);
}

LKLocation lastSliceFixOfTheParticleSmoother(StraightWalk& w) { return w.pair()->location; }

LKLocation lastRawFixOfTheKalmanSmoother(StraightWalk& w) {
    LKMapKalmanPair* found = nullptr;
    HASH_FIND_INT(w.context.context.kalmanPairs, &kMap, found);
    return found->location;
}

// The location services call at any phase of the slices: the readings after
// the last whole slice wait for the next call, but they are signal. Both
// smoothers answer alike.
TEST(Smoothers, ReadingsAfterAnEmptySliceAreNotLowSignal) {
    const struct {
        const char* name;
        int algorithm;
        LKLocation (*entryFix)(StraightWalk&);
        int entryStatus; // the entry's locator fix after the call
    } smoothers[] = {
        {"particle", 3, lastSliceFixOfTheParticleSmoother, LKLocationStatusLowSignal}, // the empty slice's
        {"Kalman", 2, lastRawFixOfTheKalmanSmoother, LKLocationStatusFix},             // kept from the slice before
    };
    for (const auto& smoother : smoothers) {
        for (double silentUntil : {StraightWalk::kStart + 1.5, StraightWalk::kStart + 2}) {
            SCOPED_TRACE(testing::Message() << smoother.name << ", silent until " << silentUntil);
            LKRandomSeed(3);
            StraightWalk w;
            w.context.config().smoothingAlgorithm = smoother.algorithm;
            const double t0 = StraightWalk::kStart;
            HeapLog before(LKLogSplitDuration(w.signals.get(), t0 - 30, 30));
            HeapLog motionBefore(LKLogSplitDuration(w.motion.get(), t0 - 30, 30));
            ASSERT_EQ(LKSmoother(w.context.map(0), before.log, motionBefore.log, w.context.get(), t0).status,
                      LKLocationStatusFix);
            // Nothing is heard from t0 until silentUntil.
            Log heard{LKLogKindSignal, t0 - 29.5, 31};
            for (unsigned i = 0; i < w.signals.size(); ++i) {
                const LKSignal& s = lktest::item<LKSignal>(w.signals.get()->items, i);
                if (s.timestamp >= t0 - 29.5 && (s.timestamp < t0 || s.timestamp >= silentUntil) &&
                    s.timestamp < t0 + 2)
                    heard.signal(s.timestamp, s.majorMinor, s.rssi);
            }
            ASSERT_EQ(LKLocator(w.context.map(0), heard.get(), w.context.get(), t0, 1).status,
                      LKLocationStatusLowSignal); // the empty slice [t0, t0 + 1)
            HeapLog m(LKLogSplitDuration(w.motion.get(), t0 - 29.5, 31));
            const LKLocation result = LKSmoother(w.context.map(0), heard.get(), m.log, w.context.get(), t0 + 1.9);
            EXPECT_EQ(smoother.entryFix(w).status, smoother.entryStatus);
            if (silentUntil < t0 + 1.9) {
                EXPECT_EQ(result.status, LKLocationStatusFix);
                EXPECT_LT(LKPointDistance(result.point, StraightWalk::truth(t0 + 1)), 3.0);
            } else {
                EXPECT_EQ(result.status, LKLocationStatusLowSignal);
            }
        }
    }
}

TEST(ParticleSmoother, MissingInputs) {
    StraightWalk w;
    EXPECT_EQ(LKParticleSmoother(w.context.map(0), w.signals.get(), nullptr, w.context.get(), 110).status,
              LKLocationStatusNoInput);
    // Slices too short to count (they once made the smoother loop for ever).
    for (double slice : {0.0, 1e-9, 0.0009}) {
        w.context.config().particleSliceDuration = slice;
        EXPECT_EQ(LKParticleSmoother(w.context.map(0), w.signals.get(), w.motion.get(), w.context.get(), 110).status,
                  LKLocationStatusNoInput)
            << slice;
    }
    EXPECT_EQ(w.context.context.particlePairs, nullptr);
}

} // namespace
