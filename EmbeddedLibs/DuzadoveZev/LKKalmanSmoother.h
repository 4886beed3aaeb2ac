/* The Kalman smoother: one position filter per map, kept in the context's
   kalmanPairs table and driven slice by slice by locator fixes, the
   pedometer and the compass. */
#ifndef DUZADOVEZEV_LKKALMANSMOOTHER_H
#define DUZADOVEZEV_LKKALMANSMOOTHER_H

#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKLog.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Replays the time since the map's previous call (at most kalmanMaxDuration;
   a longer gap drops the filter) in slices of kalmanSliceDuration: each
   slice's fix corrects the map's filter (the first fix creates it) and the
   motion of a window starting 1.5 s before the slice predicts it forward.
   Time not filling a whole slice is carried into the next call.

   The result is the filtered position with status Fix, accuracy 0, the map's
   integerKey and the filter's thetaOffset as headingBias; the map's table
   entry then holds the covariance ellipse and, when the last slice had one,
   its raw fix. When there is no filter, or when neither the last slice (none
   when no slice ran) nor the time since it holds a reading that gives a
   locator fix, the result is status LowSignal with every other field zero
   and the entry's fix and ellipse are kept; so is a call dated before the
   last slice. A filter whose covariance breaks down is dropped and a new one
   starts at the next fix. Missing input, or a slice length that is
   not positive and finite, gives status NoInput. */
LKLocation LKKalmanSmoother(const LKMap* map, const LKLog* signalLog, const LKLog* motionLog, LKContext* context,
                            double time);

#ifdef __cplusplus
}
#endif

#endif
