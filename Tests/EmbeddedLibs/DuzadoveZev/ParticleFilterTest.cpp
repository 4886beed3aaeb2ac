/*
 * Runs the particle filter's steps one at a time on small hand-built particle sets: creation,
 * weighting by beacon readings, movement, resampling and the final estimate. Expected values come
 * from arithmetic in the test or from a plain reading-by-reading model that runs on a second set
 * beside the engine's. Set and Readings own the arrays that the engine calls take as raw pointers,
 * and the context carries the configuration, which a test changes before the call. The random
 * generator is shared state outside the context, so tests that count on particular draws seed it
 * first.
 */
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using lktest::item;

namespace {

// Owns one particle array and frees it when the test's scope ends. Copying is deleted because two
// owners would free the same array twice.
struct Set {
    Set() { utarray_new(particles, &LKParticleIcd); }
    // Takes over an array that the engine created, such as the result of LKParticleCreate, so the
    // caller must not free it.
    explicit Set(UT_array* created) : particles(created) {}
    ~Set() { utarray_free(particles); }
    Set(const Set&) = delete;
    Set& operator=(const Set&) = delete;

    // Extends the array in place, so that LKParticleIcd sets up the fields not assigned here, the
    // adjustments table among them. Growing may move the array: a reference taken through
    // operator[] before an add must not be used after it.
    Set& add(double x, double y, double weight = 1, double headingBias = 0, double variance = 0.5) {
        utarray_extend_back(particles);
        LKParticle* p = static_cast<LKParticle*>(utarray_back(particles));
        p->x = x;
        p->y = y;
        p->weight = weight;
        p->headingBias = headingBias;
        p->headingBiasVariance = variance;
        return *this;
    }
    LKParticle& operator[](unsigned i) { return item<LKParticle>(particles, i); }
    unsigned size() const { return lktest::count(particles); }
    UT_array* particles;
};

// Two parallel arrays: entry i of rssi is the strength heard from entry i of beacons. Filling them
// through add keeps them the same length and in the same order.
struct Readings {
    Readings() {
        utarray_new(beacons, &LKBeaconIcd);
        utarray_new(rssi, &LKDoubleIcd);
    }
    ~Readings() {
        utarray_free(beacons);
        utarray_free(rssi);
    }
    Readings& add(uint32_t majorMinor, LKPoint at, double strength) {
        LKBeacon beacon{majorMinor, at, 1};
        utarray_push_back(beacons, &beacon);
        utarray_push_back(rssi, &strength);
        return *this;
    }
    UT_array *beacons, *rssi;
};

TEST(ParticleFilter, CreateSpreadsEqualWeights) {
    lktest::Context context;
    context.config().particleCount = 400;
    // The seed fixes the draws, so the tolerances on the means below give the same verdict on
    // every run.
    LKRandomSeed(3);
    Set set(LKParticleCreate(context.get(), 10, 20));
    ASSERT_EQ(set.size(), 400u);
    double sx = 0, sy = 0;
    for (unsigned i = 0; i < set.size(); ++i) {
        EXPECT_EQ(set[i].weight, 1.0 / 400);
        EXPECT_EQ(set[i].headingBiasVariance, M_PI / 4);
        EXPECT_EQ(lktest::count(set[i].adjustments), 0u);
        sx += set[i].x;
        sy += set[i].y;
    }
    EXPECT_NEAR(sx / 400, 10, 2.5); // 15 m spread: the mean of 400 lies within 3.3 deviations
    EXPECT_NEAR(sy / 400, 20, 2.5);
}

// One particle at the origin hears a beacon at (3, 4), 5 m away, and the learned table and the
// weight are compared with the formula worked by hand.
TEST(ParticleFilter, UpdateLearnsACorrectionForANewBeacon) {
    lktest::Context context;
    Set set;
    set.add(0, 0, 0.5);
    Readings readings;
    const double r = -70, d = 5;
    readings.add(7, {3, 4}, r); // toward +y by 4/7, toward +x by 3/7
    LKParticleUpdate(set.particles, readings.beacons, readings.rssi, context.get());

    ASSERT_EQ(lktest::count(set[0].adjustments), 1u);
    const LKBeaconAdjustment& a = item<LKBeaconAdjustment>(set[0].adjustments, 0);
    EXPECT_EQ(a.majorMinor, 7u);
    // z is how far the model's strength at 5 m lies above the reading; q is the information in the
    // reading, the inverse of its variance.
    double z = LKRSSIForDistance(d) - r, q = 1 / LKVarianceForRSSI(r);
    double shares[4] = {4.0 / 7, 3.0 / 7, 0, 0}, corrected = r;
    for (int k = 0; k < 4; ++k) {
        // A new entry starts with sum 0 and weight 0.1, so one reading leaves z * q * share over
        // 0.1 + q * share. The formula leaves out the limit of 10 on a correction, so r and d must
        // be chosen to stay within it.
        double expected = z * q * shares[k] / (0.1 + q * shares[k]);
        EXPECT_NEAR(a.offsetSum[k] / a.offsetWeight[k], expected, 1e-12) << k;
        corrected += expected * shares[k];
    }
    // The density multiplies the weight the particle already had, here 0.5, and is taken at the
    // corrected strength, not at the one heard.
    EXPECT_NEAR(set[0].weight, 0.5 * LKProbabilityDensityForRSSI(corrected, d), 1e-15);

    // The next reading of the beacon refines the same entry.
    LKParticleUpdate(set.particles, readings.beacons, readings.rssi, context.get());
    EXPECT_EQ(lktest::count(set[0].adjustments), 1u);
}

TEST(ParticleFilter, WhichBeaconsWeighIn) {
    // Particle at the origin; beacons 1, 2, 3 and 4 m away.
    struct Case {
        // Readings count by position: the first beaconsToUse weigh in whatever their strength,
        // later ones only above -75. With 3 to use, the fourth at exactly -75 leaves three factors
        // in the product, and at -74.9 there are four.
        int beaconsToUse;
        double fourth;
        bool slam;
        int weighing;
        const char* what;
    } cases[] = {
        {3, -75, false, 3, "a fourth beacon at -75 dBm does not weigh in"},
        {3, -74.9, false, 4, "at -74.9 dBm it does"},
        {4, -90, false, 4, "four beacons to use"},
        {3, -75, true, 3, "learned but not weighing"},
    };
    for (const Case& c : cases) {
        lktest::Context context;
        context.config().particleBeaconsToUse = c.beaconsToUse;
        context.config().particleSlamEnabled = c.slam;
        Set set;
        set.add(0, 0, 1);
        Readings readings;
        double strengths[4] = {-60, -65, -70, c.fourth};
        for (int i = 0; i < 4; ++i) readings.add(static_cast<uint32_t>(i + 1), {i + 1.0, 0}, strengths[i]);
        LKParticleUpdate(set.particles, readings.beacons, readings.rssi, context.get());
        // Learning does not depend on weighing in: with it switched on, the fourth beacon gets its
        // table entry although its density is left out.
        EXPECT_EQ(lktest::count(set[0].adjustments), c.slam ? 4u : 0u) << c.what;
        // Learned corrections shift the strengths, so the product of uncorrected densities below
        // holds only without learning.
        if (c.slam) continue;
        double expected = 1;
        for (int i = 0; i < c.weighing; ++i) expected *= LKProbabilityDensityForRSSI(strengths[i], i + 1.0);
        EXPECT_DOUBLE_EQ(set[0].weight, expected) << c.what;
    }
}

// The update as the model states it, reading by reading, in the model's
// public functions: the engine's loop must give the same numbers to the bit.
void slamAsStated(double& sum, double& weight, double difference, double information) {
    sum += difference * information;
    weight += information;
    // Sum and weight are scaled together, so the correction, their quotient, does not change: sum
    // 3 with weight 1.5 becomes 2 with weight 1. The cap keeps later readings able to move a
    // correction that has seen many.
    if (weight > 1) {
        sum /= weight;
        weight = 1;
    }
    // The quotient is limited through the sum and the weight is kept: sum 6 with weight 0.5 stands
    // for 12, and the sum becomes 5.
    if (sum / weight > 10) sum = 10 * weight;
    if (sum / weight < -10) sum = -10 * weight;
}

// Takes the readings strictly in the order given, and for each one learns first and weighs
// afterwards. A beacon that occurs twice therefore meets the entry its first reading has already
// changed.
void updateAsStated(LKParticle& particle, const Readings& readings, const LKConfig& config) {
    LKPoint at{particle.x, particle.y};
    for (unsigned i = 0; i < lktest::count(readings.rssi); ++i) {
        const LKBeacon& beacon = item<LKBeacon>(readings.beacons, i);
        double r = item<double>(readings.rssi, i), d = LKPointDistance(at, beacon.point), corrected = r;
        if (config.particleSlamEnabled) {
            LKBeaconAdjustment* a = nullptr;
            for (unsigned k = 0; k < lktest::count(particle.adjustments); ++k)
                if (item<LKBeaconAdjustment>(particle.adjustments, k).majorMinor == beacon.majorMinor)
                    a = &item<LKBeaconAdjustment>(particle.adjustments, k);
            if (!a) {
                LKBeaconAdjustment fresh{beacon.majorMinor, {0, 0, 0, 0}, {0.1, 0.1, 0.1, 0.1}};
                utarray_push_back(particle.adjustments, &fresh);
                // The push stores a copy of fresh and may move the array, so the pointer is taken
                // from the array afterwards.
                a = static_cast<LKBeaconAdjustment*>(utarray_back(particle.adjustments));
            }
            // The difference is taken against the raw reading, not the corrected one; otherwise a
            // correction would feed on itself.
            double z = LKRSSIForDistance(d) - r, q = 1 / LKVarianceForRSSI(r), share[4];
            LKPointDecompose(&share[0], &share[1], &share[2], &share[3], beacon.point, at);
            for (int k = 0; k < 4; ++k)
                if (share[k] != 0) slamAsStated(a->offsetSum[k], a->offsetWeight[k], z, q * share[k]);
            // The corrections used here already include this reading, so even the first reading of
            // a beacon is shifted before it weighs in.
            for (int k = 0; k < 4; ++k) corrected += a->offsetSum[k] / a->offsetWeight[k] * share[k];
        }
        if (static_cast<int>(i) < config.particleBeaconsToUse || r > -75)
            particle.weight *= LKProbabilityDensityForRSSI(corrected, d);
    }
}

TEST(ParticleFilter, UpdateIsTheModelToTheBit) {
    // Particles around five beacons, one of them on a beacon and one straight
    // below another; strengths from -40 dBm (clamped corrections) to -105 dBm,
    // long enough for every learning weight to reach 1.
    const LKPoint beacons[] = {{10, 0}, {0, 10}, {-8, -3}, {25, 25}, {3, 4}};
    const LKPoint particles[] = {{0, 0}, {3, 4}, {-2.5, 7}, {10, -6}, {40, 40}, {12.25, 1.5}, {-20, 3}};
    for (bool slam : {false, true}) {
        lktest::Context context;
        // Both settings run, because without learning the weights rest on the raw strengths and
        // the tables must stay empty.
        context.config().particleSlamEnabled = slam;
        Set engine, stated;
        for (LKPoint p : particles) {
            engine.add(p.x, p.y);
            stated.add(p.x, p.y);
        }
        for (int step = 0; step < 200; ++step) {
            Readings readings;
            for (int i = 0; i < 5; ++i) {
                // The identifier stays with i while the position moves on with step, so one table
                // entry learns from several directions. In step 1, i = 2 gives k = 13 and so -40,
                // the strong reading that drives corrections to their limit.
                int k = (step * 7 + i * 3) % 14;
                readings.add(static_cast<uint32_t>(i + 1), beacons[(i + step) % 5], k == 13 ? -40 : -53 - 4 * k);
            }
            // Weights start again at 1 in each step, since a product of densities over 200 steps
            // could sink to 0, where a wrong result would still compare equal. The tables carry on
            // from step to step.
            for (unsigned p = 0; p < engine.size(); ++p) engine[p].weight = stated[p].weight = 1;
            LKParticleUpdate(engine.particles, readings.beacons, readings.rssi, context.get());
            for (unsigned p = 0; p < stated.size(); ++p) updateAsStated(stated[p], readings, context.config());
            for (unsigned p = 0; p < engine.size(); ++p) {
                ASSERT_EQ(engine[p].weight, stated[p].weight)
                    << "slam " << slam << " step " << step << " particle " << p;
                // Checked before the loop below, which indexes both tables by the engine's count.
                ASSERT_EQ(lktest::count(engine[p].adjustments), lktest::count(stated[p].adjustments));
                for (unsigned a = 0; a < lktest::count(engine[p].adjustments); ++a)
                    for (int k = 0; k < 4; ++k) {
                        const auto &e = item<LKBeaconAdjustment>(engine[p].adjustments, a),
                                   &s = item<LKBeaconAdjustment>(stated[p].adjustments, a);
                        ASSERT_EQ(e.offsetSum[k], s.offsetSum[k]) << "step " << step << " particle " << p;
                        ASSERT_EQ(e.offsetWeight[k], s.offsetWeight[k]) << "step " << step << " particle " << p;
                    }
            }
        }
        if (!slam) continue;
        // The walk reached both limits of the learning step.
        int capped = 0, clamped = 0;
        for (unsigned p = 0; p < stated.size(); ++p)
            for (unsigned a = 0; a < lktest::count(stated[p].adjustments); ++a)
                for (int k = 0; k < 4; ++k) {
                    const LKBeaconAdjustment& s = item<LKBeaconAdjustment>(stated[p].adjustments, a);
                    capped += s.offsetWeight[k] == 1;
                    // Compared with 9.999 because 10 * weight divided by weight may round to just
                    // under 10.
                    clamped += std::fabs(s.offsetSum[k] / s.offsetWeight[k]) > 9.999;
                }
        // If either limit were never reached, the equality above would say nothing about the
        // branches that apply it.
        EXPECT_GT(capped, 0);
        EXPECT_GT(clamped, 0);
    }
}

// The engine learns a slice's readings in the order of the tables' entries,
// with the numbers of reading order: also for a beacon heard twice, a beacon
// new to the set, and particles whose tables lack an entry that the first
// particle has.
TEST(ParticleFilter, UpdateInTableOrderIsTheModelToTheBit) {
    lktest::Context context;
    context.config().particleSlamEnabled = true;
    const LKPoint particles[] = {{0, 0}, {3, 4}, {-2.5, 7}, {10, -6}, {12.25, 1.5}};
    Set engine, stated;
    for (LKPoint p : particles) {
        engine.add(p.x, p.y);
        stated.add(p.x, p.y);
    }
    // Every particle knows beacons 1 and 2; particles 0, 1 and 4 know 3 after them.
    Readings known, third;
    known.add(1, {10, 0}, -60).add(2, {0, 10}, -70);
    third.add(3, {-8, -3}, -65);
    for (unsigned p = 0; p < engine.size(); ++p) {
        // The model fills the engine's tables too, so both sets start from identical entries and a
        // later difference comes from LKParticleUpdate.
        updateAsStated(engine[p], known, context.config());
        updateAsStated(stated[p], known, context.config());
        // Particles 2 and 3 enter the first step with tables 1, 2 while the others hold 1, 2, 3.
        // After that step each table reads 1, 2, 3, 100.
        if (p == 2 || p == 3) continue;
        updateAsStated(engine[p], third, context.config());
        updateAsStated(stated[p], third, context.config());
    }
    for (int step = 0; step < 20; ++step) {
        // Out of table order: 3, a new beacon, 2, 1 and 2 again.
        Readings readings;
        readings.add(3, {-8, -3}, -55 - step)
            .add(static_cast<uint32_t>(100 + step), {25, 25}, -62 - step % 5)
            .add(2, {0, 10}, -80 + step)
            .add(1, {10, 0}, -72 - step % 3)
            .add(2, {0, 10}, -66);
        for (unsigned p = 0; p < engine.size(); ++p) engine[p].weight = stated[p].weight = 1;
        LKParticleUpdate(engine.particles, readings.beacons, readings.rssi, context.get());
        for (unsigned p = 0; p < stated.size(); ++p) updateAsStated(stated[p], readings, context.config());
        for (unsigned p = 0; p < engine.size(); ++p) {
            ASSERT_EQ(engine[p].weight, stated[p].weight) << "step " << step << " particle " << p;
            ASSERT_EQ(lktest::count(engine[p].adjustments), lktest::count(stated[p].adjustments));
            for (unsigned a = 0; a < lktest::count(engine[p].adjustments); ++a) {
                const auto &e = item<LKBeaconAdjustment>(engine[p].adjustments, a),
                           &s = item<LKBeaconAdjustment>(stated[p].adjustments, a);
                // New beacons must also be appended in the order of the readings, whatever order
                // the engine learns in.
                ASSERT_EQ(e.majorMinor, s.majorMinor) << "step " << step << " particle " << p;
                for (int k = 0; k < 4; ++k) {
                    ASSERT_EQ(e.offsetSum[k], s.offsetSum[k]) << "step " << step << " particle " << p;
                    ASSERT_EQ(e.offsetWeight[k], s.offsetWeight[k]) << "step " << step << " particle " << p;
                }
            }
        }
    }
}

TEST(ParticleFilter, ReadingsThatAreNotNumbersArePassedOver) {
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        for (bool slam : {false, true}) {
            lktest::Context context;
            context.config().particleSlamEnabled = slam;
            Set withBad, without;
            withBad.add(1, 2);
            without.add(1, 2);
            Readings a, b;
            // The bad reading sits in the middle, so the one after it must still be processed.
            // Beacon 3 moves from third place to second in b, but at -65 it weighs in from either
            // place.
            a.add(1, {4, 6}, -60).add(2, {0, 9}, bad).add(3, {-3, 0}, -65);
            b.add(1, {4, 6}, -60).add(3, {-3, 0}, -65);
            LKParticleUpdate(withBad.particles, a.beacons, a.rssi, context.get());
            LKParticleUpdate(without.particles, b.beacons, b.rssi, context.get());
            EXPECT_EQ(withBad[0].weight, without[0].weight) << bad << " slam " << slam;
            EXPECT_EQ(lktest::count(withBad[0].adjustments), lktest::count(without[0].adjustments)) << bad;
        }
    }
}

