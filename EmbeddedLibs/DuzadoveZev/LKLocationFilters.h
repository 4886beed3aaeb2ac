/* Filters that correct or reject a result. Each takes the signal log, the
   motion log, the context and the whole result, and returns the whole result.
   The pipeline applies the NaN, exclusion-zone, movement and heading-bias
   filters in that order; the launch-halo filter is for callers on its own. */
#ifndef DUZADOVEZEV_LKLOCATIONFILTERS_H
#define DUZADOVEZEV_LKLOCATIONFILTERS_H

#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKLog.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A fix whose point is not finite resets the context and becomes LowSignal. */
LKLocation LKNaNFilter(const LKLog* signalLog, const LKLog* motionLog, LKContext* context, LKLocation location);
/* A fix inside an exclusion area moves to its boundary; a fix inside an
   outdoor area gets status OutdoorArea. */
LKLocation LKExclusionZoneFilter(const LKLog* signalLog, const LKLog* motionLog, LKContext* context,
                                 LKLocation location);
/* Against the last result on the same map: steps below minDistanceChange
   keep the last point, steps above maxDistanceChange are shortened to it. */
LKLocation LKLimitMovementFilter(const LKLog* signalLog, const LKLog* motionLog, LKContext* context,
                                 LKLocation location);
/* Clamps the heading bias to +-maxHeadingBias; not-a-number becomes the maximum. */
LKLocation LKLimitHeadingBiasFilter(const LKLog* signalLog, const LKLog* motionLog, LKContext* context,
                                    LKLocation location);
/* Accuracy 15 m for a fix from a signal log shorter than 5 s. */
LKLocation LKLaunchHaloFilter(const LKLog* signalLog, const LKLog* motionLog, LKContext* context, LKLocation location);

#ifdef __cplusplus
}
#endif

#endif
