/* The engine's entry point for positions. */
#ifndef DUZADOVEZEV_LKLOCATIONFUNC_H
#define DUZADOVEZEV_LKLOCATIONFUNC_H

#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKLog.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Votes for a map, locates and smooths on it, filters the result and stores
   it as the context's lastLocation. The motion log may be NULL when the
   configured smoother does not read it. Time is on the logs' clock, normally
   the end of the logs. Without a signal log or context: status NoInput, and
   nothing is stored. */
LKLocation LKLocationFunc(const LKLog* signalLog, const LKLog* motionLog, LKContext* context, double time);
/* The index (into both arrays) of the map the user is on, or -1. splitLogs
   is LKSignalLogFilterAndSplitMap of the same maps. Holds a newly picked map
   for mapFlapInterval seconds; otherwise ten one-second windows before time
   each vote for the map with the strongest beacon. */
int LKMapPicker(const UT_array* splitLogs, const UT_array* maps, LKContext* context, double time);

#ifdef __cplusplus
}
#endif

#endif
