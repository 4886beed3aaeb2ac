#include "EmbeddedLibs/DuzadoveZev/LKParticleFilter.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"
#include "EmbeddedLibs/DuzadoveZev/LKKalmanFilter.h"
#include "EmbeddedLibs/DuzadoveZev/LKParticleLearning.h"
#include "EmbeddedLibs/DuzadoveZev/LKParticleMath.h"
#include "EmbeddedLibs/DuzadoveZev/LKRSSIModel.h"
#include "EmbeddedLibs/DuzadoveZev/LKRandom.h"

#include <algorithm>
#include <cmath>

namespace {

// A beacon below this strength weighs in only when it is among the strongest.
constexpr double kWeakBeaconRSSI = -75;
// A move longer than this tells the direction the particle walked in.
constexpr double kHeadingEvidenceDistance = 1.0;

// Uniform in [0, 1].
double uniform() { return LKRandom() / static_cast<double>(LKRandomMax); }

// The sampler works in single precision, so a coordinate that gets noise is
// rounded to it.
double gaussian(double mean, double deviation) {
    return box_muller(static_cast<float>(mean), static_cast<float>(deviation));
}

LKPoint around(LKPoint p, double deviation) {
    double x = gaussian(p.x, deviation);
    double y = gaussian(p.y, deviation);
    return LKPoint{x, y};
}

LKParticle* particleAt(const UT_array* particles, unsigned i) { return lk::at<LKParticle>(particles, i); }

// Where the first particle keeps the beacon's adjustment (the last entry
// with its identifier), or -1. Every particle of a set keeps its entries in
// the same order.
int adjustmentSlot(const LKParticle* first, uint32_t majorMinor) {
    int slot = -1;
    unsigned n = lk::length(first->adjustments);
    for (unsigned k = 0; k < n; ++k)
        if (lk::at<LKBeaconAdjustment>(first->adjustments, k)->majorMinor == majorMinor) slot = static_cast<int>(k);
    return slot;
}

// The readings that count, in order. A strength that is not a number, or is
// infinite, tells nothing and would spoil every weight: it is passed over.
unsigned readingsOf(lk::ScratchArray<lk::ParticleReading>& out, const UT_array* beacons, const UT_array* rssi,
                    unsigned count, const LKParticle* first, const LKConfig* config) {
    unsigned n = 0;
    for (unsigned i = 0; i < count; ++i) {
        double r = *lk::at<double>(rssi, i);
        if (!std::isfinite(r)) continue;
        const LKBeacon* beacon = lk::at<LKBeacon>(beacons, i);
        lk::ParticleReading& reading = out[n++];
        reading.beacon = beacon->point;
        reading.majorMinor = beacon->majorMinor;
        reading.rssi = r;
        reading.information = 1 / LKVarianceForRSSI(r);
        reading.deviation = lk::densityDeviation(r);
        reading.scale = lk::densityScale(reading.deviation);
        reading.slot = config->particleSlamEnabled ? adjustmentSlot(first, beacon->majorMinor) : -1;
        reading.weighs = static_cast<int>(i) < config->particleBeaconsToUse || r > kWeakBeaconRSSI;
    }
    return n;
}

// Every particle learns the readings (in reading order) and is weighed.
void learnAndWeighAll(UT_array* particles, lk::ScratchArray<lk::ParticleReading>& readings, unsigned count) {
    unsigned weighing = 0;
    for (unsigned i = 0; i < count; ++i) readings[i].density = readings[i].weighs ? static_cast<int>(weighing++) : -1;
    lk::ScratchArray<lk::ParticleReading> inTableOrder(count);
    std::copy(&readings[0], &readings[0] + count, &inTableOrder[0]);
    std::stable_sort(&inTableOrder[0], &inTableOrder[0] + count,
                     [](const lk::ParticleReading& a, const lk::ParticleReading& b) { return a.slot < b.slot; });
    const lk::LearningPlan plan{&inTableOrder[0], &readings[0], count, inTableOrder[count - 1].slot, weighing};
    // Room for the densities of two particles.
    lk::ScratchArray<double> room(4 * static_cast<std::size_t>(weighing));
    unsigned n = lk::length(particles), p = 0;
    for (; p + 1 < n; p += 2)
        lk::learnAndWeighTwo(particleAt(particles, p), particleAt(particles, p + 1), plan, &room[0],
                             p + 2 < n ? particleAt(particles, p + 2) : nullptr,
                             p + 3 < n ? particleAt(particles, p + 3) : nullptr);
    if (p < n) lk::learnAndWeigh(particleAt(particles, p), plan, &room[0]);
}

// readings are those that weigh in.
void weigh(LKParticle* particle, const lk::ParticleReading* readings, unsigned count) {
    double w = particle->weight;
    for (unsigned i = 0; i < count; ++i) {
        const lk::ParticleReading& reading = readings[i];
        double dx = particle->x - reading.beacon.x, dy = particle->y - reading.beacon.y;
        w *= lk::density(reading.scale, reading.deviation, std::sqrt(dx * dx + dy * dy));
    }
    particle->weight = w;
}

} // namespace

