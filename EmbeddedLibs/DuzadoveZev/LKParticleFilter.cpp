#include "EmbeddedLibs/DuzadoveZev/LKParticleFilter.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"
#include "EmbeddedLibs/DuzadoveZev/LKKalmanFilter.h"
#include "EmbeddedLibs/DuzadoveZev/LKRSSIModel.h"
#include "EmbeddedLibs/DuzadoveZev/LKRandom.h"

#include <cmath>

namespace {

// A beacon below this strength weighs in only when it is among the strongest.
constexpr double kWeakBeaconRSSI = -75;
// A move longer than this tells the direction the particle walked in.
constexpr double kHeadingEvidenceDistance = 1.0;
constexpr double kNewAdjustmentWeight = 0.1;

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

LKBeaconAdjustment* adjustmentFor(LKParticle* particle, int slot, uint32_t majorMinor) {
    if (slot >= 0 && static_cast<unsigned>(slot) < lk::length(particle->adjustments))
        return lk::at<LKBeaconAdjustment>(particle->adjustments, static_cast<unsigned>(slot));
    LKBeaconAdjustment fresh{};
    fresh.majorMinor = majorMinor;
    for (double& weight : fresh.offsetWeight) weight = kNewAdjustmentWeight;
    utarray_push_back(particle->adjustments, &fresh);
    return static_cast<LKBeaconAdjustment*>(utarray_back(particle->adjustments));
}

// Learns the beacon's correction from one reading of strength rssi at
// distance d and returns the corrected strength.
double calibrate(LKBeaconAdjustment* adjustment, const LKBeacon* beacon, LKPoint at, double distance, double rssi) {
    double z = LKRSSIForDistance(distance) - rssi;
    double q = 1 / LKVarianceForRSSI(rssi);
    double share[4];
    LKPointDecompose(&share[0], &share[1], &share[2], &share[3], beacon->point, at);
    // At most two directions have a share; a step of weight 0 changes nothing.
    for (int k = 0; k < 4; ++k)
        if (share[k] != 0) LKKalmanSlam(&adjustment->offsetSum[k], &adjustment->offsetWeight[k], z, q * share[k]);
    double corrected = rssi;
    for (int k = 0; k < 4; ++k) corrected += adjustment->offsetSum[k] / adjustment->offsetWeight[k] * share[k];
    return corrected;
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
    unsigned readings = lk::length(rssi);
    unsigned known = lk::length(beacons);
    if (readings > known) readings = known; // a strength without its beacon is passed over

    lk::ScratchArray<int> slots(readings);
    for (unsigned i = 0; i < readings; ++i) slots[i] = -1;
    if (config->particleSlamEnabled)
        for (unsigned i = 0; i < readings; ++i)
            slots[i] = adjustmentSlot(particleAt(particles, 0), lk::at<LKBeacon>(beacons, i)->majorMinor);

    for (unsigned p = 0; p < n; ++p) {
        LKParticle* particle = particleAt(particles, p);
        LKPoint at{particle->x, particle->y};
        double w = particle->weight;
        for (unsigned i = 0; i < readings; ++i) {
            const LKBeacon* beacon = lk::at<LKBeacon>(beacons, i);
            double r = *lk::at<double>(rssi, i);
            double d = LKPointDistance(at, beacon->point);
            double corrected = r;
            if (config->particleSlamEnabled)
                corrected = calibrate(adjustmentFor(particle, slots[i], beacon->majorMinor), beacon, at, d, r);
            if (static_cast<int>(i) < config->particleBeaconsToUse || r > kWeakBeaconRSSI)
                w *= LKProbabilityDensityForRSSI(corrected, d);
        }
        particle->weight = w;
    }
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
        LKParticleCopy2(particleAt(spare, j), chosen);
    }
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