// Resampling hands the copies of a particle one table; each copy then learns
// from its own place as a particle of its own would.
TEST(ParticleFilter, ResampledCopiesLearnApart) {
    lktest::Context context;
    Set set, spare;
    // Three weights of 0 leave the particle at x = 3 as the one that can be drawn, so the four
    // copies are known in advance.
    set.add(0, 0, 0).add(1, 0, 0).add(2, 0, 0).add(3, 0, 5);
    Readings readings;
    readings.add(7, {3, 4}, -70).add(8, {-5, 2}, -80);
    // Updating before the resampling gives the survivor a table with two entries for its copies to
    // share. The zero weights stay 0, as the update multiplies.
    LKParticleUpdate(set.particles, readings.beacons, readings.rssi, context.get());
    LKRandomSeed(1);
    ASSERT_TRUE(LKParticleResample(set.particles, spare.particles, context.get()));
    ASSERT_EQ(spare.size(), 4u);
    Set alone;
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(spare[i].x, 3);
        // Compares the pointers: the copies hold the very same table until one of them learns.
        EXPECT_EQ(spare[i].adjustments, spare[0].adjustments);
        spare[i].x = 2.0 * i;
        spare[i].y = -1.0 * i;
        alone.add(0, 0);
        // Copied after the move and before the next update, so that alone[i] starts from the same
        // place and the same learned numbers as spare[i].
        LKParticleCopy2(&alone[i], &spare[i]);
    }
    LKParticleUpdate(spare.particles, readings.beacons, readings.rssi, context.get());
    LKParticleUpdate(alone.particles, readings.beacons, readings.rssi, context.get());
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(spare[i].weight, alone[i].weight) << i;
        ASSERT_EQ(lktest::count(spare[i].adjustments), 2u);
        for (unsigned a = 0; a < 2; ++a)
            for (int k = 0; k < 4; ++k) {
                // Had the copies written into the shared table, each would show the learning of
                // four places mixed together.
                EXPECT_EQ(item<LKBeaconAdjustment>(spare[i].adjustments, a).offsetSum[k],
                          item<LKBeaconAdjustment>(alone[i].adjustments, a).offsetSum[k])
                    << i;
                EXPECT_EQ(item<LKBeaconAdjustment>(spare[i].adjustments, a).offsetWeight[k],
                          item<LKBeaconAdjustment>(alone[i].adjustments, a).offsetWeight[k])
                    << i;
            }
    }
}

