/*
 * Creates, copies, resets and tears down the state that the pipeline carries between calls. The
 * entries of the two hash tables are allocated one by one and own further memory, so teardown and
 * reset empty them through one shared helper, while a copy rebuilds each table entry by entry. A
 * record must be initialised or copied into before it is reset or torn down, because both follow
 * the pointers they find in it.
 */
#include "EmbeddedLibs/DuzadoveZev/LKContext.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"

namespace {

// HASH_ITER fetches the successor before the body runs, which is why the current entry can be
// freed inside the loop. Removing the last entry sets the table head to null, so the context can
// take new entries afterwards.
void clearTables(LKContext* context) {
    LKMapKalmanPair *kalman, *nextKalman;
    HASH_ITER(hh, context->kalmanPairs, kalman, nextKalman) {
        HASH_DEL(context->kalmanPairs, kalman);
        LKMapKalmanPairDeinit(kalman);
        std::free(kalman);
    }
    LKMapParticlePair *particle, *nextParticle;
    HASH_ITER(hh, context->particlePairs, particle, nextParticle) {
        HASH_DEL(context->particlePairs, particle);
        LKMapParticlePairDeinit(particle);
        std::free(particle);
    }
}

} // namespace

extern "C" {

void LKContextInit(LKContext* context) {
    // Zeroing also sets both table heads to null, which is how uthash represents an empty table.
    std::memset(context, 0, sizeof *context);
    context->config = LKDefaultConfig(lk::newZeroed<LKConfig>());
    context->maps = lk::newArray(&LKMapIcd);
    context->lastLocation.status = LKLocationStatusInitial;
    context->lastMapPickTime = -1;
    context->lastMapKey = -1;
}

void LKContextCopy(LKContext* destination, const LKContext* source) {
    std::memset(destination, 0, sizeof *destination);
    destination->config = lk::newZeroed<LKConfig>();
    // A source without a configuration still gives the copy an allocated record, with every field
    // zero.
    if (source->config) *destination->config = *source->config;
    destination->maps = lk::copyArray(source->maps, &LKMapIcd);
    destination->lastLocation = source->lastLocation;
    destination->lastMapPickTime = source->lastMapPickTime;
    destination->lastMapKey = source->lastMapKey;
    // The handle in an entry links it into its own table, so each copy is a fresh entry that is
    // filled and then added. Following hh.next visits entries in insertion order, and the copy
    // keeps that order.
    for (const LKMapKalmanPair* pair = source->kalmanPairs; pair;
         pair = static_cast<const LKMapKalmanPair*>(pair->hh.next)) {
        LKMapKalmanPair* copy = lk::newZeroed<LKMapKalmanPair>();
        LKMapKalmanPairCopy(copy, pair);
        // The map field must be filled before this point, because its value is hashed here.
        HASH_ADD_INT(destination->kalmanPairs, map, copy);
    }
    for (const LKMapParticlePair* pair = source->particlePairs; pair;
         pair = static_cast<const LKMapParticlePair*>(pair->hh.next)) {
        LKMapParticlePair* copy = lk::newZeroed<LKMapParticlePair>();
        LKMapParticlePairCopy(copy, pair);
        HASH_ADD_INT(destination->particlePairs, map, copy);
    }
}

void LKContextDeinit(LKContext* context) {
    std::free(context->config);
    context->config = nullptr;
    lk::freeArray(context->maps);
    clearTables(context);
}

// Pointers to table entries obtained before this call dangle after it.
LKContext* LKContextReset(LKContext* context) {
    context->lastLocation.status = LKLocationStatusInitial;
    context->lastMapPickTime = -1;
    context->lastMapKey = -1;
    clearTables(context);
    return context;
}

void LKMapKalmanPairInit(LKMapKalmanPair* pair) { std::memset(pair, 0, sizeof *pair); }

void LKMapKalmanPairCopy(LKMapKalmanPair* destination, const LKMapKalmanPair* source) {
    // The handle stays zero, so the copy belongs to no table until the caller adds it.
    std::memset(destination, 0, sizeof *destination);
    destination->map = source->map;
    destination->filter = LKCopyFilter(source->filter);
    destination->time = source->time;
    destination->location = source->location;
    destination->ellipseMajor = source->ellipseMajor;
    destination->ellipseMinor = source->ellipseMinor;
    destination->ellipseAngle = source->ellipseAngle;
}

// Releases the filter but not the entry, which is why clearTables unlinks the entry first and
// frees it last.
void LKMapKalmanPairDeinit(LKMapKalmanPair* pair) {
    LKDestroyFilter(pair->filter);
    pair->filter = nullptr;
}

} // extern "C"
