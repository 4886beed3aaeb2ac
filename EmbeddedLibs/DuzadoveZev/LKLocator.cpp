/*
 * Turns the readings of one time window into a position on a map. LKLocator checks its inputs,
 * cuts the window and passes it to the configured locator. Both locators take the same few strong
 * beacons, with distances estimated from average RSSI, and differ in how they combine them:
 * inverse-distance weights or a box search. A window without a listed beacon ends as LowSignal,
 * and no state is kept between calls.
 */
#include "EmbeddedLibs/DuzadoveZev/LKLocator.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"
#include "EmbeddedLibs/DuzadoveZev/LKRSSIModel.h"

#include <cmath>

using lk::fixAt;
using lk::withStatus;

namespace {

constexpr int kBeaconsUsed = 3;

// Entries at index count and beyond are not initialised, so loops must stop at count.
struct ChosenBeacons {
    const LKBeacon* beacons[kBeaconsUsed];
    double distances[kBeaconsUsed];
    int count = 0;
};

// The strongest beacons of the window, by average RSSI. Readings of a beacon
// that the map does not list cannot be placed and are passed over.
ChosenBeacons chooseBeacons(const LKMap* map, const LKLog* window) {
    ChosenBeacons chosen;
    lk::OwnedArray perBeacon(LKSignalLogSplitMajorMinor(window));
    unsigned n = lk::length(perBeacon.array);
    // The split returns the strongest beacon first, so stopping at three keeps the strongest ones
    // the map lists. The chosen pointers refer to the map's own beacons and stay valid after the
    // split logs are released.
    for (unsigned i = 0; i < n && chosen.count < kBeaconsUsed; ++i) {
        const LKLog* beaconLog = lk::at<LKLog>(perBeacon.array, i);
        // Item 0 exists because the split creates a log only when it has a reading to put in it.
        const LKBeacon* beacon = LKMapGetBeacon(map, lk::at<LKSignal>(beaconLog->items, 0)->majorMinor);
        if (!beacon) continue;
        chosen.beacons[chosen.count] = beacon;
        chosen.distances[chosen.count] = LKDistanceForRSSI(LKSignalLogAverageRSSI(beaconLog));
        ++chosen.count;
    }
    return chosen;
}

} // namespace

extern "C" {

LKLocation LKLocator(const LKMap* map, const LKLog* signalLog, const LKContext* context, double start,
                     double duration) {
    if (!map || !signalLog || !context || !context->config) return withStatus(LKLocationStatusNoInput);
    lk::LogWindow window(signalLog, start, duration);
    switch (context->config->locationAlgorithm) {
    case 0: return LKWeightedAverageLocator(map, &window.log, context);
    case 1: return LKLeastSquaresLocator(map, &window.log, context);
    default: return withStatus(LKLocationStatusNoInput);
    }
}

LKLocation LKWeightedAverageLocator(const LKMap* map, const LKLog* signalLog, const LKContext* context) {
    if (!map || !signalLog || !context) return withStatus(LKLocationStatusNoInput);
    ChosenBeacons chosen = chooseBeacons(map, signalLog);
    if (chosen.count == 0) return withStatus(LKLocationStatusLowSignal);
    double s = 0;
    // Dividing by s makes the weights add up to 1. Distances 1, 2 and 4 give s = 1.75 and weights
    // of about 0.57, 0.29 and 0.14.
    for (int i = 0; i < chosen.count; ++i) s += 1 / chosen.distances[i];
    LKPoint point{0, 0};
    for (int i = 0; i < chosen.count; ++i) {
        point.x += chosen.beacons[i]->point.x / (chosen.distances[i] * s);
        point.y += chosen.beacons[i]->point.y / (chosen.distances[i] * s);
    }
    return fixAt(map, point);
}

LKLocation LKLeastSquaresLocator(const LKMap* map, const LKLog* signalLog, const LKContext* context) {
    if (!map || !signalLog || !context) return withStatus(LKLocationStatusNoInput);
    ChosenBeacons chosen = chooseBeacons(map, signalLog);
    if (chosen.count == 0) return withStatus(LKLocationStatusLowSignal);
    double minX = 0, minY = 0, maxX = map->maxX, maxY = map->maxY;
    // A pass keeps three quarters of each side, so a 40 m side falls below 1 m after 13 passes.
    // The limit of 25 bounds the work on larger maps.
    for (int iteration = 0; iteration < 25; ++iteration) {
        double w = maxX - minX, h = maxY - minY;
        LKPoint candidates[4] = {{minX + w / 4, minY + h / 4},
                                 {minX + w / 4, minY + 3 * h / 4},
                                 {minX + 3 * w / 4, minY + h / 4},
                                 {minX + 3 * w / 4, minY + 3 * h / 4}};
        double e[4];
        for (int k = 0; k < 4; ++k)
            e[k] = LKLeastSquaresError(chosen.beacons, chosen.distances, chosen.count, context, candidates[k]);
        bool lowX, lowY;
        // A candidate must be strictly better than the other three to win here; a tie for the
        // lowest error ends in the last branch.
        if (e[0] < e[1] && e[0] < e[2] && e[0] < e[3]) {
            lowX = true, lowY = true;
        } else if (e[1] < e[0] && e[1] < e[2] && e[1] < e[3]) {
            lowX = true, lowY = false;
        } else if (e[2] < e[0] && e[2] < e[1] && e[2] < e[3]) {
            lowX = false, lowY = true;
        } else {
            lowX = false, lowY = false;
        }
        // For a side from 0 to 40, the low choice keeps 0 to 30 and the high one 10 to 40. The
        // overlap lets later passes still move across the middle.
        if (lowX) maxX = minX + 3 * w / 4;
        else minX = minX + w / 4;
        if (lowY) maxY = minY + 3 * h / 4;
        else minY = minY + h / 4;
        if (std::fabs(maxX - minX) < 1 && std::fabs(maxY - minY) < 1) break;
    }
    return fixAt(map, LKPoint{minX + (maxX - minX) * 0.5, minY + (maxY - minY) * 0.5});
}

double LKLeastSquaresError(const LKBeacon* const* beacons, const double* distances, int n, const LKContext*,
                           LKPoint candidate) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        // Dividing by the variance makes less certain distances count less: a 3 m miss with
        // variance 2 adds 1.5 squared, or 2.25.
        double v = LKVarianceForRSSI(LKRSSIForDistance(distances[i]));
        double e = std::fabs(distances[i] - LKPointDistance(candidate, beacons[i]->point)) / v;
        sum += e * e;
    }
    return sum;
}

} // extern "C"
