#include "EmbeddedLibs/DuzadoveZev/LKRSSIModel.h"

#include <cmath>

extern "C" {

double LKDistanceForRSSI(double rssi) {
    double d = 0.011 * rssi * rssi + 1.166 * rssi + 32.257;
    return d < 1 ? 1 : d;
}

double LKVarianceForRSSI(double rssi) {
    double v = 0.06099 * rssi * rssi + 8.331 * rssi + 307.2;
    return v < 1 ? 1 : v;
}

double LKRSSIForDistance(double distance) {
    if (distance < 1.36) return -53;
    return -53 - 0.426 * std::sqrt(500 * distance - 679);
}

double LKProbabilityDensityForRSSI(double rssi, double distance) {
    double d = LKDistanceForRSSI(rssi);
    double sigma = std::sqrt(d * d);
    double z = distance / sigma;
    return 100 * (0.3989422804014327 / sigma) * std::exp(-0.5 * z * z);
}

} // extern "C"
