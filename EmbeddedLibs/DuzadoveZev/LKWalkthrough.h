/* Replay of a recorded test walk: the walk's beacon readings and motion run
   through the location pipeline second by second, and each result is scored
   against the true path the walker marked. */
#ifndef DUZADOVEZEV_LKWALKTHROUGH_H
#define DUZADOVEZEV_LKWALKTHROUGH_H

#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKLog.h"

#include <stdint.h>
#include <uthash.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LKWalkthrough {
    LKLog* signalLog; /* owned, malloc'd: beacon readings of the walk */
    LKLog* motionLog; /* owned, malloc'd: device motion of the walk */
    LKLog* pathLog;   /* owned, malloc'd: the true path, points with their map keys */
} LKWalkthrough;

/* Entry of a result's frequency table, keyed by the packed beacon number. */
typedef struct LKBeaconFrequencyPair {
    uint32_t majorMinor; /* the table key */
    int count;           /* readings of the beacon */
    UT_hash_handle hh;
} LKBeaconFrequencyPair;

typedef struct LKWalkthroughResult {
    UT_array* calculated;               /* of LKLocation: the pipeline's result for each replayed second */
    UT_array* actual;                   /* of LKLocation: the true position for each replayed second */
    UT_array* errors;                   /* of double: the error of each replayed second, metres */
    double meanError;                   /* mean of errors; 0 when nothing was replayed */
    LKBeaconFrequencyPair* frequencies; /* uthash table, entries malloc'd, or NULL */
} LKWalkthroughResult;

extern const UT_icd LKWalkthroughIcd;
extern const UT_icd LKWalkthroughResultIcd;

/* Three new empty logs: signal, motion, path. */
void LKWalkthroughInit(LKWalkthrough* walkthrough);
void LKWalkthroughCopy(LKWalkthrough* destination, const LKWalkthrough* source);
void LKWalkthroughDeinit(LKWalkthrough* walkthrough);

void LKWalkthroughResultInit(LKWalkthroughResult* result);
/* Deep copy, the frequency table included. */
void LKWalkthroughResultCopy(LKWalkthroughResult* destination, const LKWalkthroughResult* source);
void LKWalkthroughResultDeinit(LKWalkthroughResult* result);

void LKBeaconFrequencyPairInit(LKBeaconFrequencyPair* pair);
/* Copies majorMinor and count; the table link stays clear. */
void LKBeaconFrequencyPairCopy(LKBeaconFrequencyPair* destination, const LKBeaconFrequencyPair* source);
void LKBeaconFrequencyPairDeinit(LKBeaconFrequencyPair* pair);

/* Runs LKLocationFunc at every whole second t from the first path point
   (rounded down) while t is before the last, on the 30 s of readings before
   t, and scores each result by its distance from the path's position at t:
   10 m when the two lie on different maps. Then counts the walk's readings
   per beacon, once for every map of the context that lists the beacon. The
   context carries the smoothers' state from second to second and is changed.
   A walk without path points, or without a context, gives an empty result.
   The caller releases the result with LKWalkthroughResultDeinit, then free(). */
LKWalkthroughResult* LKWalkthroughRun(const LKWalkthrough* walkthrough, LKContext* context);

#ifdef __cplusplus
}
#endif

#endif