// Without noise and with a fixed step length a particle's move is exact.
struct PredictFixture : testing::Test {
    PredictFixture() {
        LKConfig& config = context.config();
        config.particleMovingNoiseNoCompass = config.particleMovingNoiseCompass = config.particleStationaryNoise = 0;
        context.addMap(1, {});
    }
    lktest::Context context;
};

TEST_F(PredictFixture, MovesByPedometerAndCompass) {
    const double none = NAN;
    const double p = 0.5, q = M_PI / 100, r = M_PI / 2;
    // The variance first grows by q and is then combined with an observation of variance r, as in
    // a Kalman update: 0.5 becomes about 0.531 and then about 0.397.
    const double refinedVariance = (p + q) * r / (p + q + r);
    struct Case {
        // Heading 0 points toward -y and a quarter turn toward +x, and the bias is added to the
        // heading. A bias of 0.5 with a step of 2 thus leads from (10, 10) to about (10.96, 8.24).
        // The variance is refined in the cases that move more than 1 m.
        double heading, distance, step, bias;
        LKPoint to;
        double newBias, newVariance;
        const char* what;
    } cases[] = {
        {0, none, 1, 0, {10, 10}, 0, p, "no pedometer: moving noise only"},
        {none, 1, 1, 0, {10, 10}, 0, p, "no compass: moving noise only"},
        {0, 0, 1, 0.2, {10, 10}, 0.2, p, "standing still"},
        {0, 1, 1, 0, {10, 9}, 0, p, "a step of exactly 1 m keeps the bias"},
        {M_PI / 2, 1, 2, 0, {12, 10}, 0, refinedVariance, "2 m toward +x"},
        {0, 1, 2, 0.5, {10 + 2 * std::sin(0.5), 10 - 2 * std::cos(0.5)}, 0.5, refinedVariance, "bias turns the step"},
    };
    for (const Case& c : cases) {
        // Equal limits leave the random velocity a single value, which makes the length of the
        // step known.
        context.config().particleMinVelocity = context.config().particleMaxVelocity = c.step;
        Set set;
        set.add(10, 10, 1, c.bias, p);
        // The engine takes a missing sensor as a null pointer; the table writes it as NAN.
        LKParticlePredict(set.particles, std::isnan(c.heading) ? nullptr : &c.heading,
                          std::isnan(c.distance) ? nullptr : &c.distance, context.map(0), context.get());
        EXPECT_NEAR(set[0].x, c.to.x, 1e-6) << c.what;
        EXPECT_NEAR(set[0].y, c.to.y, 1e-6) << c.what;
        EXPECT_NEAR(set[0].headingBias, c.newBias, 1e-6) << c.what;
        EXPECT_NEAR(set[0].headingBiasVariance, c.newVariance, 1e-12) << c.what;
        EXPECT_EQ(set[0].weight, 1) << c.what;
    }
}

