/*
 * Exposes the lk:: RSSI arithmetic through C functions; only the variance polynomial is worked out
 * here.
 */
#include "EmbeddedLibs/DuzadoveZev/LKRSSIModel.h"

#include "EmbeddedLibs/DuzadoveZev/LKParticleMath.h"

extern "C" {

double LKDistanceForRSSI(double rssi) { return lk::distanceForRSSI(rssi); }

double LKVarianceForRSSI(double rssi) {
    double v = 0.06099 * rssi * rssi + 8.331 * rssi + 307.2;
    return v < 1 ? 1 : v;
}

double LKRSSIForDistance(double distance) { return lk::rssiForDistance(distance); }

double LKProbabilityDensityForRSSI(double rssi, double distance) {
    // The deviation comes from the reading alone, and the scale must be built from that same
    // deviation.
    double deviation = lk::densityDeviation(rssi);
    return lk::density(lk::densityScale(deviation), deviation, distance);
}

} // extern "C"
