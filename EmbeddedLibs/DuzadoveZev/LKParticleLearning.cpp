#include "EmbeddedLibs/DuzadoveZev/LKParticleLearning.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"
#include "EmbeddedLibs/DuzadoveZev/LKParticleMath.h"

namespace {

constexpr double kNewAdjustmentWeight = 0.1;

LKBeaconAdjustment* adjustmentFor(UT_array* adjustments, int slot, uint32_t majorMinor) {
    if (slot >= 0 && static_cast<unsigned>(slot) < lk::length(adjustments))
        return lk::at<LKBeaconAdjustment>(adjustments, static_cast<unsigned>(slot));
    LKBeaconAdjustment fresh{};
    fresh.majorMinor = majorMinor;
    for (double& weight : fresh.offsetWeight) weight = kNewAdjustmentWeight;
    utarray_push_back(adjustments, &fresh);
    return static_cast<LKBeaconAdjustment*>(utarray_back(adjustments));
}

// The lanes of a number or of two side by side.
constexpr int laneCount(double) { return 1; }
constexpr int laneCount(lk::Lanes) { return 2; }
double lane(double v, int) { return v; }
double lane(lk::Lanes v, int l) { return v[l]; }
bool lane(bool v, int) { return v; }
bool lane(lk::LaneMask v, int l) { return v[l] != 0; }
bool andNot(bool a, bool b) { return a && !b; }
lk::LaneMask andNot(lk::LaneMask a, lk::LaneMask b) { return a & ~b; }
template <class T>
T fromLanes(const double* v);
template <>
double fromLanes<double>(const double* v) {
    return v[0];
}
template <>
lk::Lanes fromLanes<lk::Lanes>(const double* v) {
    return lk::Lanes{v[0], v[1]};
}

// One learning direction of each lane's entry: +y or -y, +x or -x.
template <class T>
struct Direction {
    double* sum[2];
    double* weight[2];

    T sums() const {
        double v[2] = {*sum[0], laneCount(T{}) > 1 ? *sum[1] : 0};
        return fromLanes<T>(v);
    }
    T weights() const {
        double v[2] = {*weight[0], laneCount(T{}) > 1 ? *weight[1] : 0};
        return fromLanes<T>(v);
    }
    // A lane whose share is zero learns nothing: its entry is left as it is.
    template <class Mask>
    void store(Mask learned, T newSums, T newWeights) const {
        for (int l = 0; l < laneCount(T{}); ++l)
            if (lane(learned, l)) {
                *sum[l] = lane(newSums, l);
                *weight[l] = lane(newWeights, l);
            }
    }
};

// One reading for every lane's particle: learns the beacon's correction in
// the (at most two) directions from the particle toward the beacon and, when
// the reading weighs in, multiplies the weight by the density of the
// corrected strength. The corrections are added in the order of the
// directions (+y, +x, -y, -x), as LKPointDecompose gives them.
template <class T>
void learnReading(UT_array* const* tables, const lk::ParticleReading& reading, T x, T y, T& w) {
    constexpr int lanes = laneCount(T{});
    T dx = reading.beacon.x - x, dy = reading.beacon.y - y;
    T d = lk::root(dx * dx + dy * dy);
    T z = lk::rssiForDistance(d) - reading.rssi;
    T alongY, alongX;
    lk::axisShares(dx, dy, alongY, alongX);

    Direction<T> towardY{}, towardX{};
    for (int l = 0; l < lanes; ++l) {
        LKBeaconAdjustment* entry = adjustmentFor(tables[l], reading.slot, reading.majorMinor);
        int ky = lane(dy, l) > 0 ? 0 : 2, kx = lane(dx, l) > 0 ? 1 : 3;
        towardY.sum[l] = &entry->offsetSum[ky];
        towardY.weight[l] = &entry->offsetWeight[ky];
        towardX.sum[l] = &entry->offsetSum[kx];
        towardX.weight[l] = &entry->offsetWeight[kx];
    }
    T sumY = towardY.sums(), weightY = towardY.weights();
    T sumX = towardX.sums(), weightX = towardX.weights();
    T offsetY = lk::slamStep(sumY, weightY, z, reading.information * alongY);
    T offsetX = lk::slamStep(sumX, weightX, z, reading.information * alongX);
    auto learnsY = alongY != 0.0, learnsX = alongX != 0.0;
    towardY.store(learnsY, sumY, weightY);
    towardX.store(learnsX, sumX, weightX);

    T termY = lk::pick(learnsY, offsetY * alongY, T{}), termX = lk::pick(learnsX, offsetX * alongX, T{});
    auto xFirst = andNot(dx > 0.0, dy > 0.0); // +x before -y
    T corrected = reading.rssi + lk::pick(xFirst, termX, termY) + lk::pick(xFirst, termY, termX);
    if (!reading.weighs) return;
    T deviation = lk::densityDeviation(corrected);
    w *= lk::density(lk::densityScale(deviation), deviation, d);
}

} // namespace

namespace lk {

void learnAndWeigh(LKParticle* particle, const ParticleReading* readings, unsigned count) {
    UT_array* tables[1] = {LKParticleOwnAdjustments(particle)};
    double w = particle->weight;
    for (unsigned i = 0; i < count; ++i) learnReading(tables, readings[i], particle->x, particle->y, w);
    particle->weight = w;
}

void learnAndWeighTwo(LKParticle* a, LKParticle* b, const ParticleReading* readings, unsigned count) {
    // Both own their tables, so no entry is learned twice.
    UT_array* tables[2] = {LKParticleOwnAdjustments(a), LKParticleOwnAdjustments(b)};
    Lanes x = {a->x, b->x}, y = {a->y, b->y}, w = {a->weight, b->weight};
    for (unsigned i = 0; i < count; ++i) learnReading(tables, readings[i], x, y, w);
    a->weight = w[0];
    b->weight = w[1];
}

} // namespace lk
