#include "EmbeddedLibs/DuzadoveZev/LKParticle.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"

namespace {

// A particle's adjustments and the number of particles that use them. The
// particles point at entries, the first member, so to them it is a plain
// array.
struct AdjustmentTable {
    UT_array entries;
    unsigned references;
};

AdjustmentTable* tableOf(UT_array* adjustments) { return reinterpret_cast<AdjustmentTable*>(adjustments); }

UT_array* newTable() {
    auto* table = lk::newZeroed<AdjustmentTable>();
    utarray_init(&table->entries, &LKBeaconAdjustmentIcd);
    table->references = 1;
    return &table->entries;
}

void releaseTable(UT_array* adjustments) {
    if (!adjustments) return;
    AdjustmentTable* table = tableOf(adjustments);
    if (--table->references > 0) return;
    utarray_done(&table->entries);
    std::free(table);
}

bool isShared(UT_array* adjustments) { return tableOf(adjustments)->references > 1; }

void copyPosition(LKParticle* destination, const LKParticle* source) {
    destination->x = source->x;
    destination->y = source->y;
    destination->headingBias = source->headingBias;
    destination->headingBiasVariance = source->headingBiasVariance;
    destination->weight = source->weight;
}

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
    particle->adjustments = newTable();
}

void LKParticleCopy2(LKParticle* destination, const LKParticle* source) {
    if (!destination || !source) return;
    copyPosition(destination, source);
    if (destination->adjustments && isShared(destination->adjustments)) LKParticleDropAdjustments(destination);
    if (!destination->adjustments) destination->adjustments = newTable();
    utarray_clear(destination->adjustments);
    if (source->adjustments) utarray_concat(destination->adjustments, source->adjustments);
}

void LKParticleCopy(LKParticle* destination, const LKParticle* source) {
    LKParticleInit(destination);
    LKParticleCopy2(destination, source);
}

void LKParticleShare(LKParticle* destination, const LKParticle* source) {
    if (!destination || !source || destination == source) return;
    copyPosition(destination, source);
    if (destination->adjustments == source->adjustments) return;
    releaseTable(destination->adjustments);
    destination->adjustments = source->adjustments;
    if (source->adjustments) ++tableOf(source->adjustments)->references;
}

UT_array* LKParticleOwnAdjustments(LKParticle* particle) {
    UT_array* current = particle->adjustments;
    if (current && !isShared(current)) return current;
    particle->adjustments = newTable();
    if (current) {
        utarray_concat(particle->adjustments, current);
        releaseTable(current);
    }
    return particle->adjustments;
}

void LKParticleDropAdjustments(LKParticle* particle) {
    releaseTable(particle->adjustments);
    particle->adjustments = nullptr;
}

void LKParticleDeinit(LKParticle* particle) { LKParticleDropAdjustments(particle); }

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
