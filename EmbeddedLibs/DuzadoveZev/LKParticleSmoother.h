/* The particle smoother: per map a set of particles that is weighted by the
   beacon readings, moved by pedometer and compass and resampled, slice by
   slice, over the time since the previous call. Its state is the context's
   particlePairs table. */
#ifndef DUZADOVEZEV_LKPARTICLESMOOTHER_H
#define DUZADOVEZEV_LKPARTICLESMOOTHER_H

#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKLog.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Processes the whole slices of particleSliceDuration since the map's last
   processed slice (at most particleMaxDuration back; a longer gap restarts
   the set) and returns the set's weighted mean, map 0; a call that
   completes no slice answers the unchanged set after the last one. LowSignal
   with zero fields when no set exists, or when neither the last slice nor the
   time since it holds a reading that gives a locator fix; NoInput
   when an input is missing (the motion log may be empty, not NULL) or the
   slice duration is not positive. */
LKLocation LKParticleSmoother(const LKMap* map, const LKLog* signalLog, const LKLog* motionLog, LKContext* context,
                              double time);

#ifdef __cplusplus
}
#endif

#endif
