/* Locators: the readings of one short window on one map into one position,
   with no memory of earlier windows. A successful result has status Fix,
   accuracy 0, the map's integerKey and heading bias 0. */
#ifndef DUZADOVEZEV_LKLOCATOR_H
#define DUZADOVEZEV_LKLOCATOR_H

#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKLog.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Cuts the signal log to [start, start + duration) and runs the locator that
   the configuration's locationAlgorithm names (0 weighted average, 1 least
   squares; any other value gives status NoInput). */
LKLocation LKLocator(const LKMap* map, const LKLog* signalLog, const LKContext* context, double start, double duration);
/* Over the (at most) three strongest beacons of the window that the map
   lists, each beacon's position weighted by the inverse of its distance. */
LKLocation LKWeightedAverageLocator(const LKMap* map, const LKLog* signalLog, const LKContext* context);
/* Shrinking-box search over [0, maxX] x [0, maxY] for the least squared
   distance error of the (at most) three strongest beacons. */
LKLocation LKLeastSquaresLocator(const LKMap* map, const LKLog* signalLog, const LKContext* context);
/* Sum over the n beacons of ((d_i - |p - beacon_i|) / variance_i)^2. */
double LKLeastSquaresError(const LKBeacon* const* beacons, const double* distances, int n, const LKContext* context,
                           LKPoint candidate);

#ifdef __cplusplus
}
#endif

#endif
