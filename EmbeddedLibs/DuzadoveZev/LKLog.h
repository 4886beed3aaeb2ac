/* Logs: what the engine learns about the world. A signal log of beacon
   readings, a motion log of device-motion samples, a path log of ground-truth
   positions. Items are in ascending timestamp order; all times are seconds on
   one monotonic clock.

   Operations that return a new LKLog give the caller one zeroed heap record:
   release it with LKLogDeinit, then free(). A returned array of logs is
   released with utarray_free, which deinitialises every log. */
#ifndef DUZADOVEZEV_LKLOG_H
#define DUZADOVEZEV_LKLOG_H

#include "EmbeddedLibs/DuzadoveZev/LKLocation.h"
#include "EmbeddedLibs/DuzadoveZev/LKMap.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum LKLogKind { LKLogKindMotion = 0, LKLogKindSignal = 1, LKLogKindPath = 2 } LKLogKind;

typedef struct LKSignal {
    double timestamp;
    uint32_t majorMinor;
    double rssi; /* dBm, the beacon's RSSI offset already added */
} LKSignal;

typedef struct LKMotion {
    double timestamp;
    double userAccelerationX; /* g */
    double userAccelerationY;
    double userAccelerationZ;
    double trueHeading; /* degrees */
} LKMotion;

typedef struct LKPathPoint {
    double timestamp;
    LKPoint point; /* metres */
    int map;       /* integerKey of the map the point lies on */
} LKPathPoint;

typedef struct LKLog {
    double start;    /* start of the period the log covers */
    double duration; /* length of that period */
    int kind;        /* LKLogKind */
    UT_array* items; /* LKMotion, LKSignal or LKPathPoint by kind */
} LKLog;

extern const UT_icd LKSignalIcd;
extern const UT_icd LKMotionIcd;
extern const UT_icd LKPathPointIcd;
extern const UT_icd LKSignalLogIcd;
extern const UT_icd LKMotionLogIcd;
extern const UT_icd LKPathLogIcd;

void LKSignalLogInit(LKLog* log);
void LKMotionLogInit(LKLog* log);
void LKPathLogInit(LKLog* log);
/* Kind 0 motion, 1 signal, 2 path; any other kind leaves the log untouched. */
void LKLogInit(LKLog* log, int kind);
void LKLogCopy(LKLog* destination, const LKLog* source);
void LKLogDeinit(LKLog* log);

/* The items of [start, start + duration), in a new log whose period is the
   window clipped to the source's period. */
LKLog* LKLogSplitDuration(const LKLog* log, double start, double duration);
/* Mean RSSI; 0 for an empty log. */
double LKSignalLogAverageRSSI(const LKLog* log);
/* One signal log per map of the array, same order: each reading goes to the
   last map that lists its beacon, and only when its RSSI is below -20 dBm. */
UT_array* LKSignalLogFilterAndSplitMap(const LKLog* log, const UT_array* maps);
/* -1 when a has the higher average RSSI, 1 when b has, 0 when equal. */
int LKSignalLogCompare(const LKLog* a, const LKLog* b);
/* One signal log per beacon, highest average RSSI first. */
UT_array* LKSignalLogSplitMajorMinor(const LKLog* log);
double LKMotionMagnitude(LKMotion motion);
/* Circular mean of the headings in degrees, in [0, 360); 0 for an empty log. */
double LKMotionLogAverageHeading(const LKLog* log);
/* Position on the path at that time, interpolated between the points around
   it; LKLocationStatusInitial outside the path. */
LKLocation LKPathLogInterpolatedPosition(const LKLog* log, double time);

#ifdef __cplusplus
}
#endif

#endif
