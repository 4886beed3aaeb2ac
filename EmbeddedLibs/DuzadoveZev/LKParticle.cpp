#include "EmbeddedLibs/DuzadoveZev/LKParticle.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"

namespace {

void particleInit(void* element) { LKParticleInit(static_cast<LKParticle*>(element)); }
void particleCopy(void* destination, const void* source) {
    LKParticleCopy(static_cast<LKParticle*>(destination), static_cast<const LKParticle*>(source));
}
void particleDeinit(void* element) { LKParticleDeinit(static_cast<LKParticle*>(element)); }

UT_array* copyOptionalArray(const UT_array* source, const UT_icd* icd) {
    return source ? lk::copyArray(source, icd) : nullptr;
}

} // namespace

extern "C" {

const UT_icd LKBeaconAdjustmentIcd = {sizeof(LKBeaconAdjustment), nullptr, nullptr, nullptr};
const UT_icd LKParticleIcd = {sizeof(LKParticle), particleInit, particleCopy, particleDeinit};

void LKParticleInit(LKParticle* particle) {
    *particle = LKParticle{};
    particle->adjustments = lk::newArray(&LKBeaconAdjustmentIcd);
}

void LKParticleCopy2(LKParticle* destination, const LKParticle* source) {
    if (!destination || !source) return;
    destination->x = source->x;
    destination->y = source->y;
    destination->headingBias = source->headingBias;
    destination->headingBiasVariance = source->headingBiasVariance;
    if (!destination->adjustments) destination->adjustments = lk::newArray(&LKBeaconAdjustmentIcd);
    utarray_clear(destination->adjustments);
    if (source->adjustments) utarray_concat(destination->adjustments, source->adjustments);
    destination->weight = source->weight;
}

void LKParticleCopy(LKParticle* destination, const LKParticle* source) {
    LKParticleInit(destination);
    LKParticleCopy2(destination, source);
}

void LKParticleDeinit(LKParticle* particle) { lk::freeArray(particle->adjustments); }

void LKMapParticlePairInit(LKMapParticlePair* pair) {
    std::memset(pair, 0, sizeof *pair);
    pair->beacons = lk::newArray(&LKBeaconIcd);
    pair->rssi = lk::newArray(&LKDoubleIcd);
}

void LKMapParticlePairCopy(LKMapParticlePair* destination, const LKMapParticlePair* source) {
    std::memset(destination, 0, sizeof *destination);
    destination->map = source->map;
    destination->location = source->location;
    destination->particles = copyOptionalArray(source->particles, &LKParticleIcd);
    destination->spare = copyOptionalArray(source->spare, &LKParticleIcd);
    destination->beacons = lk::copyArray(source->beacons, &LKBeaconIcd);
    destination->rssi = lk::copyArray(source->rssi, &LKDoubleIcd);
    destination->time = source->time;
}

void LKMapParticlePairDeinit(LKMapParticlePair* pair) {
    lk::freeArray(pair->particles);
    lk::freeArray(pair->spare);
    lk::freeArray(pair->beacons);
    lk::freeArray(pair->rssi);
}

} // extern "C"
