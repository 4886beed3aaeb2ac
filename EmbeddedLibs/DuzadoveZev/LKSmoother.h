/* Smoothers: several locator windows (and, for the motion-aware ones, the
   device's motion) into the position of the current call; and the pedometer
   and compass readings that the motion-aware smoothers share. */
#ifndef DUZADOVEZEV_LKSMOOTHER_H
#define DUZADOVEZEV_LKSMOOTHER_H

#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKLog.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the smoother that the configuration's smoothingAlgorithm names. */
LKLocation LKSmoother(const LKMap* map, const LKLog* signalLog, const LKLog* motionLog, LKContext* context,
                      double time);
/* Plain mean of the window fixes; the motion log is not read. */
LKLocation LKRunningAverageSmoother(const LKMap* map, const LKLog* signalLog, const LKLog* motionLog,
                                    LKContext* context, double time);
/* Weighted mean of the window fixes; windows in which the user moves, and
   all older ones, weigh less. */
LKLocation LKAccerometerSmoother(const LKMap* map, const LKLog* signalLog, const LKLog* motionLog, LKContext* context,
                                 double time);
/* Metres walked in [start, start + duration): the duration (1 m/s) when any
   sample's user acceleration exceeds 0.12 g, else 0. valid tells whether the
   reading exists (pedometer enabled and samples in the window). */
double LKPedometer(const LKLog* motionLog, const LKContext* context, bool* valid, double start, double duration);
/* Mean true heading of [start, start + duration) plus the map's north, in
   radians. valid tells whether the reading exists (compass enabled, the map
   has a north and samples in the window). */
double LKCompass(const LKMap* map, const LKLog* motionLog, const LKContext* context, bool* valid, double start,
                 double duration);

#ifdef __cplusplus
}
#endif

#endif