extern "C" {

UT_array* LKParticleCreate(const LKContext* context, double x, double y) {
    UT_array* particles = lk::newArray(&LKParticleIcd);
    if (!context || !context->config || context->config->particleCount <= 0) return particles;
    const LKConfig* config = context->config;
    unsigned n = static_cast<unsigned>(config->particleCount);
    utarray_resize(particles, n);
    for (unsigned i = 0; i < n; ++i) {
        LKParticle* particle = particleAt(particles, i);
        LKPoint p = around(LKPoint{x, y}, config->particleInitialPositionNoise);
        particle->x = p.x;
        particle->y = p.y;
        particle->weight = 1.0 / n;
        particle->headingBias = 0;
        particle->headingBiasVariance = config->particleInitialHeadingNoise;
    }
    return particles;
}

void LKParticleUpdate(UT_array* particles, const UT_array* beacons, const UT_array* rssi, const LKContext* context) {
    unsigned n = lk::length(particles);
    if (n == 0 || !context || !context->config) return;
    const LKConfig* config = context->config;
    unsigned count = lk::length(rssi);
    if (count > lk::length(beacons)) count = lk::length(beacons); // a strength without its beacon is passed over

    lk::ScratchArray<lk::ParticleReading> readings(count);
    count = readingsOf(readings, beacons, rssi, count, particleAt(particles, 0), config);
    if (count == 0) return;
    if (config->particleSlamEnabled) return learnAndWeighAll(particles, readings, count);
    // Without learning a reading's density is the same for every particle,
    // and only the readings that weigh in are looked at.
    unsigned weighing = 0;
    for (unsigned i = 0; i < count; ++i)
        if (readings[i].weighs) readings[weighing++] = readings[i];
    for (unsigned p = 0; p < n; ++p) weigh(particleAt(particles, p), &readings[0], weighing);
}

void LKParticlePredict(UT_array* particles, const double* heading, const double* distance, const LKMap* map,
                       const LKContext* context) {
    unsigned n = lk::length(particles);
    if (n == 0 || !context || !context->config) return;
    const LKConfig* config = context->config;
    const LKGraph* graph = config->particleGraphEnabled && map ? map->routeGraph : nullptr;
    // Particles that share a one-metre cell share one full nearest-segment search.
    LKSegmentCacheEntry* cache = nullptr;
    for (unsigned i = 0; i < n; ++i) {
        LKParticle* particle = particleAt(particles, i);
        LKPoint from{particle->x, particle->y}, to;
        if (!distance) {
            to = around(from, config->particleMovingNoiseNoCompass);
        } else if (!heading) {
            to = around(from, *distance == 0 ? config->particleStationaryNoise : config->particleMovingNoiseNoCompass);
        } else {
            if (*distance == 0) {
                to = around(from, config->particleStationaryNoise);
            } else {
                // The pedometer only tells that the user walks; the step length is drawn.
                double step = config->particleMinVelocity +
                              uniform() * (config->particleMaxVelocity - config->particleMinVelocity);
                double direction = *heading + particle->headingBias;
                to = around(LKPoint{from.x + std::sin(direction) * step, from.y - std::cos(direction) * step},
                            config->particleMovingNoiseCompass);
            }
            if (LKPointDistance(from, to) > kHeadingEvidenceDistance) {
                double measured = LKAngleNormalize(LKPointAngleFromYAxis(from, to) - *heading);
                LKKalmanHeadingBias(&particle->headingBias, &particle->headingBiasVariance, particle->headingBias,
                                    particle->headingBiasVariance, measured, config->particleHeadingNoise,
                                    config->particleSystemHeadingNoise);
            }
        }
        if (graph && LKGraphContainsLine(graph, &cache, context, LKLine{from, to}))
            particle->weight *= config->particleGraphWeight;
        particle->x = to.x;
        particle->y = to.y;
    }
    LKSegmentCacheClear(&cache);
}

bool LKParticleResample(UT_array* particles, UT_array* spare, const LKContext*) {
    unsigned n = lk::length(particles);
    if (n == 0 || !spare) return false;
    double total = 0;
    for (unsigned i = 0; i < n; ++i) total += particleAt(particles, i)->weight;
    double squares = 0;
    for (unsigned i = 0; i < n; ++i) {
        LKParticle* particle = particleAt(particles, i);
        particle->weight /= total;
        squares += particle->weight * particle->weight;
    }
    // Resample only when the effective count 1 / squares is below half the set.
    if (!(n * 0.5 > 1 / squares)) return false;

    if (lk::length(spare) != n) utarray_resize(spare, n);
    // Stratified: pointer j is drawn uniformly in [j / n, (j + 1) / n].
    unsigned i = 0;
    double cumulative = particleAt(particles, 0)->weight;
    for (unsigned j = 0; j < n; ++j) {
        double pointer = static_cast<double>(j) / n + uniform() / n;
        // Rounding may leave the last running sum below a pointer: the last particle is taken.
        while (!(cumulative > pointer) && i + 1 < n) cumulative += particleAt(particles, ++i)->weight;
        LKParticle* chosen = particleAt(particles, i);
        chosen->weight = 1.0 / n;
        LKParticleShare(particleAt(spare, j), chosen);
    }
    // The drawn particles alone keep the tables, so the last of them to
    // learn need not copy a table that no other particle will use.
    LKParticleRecycleAdjustments(particles, spare);
    return true;
}

LKLocation LKParticleState(const UT_array* particles, const LKContext*) {
    LKLocation state{};
    unsigned n = lk::length(particles);
    if (n == 0) {
        state.status = LKLocationStatusLowSignal;
        return state;
    }
    state.status = LKLocationStatusFix;
    for (unsigned i = 0; i < n; ++i) {
        const LKParticle* particle = particleAt(particles, i);
        state.point.x += particle->weight * particle->x;
        state.point.y += particle->weight * particle->y;
        state.headingBias += particle->weight * particle->headingBias;
    }
    return state;
}

} // extern "C"