TEST_F(PredictFixture, MovesAlongTheRouteGraphWeighMore) {
    lktest::Graph corridor; // along y = 10
    // The particle starts on this corridor at (10, 10). Heading a quarter turn for 2 m it stays on
    // it at (12, 10) and weighs ten times as much; heading 0 for 3 m ends at (10, 7), and the
    // weight stays 1.
    corridor.node(0, 10).node(20, 10).segment(0, 1);
    corridor.attachTo(context.map(0));
    struct Case {
        bool enabled;
        double heading, step, weight;
        const char* what;
    } cases[] = {
        {true, M_PI / 2, 2, 10, "along the corridor"},
        {true, 0, 3, 1, "out of the corridor"},
        {false, M_PI / 2, 2, 1, "graph weighting off"},
    };
    for (const Case& c : cases) {
        context.config().particleGraphEnabled = c.enabled;
        context.config().particleMinVelocity = context.config().particleMaxVelocity = c.step;
        Set set;
        set.add(10, 10, 1);
        const double distance = 1;
        LKParticlePredict(set.particles, &c.heading, &distance, context.map(0), context.get());
        EXPECT_EQ(set[0].weight, c.weight) << c.what;
    }
}

TEST(ParticleFilter, Resample) {
    lktest::Context context;
    LKRandomSeed(5);
    struct Case {
        // The effective count is the squared sum of the weights over the sum of their squares, and
        // resampling needs it below half the particles. For 1, 1, 0, 0 it is 4 / 2 = 2, exactly
        // half of four; for 3, 1, 0, 0 it is 16 / 10 = 1.6.
        std::vector<double> weights;
        bool resampled;
        // One draw falls in each quarter of the total weight. With shares of 0.75 and 0.25 the
        // border lies between two quarters, so the outcome does not depend on the seed.
        std::vector<double> xs;
        const char* what;
    } cases[] = {
        {{2, 2, 2, 2}, false, {0, 1, 2, 3}, "equal weights are never resampled"},
        {{1, 1, 0, 0}, false, {0, 1, 2, 3}, "effective count exactly half"},
        {{3, 1, 0, 0}, true, {0, 0, 0, 1}, "stratified: three of the first, one of the second"},
        {{0, 0, 0, 5}, true, {3, 3, 3, 3}, "one particle carries all"},
    };
    for (const Case& c : cases) {
        Set set, spare;
        for (unsigned i = 0; i < c.weights.size(); ++i) set.add(i, 0, c.weights[i]);
        ASSERT_EQ(LKParticleResample(set.particles, spare.particles, context.get()), c.resampled) << c.what;
        // After true the new particles are in spare; after false the set itself stays in use.
        Set& result = c.resampled ? spare : set;
        ASSERT_EQ(result.size(), c.xs.size()) << c.what;
        double total = 0;
        for (unsigned i = 0; i < result.size(); ++i) {
            EXPECT_EQ(result[i].x, c.xs[i]) << c.what;
            total += result[i].weight;
        }
        // Holds without resampling too: weights of 2 each come back normalised to a sum of 1.
        EXPECT_DOUBLE_EQ(total, 1) << c.what;
        for (unsigned i = 0; c.resampled && i < result.size(); ++i) EXPECT_EQ(result[i].weight, 0.25) << c.what;
    }
}

TEST(ParticleFilter, StateIsTheWeightedMean) {
    lktest::Context context;
    Set set;
    // x is 0.75 * 4 = 3, y is 0.25 * 8 = 2, and the bias is 0.1 - 0.3 = -0.2. The weights already
    // sum to 1, as they do after LKParticleResample.
    set.add(0, 8, 0.25, 0.4).add(4, 0, 0.75, -0.4);
    LKLocation state = LKParticleState(set.particles, context.get());
    EXPECT_EQ(state.status, LKLocationStatusFix);
    EXPECT_EQ(state.point.x, 3);
    EXPECT_EQ(state.point.y, 2);
    EXPECT_DOUBLE_EQ(state.headingBias, -0.2);
    EXPECT_EQ(state.map, 0);
    Set empty;
    // Without particles there is no mean to take, and the status reports that instead of a fix.
    EXPECT_EQ(LKParticleState(empty.particles, context.get()).status, LKLocationStatusLowSignal);
}

} // namespace
