/* What the pipeline carries from one call to the next: configuration, maps,
   the last result, the map picker's memory and the per-map smoother state. A
   context is used by one thread at a time. */
#ifndef DUZADOVEZEV_LKCONTEXT_H
#define DUZADOVEZEV_LKCONTEXT_H

#include "EmbeddedLibs/DuzadoveZev/LKConfig.h"
#include "EmbeddedLibs/DuzadoveZev/LKKalmanFilter.h"
#include "EmbeddedLibs/DuzadoveZev/LKLocation.h"
#include "EmbeddedLibs/DuzadoveZev/LKMap.h"
#include "EmbeddedLibs/DuzadoveZev/LKParticle.h"

#include <uthash.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Entry of a context's kalmanPairs table, keyed by map. */
typedef struct LKMapKalmanPair {
    int map;             /* integerKey of the map; the table key */
    LKFilter* filter;    /* owned position filter, or NULL */
    double time;         /* end of the last slice processed */
    LKLocation location; /* raw locator fix of the last slice that produced a result */
    double ellipseMajor; /* metres */
    double ellipseMinor; /* metres */
    double ellipseAngle; /* radians, from +x toward +y */
    UT_hash_handle hh;
} LKMapKalmanPair;

typedef struct LKContext {
    LKConfig* config;                 /* owned */
    UT_array* maps;                   /* of LKMap, LKMapIcd, in a fixed order */
    LKLocation lastLocation;          /* result of the last pipeline call */
    double lastMapPickTime;           /* when the picked map last changed; -1 when none */
    int lastMapKey;                   /* integerKey of the last picked map; -1 when none */
    LKMapKalmanPair* kalmanPairs;     /* uthash table keyed by map, entries malloc'd */
    LKMapParticlePair* particlePairs; /* uthash table keyed by map, entries malloc'd */
} LKContext;

void LKContextInit(LKContext* context);
void LKContextCopy(LKContext* destination, const LKContext* source);
void LKContextDeinit(LKContext* context);
/* Forgets the map picker's memory and every per-map smoother state; keeps the
   configuration, the maps and the last point (with status Initial). */
LKContext* LKContextReset(LKContext* context);

void LKMapKalmanPairInit(LKMapKalmanPair* pair);
void LKMapKalmanPairCopy(LKMapKalmanPair* destination, const LKMapKalmanPair* source);
void LKMapKalmanPairDeinit(LKMapKalmanPair* pair);

#ifdef __cplusplus
}
#endif

#endif
