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

// The entries of the particles to come next, or null, when each has an entry
// for every reading of the plan.
const LKBeaconAdjustment* entriesAhead(const LKParticle* particle, const lk::LearningPlan& plan) {
    if (!particle || !particle->adjustments || static_cast<int>(lk::length(particle->adjustments)) <= plan.lastSlot)
        return nullptr;
    return lk::at<LKBeaconAdjustment>(particle->adjustments, 0);
}

// Asks the cache for an entry ahead of its use: the tables of a whole set
// (some 7 kB a particle at 100 beacons) are far larger than the cache.
inline void prefetch(const LKBeaconAdjustment* entry) {
    const char* bytes = reinterpret_cast<const char*>(entry);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + sizeof(LKBeaconAdjustment) - 1);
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

template <class T>
inline void store(double* const* at, T v) {
    forLanes<T>([&](int l) { *at[l] = lane(v, l); });
}

// The densities of the readings that weigh in, each kept at its place in
// reading order and multiplied into the weight in that order after the
// learning, so that the learning loop makes no calls.
template <class T>
struct PendingDensities {
    T* scale;
    T* exponent;

    PendingDensities(double* room, unsigned weighing)
        : scale(reinterpret_cast<T*>(room)), exponent(reinterpret_cast<T*>(room) + weighing) {}
    void add(int at, T s, T e) {
        scale[at] = s;
        exponent[at] = e;
    }
    void multiplyInto(T& w, unsigned weighing) const {
        for (unsigned i = 0; i < weighing; ++i) w *= scale[i] * lk::exponential(exponent[i]);
    }
};

// Where a lane's particle lies from a reading's beacon, as the learning step
// needs it.
template <class T>
struct Geometry {
    T dx, dy;
    T distance;
    T difference; // expected minus measured strength
    T alongY, alongX;
};

template <class T>
inline Geometry<T> geometryOf(const lk::ParticleReading& reading, T x, T y) {
    Geometry<T> g;
    g.dx = reading.beacon.x - x;
    g.dy = reading.beacon.y - y;
    g.distance = lk::root(g.dx * g.dx + g.dy * g.dy);
    g.difference = lk::rssiForDistance(g.distance) - reading.rssi;
    lk::axisShares(g.dx, g.dy, g.alongY, g.alongX);
    return g;
}

// Which of an entry's four directions (+y, +x, -y, -x) holds the lane's
// direction along y and along x.
inline int directionY(bool up) { return up ? 0 : 2; }
inline int directionX(bool right) { return right ? 1 : 3; }

// One reading for every lane's particle, whose entry of the reading's beacon
// entryOf(lane) answers: learns the beacon's correction in the (at most two)
// directions from the particle toward the beacon and, when the reading
// weighs in, keeps the density of the corrected strength to multiply into
// the weight. The corrections are added in the order of the directions (+y,
// +x, -y, -x), as LKPointDecompose gives them.
template <class T, class EntryOf>
inline void learnReading(EntryOf entryOf, const lk::ParticleReading& reading, const Geometry<T>& g,
                         PendingDensities<T>& densities) {
    auto up = g.dy > 0.0, right = g.dx > 0.0;
    double *sumY[2], *weightY[2], *sumX[2], *weightX[2];
    forLanes<T>([&](int l) {
        LKBeaconAdjustment* entry = entryOf(l);
        int ky = directionY(lane(up, l)), kx = directionX(lane(right, l));
        sumY[l] = &entry->offsetSum[ky];
        weightY[l] = &entry->offsetWeight[ky];
        sumX[l] = &entry->offsetSum[kx];
        weightX[l] = &entry->offsetWeight[kx];
    });
    T oldSumY = load<T>(sumY), oldWeightY = load<T>(weightY);
    T oldSumX = load<T>(sumX), oldWeightX = load<T>(weightX);
    T newSumY = oldSumY, newWeightY = oldWeightY, newSumX = oldSumX, newWeightX = oldWeightX;
    T offsetY = lk::slamStep(newSumY, newWeightY, g.difference, reading.information * g.alongY);
    T offsetX = lk::slamStep(newSumX, newWeightX, g.difference, reading.information * g.alongX);
    // A direction without a share learns nothing: its entry keeps its numbers.
    auto learnsY = g.alongY != 0.0, learnsX = g.alongX != 0.0;
    store(sumY, lk::pick(learnsY, newSumY, oldSumY));
    store(weightY, lk::pick(learnsY, newWeightY, oldWeightY));
    store(sumX, lk::pick(learnsX, newSumX, oldSumX));
    store(weightX, lk::pick(learnsX, newWeightX, oldWeightX));
    if (!reading.weighs) return;

    T termY = lk::pick(learnsY, offsetY * g.alongY, T{}), termX = lk::pick(learnsX, offsetX * g.alongX, T{});
    auto xFirst = andNot(right, up); // +x before -y
    T corrected = reading.rssi + lk::pick(xFirst, termX, termY) + lk::pick(xFirst, termY, termX);
    T deviation = lk::densityDeviation(corrected);
    densities.add(reading.density, lk::densityScale(deviation), lk::densityExponent(deviation, g.distance));
}

