// The arithmetic the particle filter does for every particle and beacon,
// inline for its inner loop. LKRSSIForDistance, LKProbabilityDensityForRSSI,
// LKPointDecompose and LKKalmanSlam are these definitions, so the loop and
// the public functions give the same numbers to the last bit. Internal to the
// engine.
#pragma once

#include <cmath>

namespace lk {

// See LKDistanceForRSSI.
inline double distanceForRSSI(double rssi) {
    double d = 0.011 * rssi * rssi + 1.166 * rssi + 32.257;
    return d < 1 ? 1 : d;
}

// See LKRSSIForDistance.
inline double rssiForDistance(double distance) {
    if (distance < 1.36) return -53;
    return -53 - 0.426 * std::sqrt(500 * distance - 679);
}

// The deviation of the reading's density over distance, and the density's
// factor for that deviation: both depend on the strength alone.
inline double densityDeviation(double rssi) {
    double d = distanceForRSSI(rssi);
    return std::sqrt(d * d);
}
inline double densityScale(double deviation) { return 100 * (0.3989422804014327 / deviation); }

// See LKProbabilityDensityForRSSI.
inline double density(double scale, double deviation, double distance) {
    double z = distance / deviation;
    return scale * std::exp(-0.5 * z * z);
}

// See LKPointDecompose; dx, dy are p - q.
inline void decompose(double share[4], double dx, double dy) {
    double s = std::fabs(dx) + std::fabs(dy);
    if (!(s > 0)) {
        share[0] = share[1] = share[2] = share[3] = 0;
        return;
    }
    share[0] = dy > 0 ? dy / s : 0;
    share[1] = dx > 0 ? dx / s : 0;
    share[2] = dy > 0 ? 0 : -dy / s;
    share[3] = dx > 0 ? 0 : -dx / s;
}

// See LKKalmanSlam. Answers the learned offset offsetSum / weight after the
// step, which one division gives: when the weight is brought back to 1 the
// sum becomes that quotient, and only a clamped sum needs a second one.
inline double slamStep(double* offsetSum, double* weight, double difference, double informationWeight) {
    double sum = *offsetSum + difference * informationWeight;
    double w = *weight + informationWeight;
    double offset = sum / w;
    if (w > 1) {
        sum = offset;
        w = 1;
    }
    // The sign of 10 * w is that of w, so a sum clamped from above never
    // reads as below -10.
    if (offset > 10) {
        sum = 10 * w;
        offset = sum / w;
    } else if (offset < -10) {
        sum = -10 * w;
        offset = sum / w;
    }
    *offsetSum = sum;
    *weight = w;
    return offset;
}

} // namespace lk
