/* Records of the particle smoother: particles with their learned per-beacon
   signal corrections, and the per-map particle state kept in a context. */
#ifndef DUZADOVEZEV_LKPARTICLE_H
#define DUZADOVEZEV_LKPARTICLE_H

#include "EmbeddedLibs/DuzadoveZev/LKLocation.h"
#include "EmbeddedLibs/DuzadoveZev/LKMap.h"

#include <stdint.h>
#include <uthash.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Learned RSSI correction of one beacon in four directions (those of
   LKPointDecompose from the particle toward the beacon: +y, +x, -y, -x);
   the correction in direction k is offsetSum[k] / offsetWeight[k] dB. */
typedef struct LKBeaconAdjustment {
    uint32_t majorMinor;
    double offsetSum[4];
    double offsetWeight[4];
} LKBeaconAdjustment;

/* A particle's adjustments (of LKBeaconAdjustment, LKBeaconAdjustmentIcd)
   live in a table that the copies resampling makes of one particle share
   until one of them learns: resampling copies a pointer, not the table.
   LKParticleInit gives every particle a table of its own; a shared one is
   changed only through LKParticleOwnAdjustments, which copies it first. */
typedef struct LKParticle {
    double x;
    double y;
    double weight;
    double headingBias;         /* radians */
    double headingBiasVariance; /* radians squared */
    UT_array* adjustments;      /* the particle's table (see above), or NULL for none */
} LKParticle;

/* Entry of a context's particlePairs table, keyed by map. */
typedef struct LKMapParticlePair {
    int map;             /* integerKey of the map; the table key */
    LKLocation location; /* locator fix of the last processed slice */
    UT_array* particles; /* of LKParticle, LKParticleIcd, or NULL */
    UT_array* spare;     /* resampling target as long as particles, or NULL */
    UT_array* beacons;   /* of LKBeacon: the beacons of the last update, strongest first */
    UT_array* rssi;      /* of double: their mean RSSI in that slice, same order */
    double time;         /* end of the last processed slice */
    UT_hash_handle hh;
} LKMapParticlePair;

extern const UT_icd LKBeaconAdjustmentIcd;
extern const UT_icd LKParticleIcd;

void LKParticleInit(LKParticle* particle);
/* Into an initialised destination, which gets a table of its own; nothing
   when either is NULL. */
void LKParticleCopy2(LKParticle* destination, const LKParticle* source);
void LKParticleCopy(LKParticle* destination, const LKParticle* source);
/* As LKParticleCopy2, but the destination shares the source's table. */
void LKParticleShare(LKParticle* destination, const LKParticle* source);
/* The particle's adjustments, ready to change: a shared table is copied
   first, and a particle without one gets an empty one. */
UT_array* LKParticleOwnAdjustments(LKParticle* particle);
/* Lets go of the particle's table: adjustments becomes NULL. */
void LKParticleDropAdjustments(LKParticle* particle);
/* After a resample of the set left into the set drawn (arrays of
   LKParticle): lets go of every table of left, and keeps those that no drawn
   particle uses for the copies that the drawn particles sharing a table will
   make of it when they learn, so those copies need no new memory. */
void LKParticleRecycleAdjustments(UT_array* left, UT_array* drawn);
void LKParticleDeinit(LKParticle* particle);

void LKMapParticlePairInit(LKMapParticlePair* pair);
/* Deep copy; the table link is left clear for the destination's table. */
void LKMapParticlePairCopy(LKMapParticlePair* destination, const LKMapParticlePair* source);
void LKMapParticlePairDeinit(LKMapParticlePair* pair);

#ifdef __cplusplus
}
#endif

#endif
