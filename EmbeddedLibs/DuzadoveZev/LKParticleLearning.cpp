#include "EmbeddedLibs/DuzadoveZev/LKParticleLearning.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"
#include "EmbeddedLibs/DuzadoveZev/LKParticleMath.h"

namespace {

constexpr double kNewAdjustmentWeight = 0.1;

LKBeaconAdjustment* appendAdjustment(UT_array* adjustments, uint32_t majorMinor) {
    LKBeaconAdjustment fresh{};
    fresh.majorMinor = majorMinor;
    for (double& weight : fresh.offsetWeight) weight = kNewAdjustmentWeight;
    utarray_push_back(adjustments, &fresh);
    return static_cast<LKBeaconAdjustment*>(utarray_back(adjustments));
}

// Asks the cache for a particle's entry of a beacon ahead of its use: the
// tables of a whole set (some 7 kB a particle at 100 beacons) are far larger
// than the cache, and each reading reads a scattered entry, so the learning
// waits on memory more than it computes.
inline void prefetchEntry(const UT_array* adjustments, int slot) {
    if (!adjustments || slot < 0 || static_cast<unsigned>(slot) >= lk::length(adjustments)) return;
    const char* entry =
        reinterpret_cast<const char*>(lk::at<LKBeaconAdjustment>(adjustments, static_cast<unsigned>(slot)));
    __builtin_prefetch(entry);
    __builtin_prefetch(entry + sizeof(LKBeaconAdjustment) - 1);
}

inline LKBeaconAdjustment* adjustmentFor(UT_array* adjustments, int slot, uint32_t majorMinor) {
    if (slot >= 0 && static_cast<unsigned>(slot) < lk::length(adjustments))
        return lk::at<LKBeaconAdjustment>(adjustments, static_cast<unsigned>(slot));
    return appendAdjustment(adjustments, majorMinor);
}

// The lanes of a number, or of two side by side.
template <class T>
constexpr int kLanes = 1;
template <>
constexpr int kLanes<lk::Lanes> = 2;

inline double lane(double v, int) { return v; }
inline double lane(lk::Lanes v, int l) { return v[l]; }
inline bool lane(bool v, int) { return v; }
inline bool lane(lk::LaneMask v, int l) { return v[l] != 0; }
inline bool andNot(bool a, bool b) { return a && !b; }
inline lk::LaneMask andNot(lk::LaneMask a, lk::LaneMask b) { return a & ~b; }

// Calls f(l) for every lane l, unrolled.
template <class T, class F>
inline void forLanes(F f) {
    f(0);
    if constexpr (kLanes<T> == 2) f(1);
}

template <class T>
inline T load(double* const* at) {
    if constexpr (kLanes<T> == 2) return T{*at[0], *at[1]};
    else return *at[0];
}

// The densities of the readings that weigh in, multiplied into the weight in
// reading order after the learning, so that the learning loop makes no calls.
template <class T>
struct PendingDensities {
    static constexpr int kCapacity = 16;
    T scale[kCapacity], exponent[kCapacity];
    int count = 0;

    void add(T s, T e, T& w) {
        if (count == kCapacity) multiplyInto(w);
        scale[count] = s;
        exponent[count++] = e;
    }
    void multiplyInto(T& w) {
        for (int i = 0; i < count; ++i) w *= scale[i] * lk::exponential(exponent[i]);
        count = 0;
    }
};

// One reading for every lane's particle: learns the beacon's correction in
// the (at most two) directions from the particle toward the beacon and, when
// the reading weighs in, adds the density of the corrected strength to those
// to multiply into the weight. The corrections are added in the order of the
// directions (+y, +x, -y, -x), as LKPointDecompose gives them.
template <class T>
inline void learnReading(UT_array* const* tables, const lk::ParticleReading& reading, T x, T y, T& w,
                         PendingDensities<T>& densities) {
    T dx = reading.beacon.x - x, dy = reading.beacon.y - y;
    T d = lk::root(dx * dx + dy * dy);
    T z = lk::rssiForDistance(d) - reading.rssi;
    T alongY, alongX;
    lk::axisShares(dx, dy, alongY, alongX);

    // Each lane's entry keeps the direction along y at ky, along x at kx.
    double *sumY[2], *weightY[2], *sumX[2], *weightX[2];
    forLanes<T>([&](int l) {
        LKBeaconAdjustment* entry = adjustmentFor(tables[l], reading.slot, reading.majorMinor);
        int ky = lane(dy, l) > 0 ? 0 : 2, kx = lane(dx, l) > 0 ? 1 : 3;
        sumY[l] = &entry->offsetSum[ky];
        weightY[l] = &entry->offsetWeight[ky];
        sumX[l] = &entry->offsetSum[kx];
        weightX[l] = &entry->offsetWeight[kx];
    });
    T newSumY = load<T>(sumY), newWeightY = load<T>(weightY);
    T newSumX = load<T>(sumX), newWeightX = load<T>(weightX);
    T offsetY = lk::slamStep(newSumY, newWeightY, z, reading.information * alongY);
    T offsetX = lk::slamStep(newSumX, newWeightX, z, reading.information * alongX);
    // A direction without a share learns nothing: its entry is left as it is.
    auto learnsY = alongY != 0.0, learnsX = alongX != 0.0;
    forLanes<T>([&](int l) {
        if (lane(learnsY, l)) {
            *sumY[l] = lane(newSumY, l);
            *weightY[l] = lane(newWeightY, l);
        }
        if (lane(learnsX, l)) {
            *sumX[l] = lane(newSumX, l);
            *weightX[l] = lane(newWeightX, l);
        }
    });

    T termY = lk::pick(learnsY, offsetY * alongY, T{}), termX = lk::pick(learnsX, offsetX * alongX, T{});
    auto xFirst = andNot(dx > 0.0, dy > 0.0); // +x before -y
    T corrected = reading.rssi + lk::pick(xFirst, termX, termY) + lk::pick(xFirst, termY, termX);
    if (!reading.weighs) return;
    T deviation = lk::densityDeviation(corrected);
    densities.add(lk::densityScale(deviation), lk::densityExponent(deviation, d), w);
}

} // namespace

namespace lk {

void learnAndWeigh(LKParticle* particle, const ParticleReading* readings, unsigned count) {
    UT_array* tables[1] = {LKParticleOwnAdjustments(particle)};
    double w = particle->weight;
    PendingDensities<double> densities;
    for (unsigned i = 0; i < count; ++i) learnReading(tables, readings[i], particle->x, particle->y, w, densities);
    densities.multiplyInto(w);
    particle->weight = w;
}

void learnAndWeighTwo(LKParticle* a, LKParticle* b, const ParticleReading* readings, unsigned count,
                      const LKParticle* nextA, const LKParticle* nextB) {
    // Both own their tables, so no entry is learned twice.
    UT_array* tables[2] = {LKParticleOwnAdjustments(a), LKParticleOwnAdjustments(b)};
    const UT_array* nextTables[2] = {nextA ? nextA->adjustments : nullptr, nextB ? nextB->adjustments : nullptr};
    Lanes x = {a->x, b->x}, y = {a->y, b->y}, w = {a->weight, b->weight};
    PendingDensities<Lanes> densities;
    for (unsigned i = 0; i < count; ++i) {
        // The next pair's entries arrive while this pair computes.
        for (const UT_array* next : nextTables) prefetchEntry(next, readings[i].slot);
        learnReading(tables, readings[i], x, y, w, densities);
    }
    densities.multiplyInto(w);
    a->weight = w[0];
    b->weight = w[1];
}

} // namespace lk