// Learns the readings into the tables, one lane's particle each. In table
// order, the new beacons come first and may add entries; the entries of the
// others are then found without a search.
template <class T>
void learnAll(UT_array* const* tables, const lk::LearningPlan& plan, T x, T y, PendingDensities<T>& densities,
              const LKBeaconAdjustment* const* next) {
    bool inTableOrder = true;
    forLanes<T>([&](int l) { inTableOrder = inTableOrder && static_cast<int>(lk::length(tables[l])) > plan.lastSlot; });
    const lk::ParticleReading* readings = inTableOrder ? plan.inTableOrder : plan.inReadingOrder;
    unsigned i = 0;
    for (; i < plan.count && (!inTableOrder || readings[i].slot < 0); ++i) {
        const lk::ParticleReading& reading = readings[i];
        auto entryOf = [&](int l) { return adjustmentFor(tables[l], reading.slot, reading.majorMinor); };
        learnReading(entryOf, reading, geometryOf(reading, x, y), densities);
    }
    // Without particles to come, the lanes' own entries are asked for.
    LKBeaconAdjustment* entries[2];
    const LKBeaconAdjustment* ahead[2];
    forLanes<T>([&](int l) {
        entries[l] = lk::at<LKBeaconAdjustment>(tables[l], 0);
        ahead[l] = next[l] ? next[l] : entries[l];
    });
    for (; i < plan.count; ++i) {
        const lk::ParticleReading& reading = readings[i];
        forLanes<T>([&](int l) { prefetch(ahead[l] + reading.slot); });
        learnReading([&](int l) { return entries[l] + reading.slot; }, reading, geometryOf(reading, x, y), densities);
    }
}

} // namespace

namespace lk {

void learnAndWeigh(LKParticle* particle, const LearningPlan& plan, double* densityRoom) {
    UT_array* tables[1] = {LKParticleOwnAdjustments(particle)};
    const LKBeaconAdjustment* next[1] = {nullptr};
    PendingDensities<double> densities(densityRoom, plan.weighing);
    learnAll(tables, plan, particle->x, particle->y, densities, next);
    densities.multiplyInto(particle->weight, plan.weighing);
}

void learnAndWeighTwo(LKParticle* a, LKParticle* b, const LearningPlan& plan, double* densityRoom,
                      const LKParticle* nextA, const LKParticle* nextB) {
    // Both own their tables, so no entry is learned twice.
    UT_array* tables[2] = {LKParticleOwnAdjustments(a), LKParticleOwnAdjustments(b)};
    const LKBeaconAdjustment* next[2] = {entriesAhead(nextA, plan), entriesAhead(nextB, plan)};
    Lanes x = {a->x, b->x}, y = {a->y, b->y}, w = {a->weight, b->weight};
    PendingDensities<Lanes> densities(densityRoom, plan.weighing);
    learnAll(tables, plan, x, y, densities, next);
    densities.multiplyInto(w, plan.weighing);
    a->weight = w[0];
    b->weight = w[1];
}

} // namespace lk
