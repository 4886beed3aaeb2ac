/* Every tunable of the engine. The diagnostics read and edit the fields one by
   one, so their names, types and order are interface. Times are seconds,
   distances metres, angles radians. */
#ifndef DUZADOVEZEV_LKCONFIG_H
#define DUZADOVEZEV_LKCONFIG_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LKConfig {
    int locationAlgorithm;  /* 0 weighted average, 1 least squares */
    int smoothingAlgorithm; /* 0 running average, 1 accelerometer, 2 Kalman, 3 particle */
    int runningAverageDuration;
    int runningAverageSliceDuration;
    int runningAverageSliceSpacing;
    int accelerometerDuration;
    int accelerometerSliceDuration;
    int accelerometerSliceSpacing;
    double kalmanSliceDuration;
    double kalmanMaxDuration;
    double kalmanMeasurementCovariance;
    double kalmanMovingCovariance;
    double kalmanStationaryCovariance;
    double particleSliceDuration;
    double particleMaxDuration;
    int particleCount;
    int particleBeaconsToUse;
    double particleInitialPositionNoise;
    double particleInitialHeadingNoise;
    double particleHeadingNoise;
    double particleSystemHeadingNoise;
    double particleMovingNoiseNoCompass;
    double particleMovingNoiseCompass;
    double particleStationaryNoise;
    double particleMinVelocity;
    double particleMaxVelocity;
    bool particleSlamEnabled;
    bool particleGraphEnabled;
    double particleGraphWeight;
    double particleGraphMaxRatio;
    double particleGraphMaxDistance;
    double mapFlapInterval;
    bool filterExclusionZones;
    double maxDistanceChange;
    double minDistanceChange;
    double maxHeadingBias;
    bool showLaunchAccuracyHalo;
    bool compassEnabled;
    bool pedometerEnabled;
} LKConfig;

/* Clear the record, then set the defaults; returns config. */
LKConfig* LKDefaultConfig(LKConfig* config);
/* Clear the record, then set the quick one-shot values: weighted average,
   running average 5/3/1; everything else zero or false. Returns config. */
LKConfig* LKFastConfig(LKConfig* config);

#ifdef __cplusplus
}
#endif

#endif
