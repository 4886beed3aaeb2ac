/*
 * Stores particles so that many can share one reference-counted table of beacon adjustments.
 * LKParticleShare adds a holder, and LKParticleOwnAdjustments must be called before changing
 * entries, because it separates a particle from the other holders. LKParticleRecycleAdjustments
 * passes the tables of discarded particles to those that will soon need copies, which saves
 * allocations. The counts are plain integers, so particles sharing a table must not be handled by
 * several threads at once.
 */
#include "EmbeddedLibs/DuzadoveZev/LKParticle.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"

namespace {

// A particle's adjustments and the number of particles that use them. The
// particles point at entries, the first member, so to them it is a plain
// array. A shared table may keep unused tables in reserve for the copies its
// sharers will make of it (see LKParticleRecycleAdjustments).
struct AdjustmentTable {
    UT_array entries;
    unsigned references;
    AdjustmentTable* reserve; // next in a chain of unused tables
};

// The cast holds only for arrays made by newTable; one from utarray_new has no count or reserve
// behind it.
AdjustmentTable* tableOf(UT_array* adjustments) { return reinterpret_cast<AdjustmentTable*>(adjustments); }

UT_array* newTable() {
    auto* table = lk::newZeroed<AdjustmentTable>();
    utarray_init(&table->entries, &LKBeaconAdjustmentIcd);
    table->references = 1;
    return &table->entries;
}

// Frees the whole chain without looking at the counts, so no particle may still point at its
// tables.
void freeChain(AdjustmentTable* table) {
    while (table) {
        AdjustmentTable* next = table->reserve;
        utarray_done(&table->entries);
        std::free(table);
        table = next;
    }
}

void releaseTable(UT_array* adjustments) {
    if (!adjustments) return;
    AdjustmentTable* table = tableOf(adjustments);
    // The last holder also frees the reserve, since no further copies of this table can be asked
    // for.
    if (--table->references == 0) freeChain(table);
}

// An empty table for a copy of shared: one of its reserve, else a new one.
UT_array* tableForCopyOf(UT_array* shared) {
    AdjustmentTable* source = tableOf(shared);
    AdjustmentTable* table = source->reserve;
    if (!table) return newTable();
    // Takes the first spare off the chain; the rest stay with the shared table for its other
    // holders.
    source->reserve = table->reserve;
    table->reserve = nullptr;
    table->references = 1;
    // Clearing drops the old entries but keeps the buffer, which the coming copy can reuse.
    utarray_clear(&table->entries);
    return &table->entries;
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
    // Writing into a shared table would change the other holders' entries. Dropping it leaves at
    // least one holder, so the source's table survives even if it is this one.
    if (destination->adjustments && isShared(destination->adjustments)) LKParticleDropAdjustments(destination);
    if (!destination->adjustments) destination->adjustments = newTable();
    utarray_clear(destination->adjustments);
    if (source->adjustments) utarray_concat(destination->adjustments, source->adjustments);
}

// Initialises raw memory first, since LKParticleCopy2 reads the destination's table pointer. The
// copy gets a table of its own, so arrays copied through LKParticleIcd do not share tables.
void LKParticleCopy(LKParticle* destination, const LKParticle* source) {
    LKParticleInit(destination);
    LKParticleCopy2(destination, source);
}

void LKParticleShare(LKParticle* destination, const LKParticle* source) {
    if (!destination || !source || destination == source) return;
    copyPosition(destination, source);
    // Both particles are already counted as holders of this table, so the count must stay as it
    // is.
    if (destination->adjustments == source->adjustments) return;
    releaseTable(destination->adjustments);
    destination->adjustments = source->adjustments;
    if (source->adjustments) ++tableOf(source->adjustments)->references;
}

// With three holders, the first two to call this get copies; the third finds itself the only
// holder and keeps the original table.
UT_array* LKParticleOwnAdjustments(LKParticle* particle) {
    UT_array* current = particle->adjustments;
    if (!current) return particle->adjustments = newTable();
    if (!isShared(current)) return current;
    particle->adjustments = tableForCopyOf(current);
    utarray_concat(particle->adjustments, current);
    // The entries must be copied before this. Another holder is known to exist, so the release
    // lowers the count without freeing the table.
    releaseTable(current);
    return particle->adjustments;
}

// Call this once the drawn particles hold their shares, or tables they need would look unused.
// Particles sharing a table must be neighbours in drawn, because only the previous table is
// compared.
void LKParticleRecycleAdjustments(UT_array* left, UT_array* drawn) {
    // The tables that only the left particles use, with their reserves.
    AdjustmentTable* unused = nullptr;
    unsigned n = lk::length(left);
    for (unsigned i = 0; i < n; ++i) {
        LKParticle* particle = lk::at<LKParticle>(left, i);
        // A table shared by two left particles is not collected at the first, which just gives up
        // its reference, but at the second, where the count has reached 1.
        if (particle->adjustments && !isShared(particle->adjustments)) {
            AdjustmentTable* table = tableOf(particle->adjustments);
            AdjustmentTable* last = table;
            while (last->reserve) last = last->reserve;
            // Puts the table and its own reserve in front of the chain, so spares left over from
            // an earlier round are used again.
            last->reserve = unused;
            unused = table;
            particle->adjustments = nullptr;
        }
        LKParticleDropAdjustments(particle);
    }
    // Every drawn particle after the first of a table will copy it.
    n = lk::length(drawn);
    UT_array* previous = nullptr;
    for (unsigned j = 0; j < n && unused; ++j) {
        UT_array* table = lk::at<LKParticle>(drawn, j)->adjustments;
        // Three neighbours on one table add two spares to it: two of them will copy, and the last
        // can keep the original.
        if (table && table == previous) {
            AdjustmentTable* spare = unused;
            unused = spare->reserve;
            spare->reserve = tableOf(table)->reserve;
            tableOf(table)->reserve = spare;
        }
        previous = table;
    }
    // Spares that no drawn particle needs are freed; an empty chain is accepted.
    freeChain(unused);
}

void LKParticleDropAdjustments(LKParticle* particle) {
    releaseTable(particle->adjustments);
    particle->adjustments = nullptr;
}

void LKParticleDeinit(LKParticle* particle) { LKParticleDropAdjustments(particle); }

// The particles and spare arrays start out null, and a copy keeps them null instead of creating
// empty ones.
void LKMapParticlePairInit(LKMapParticlePair* pair) {
    std::memset(pair, 0, sizeof *pair);
    pair->beacons = lk::newArray(&LKBeaconIcd);
    pair->rssi = lk::newArray(&LKDoubleIcd);
}

// Overwrites the destination without releasing its arrays, so a pair in use must be deinitialised
// first.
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
