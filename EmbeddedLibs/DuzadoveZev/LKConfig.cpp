#include "EmbeddedLibs/DuzadoveZev/LKConfig.h"

#include <cmath>
#include <cstring>

extern "C" {

LKConfig* LKDefaultConfig(LKConfig* config) {
    std::memset(config, 0, sizeof *config);
    config->locationAlgorithm = 0;
    config->smoothingAlgorithm = 3;
    config->runningAverageDuration = 5;
    config->runningAverageSliceDuration = 3;
    config->runningAverageSliceSpacing = 1;
    config->accelerometerDuration = 30;
    config->accelerometerSliceDuration = 3;
    config->accelerometerSliceSpacing = 1;
    config->kalmanSliceDuration = 1.0;
    config->kalmanMaxDuration = 15.0;
    config->kalmanMeasurementCovariance = 15.0;
    config->kalmanMovingCovariance = 2.0;
    config->kalmanStationaryCovariance = 0.1;
    config->particleSliceDuration = 1.0;
    config->particleMaxDuration = 15.0;
    config->particleCount = 1000;
    config->particleBeaconsToUse = 3;
    config->particleInitialPositionNoise = 15.0;
    config->particleInitialHeadingNoise = M_PI / 4;
    config->particleHeadingNoise = M_PI / 2;
    config->particleSystemHeadingNoise = M_PI / 100;
    config->particleMovingNoiseNoCompass = 2.5;
    config->particleMovingNoiseCompass = 1.0;
    // Stored configurations, servers and hosts rely on this one too; the
    // accuracy benchmark shows 1.2 m, which follows stepless movement better.
    config->particleStationaryNoise = 0.5;
    config->particleMinVelocity = 0.25;
    config->particleMaxVelocity = 1.5;
    config->particleSlamEnabled = true;
    config->particleGraphEnabled = true;
    config->particleGraphWeight = 10.0;
    config->particleGraphMaxRatio = 2.0;
    config->particleGraphMaxDistance = 2.0;
    config->mapFlapInterval = 10.0;
    config->filterExclusionZones = true;
    config->maxDistanceChange = 10.0;
    // Stored configurations, servers and hosts rely on this dead band; a
    // livelier one (the accuracy benchmark shows 0.5 m) is theirs to set.
    config->minDistanceChange = 2.0;
    config->maxHeadingBias = M_PI / 2;
    config->showLaunchAccuracyHalo = true;
    config->compassEnabled = true;
    config->pedometerEnabled = true;
    return config;
}

LKConfig* LKFastConfig(LKConfig* config) {
    std::memset(config, 0, sizeof *config);
    config->locationAlgorithm = 0;
    config->smoothingAlgorithm = 0;
    config->runningAverageDuration = 5;
    config->runningAverageSliceDuration = 3;
    config->runningAverageSliceSpacing = 1;
    return config;
}

} // extern "C"
