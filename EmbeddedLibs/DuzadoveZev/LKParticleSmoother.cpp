#include "EmbeddedLibs/DuzadoveZev/LKParticleSmoother.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"
#include "EmbeddedLibs/DuzadoveZev/LKLocator.h"
#include "EmbeddedLibs/DuzadoveZev/LKParticleFilter.h"
#include "EmbeddedLibs/DuzadoveZev/LKSmoother.h"

#include <cmath>
#include <utility>

using lk::withStatus;

namespace {

// The motion of a slice is read from a window this much earlier than the
// slice's beacon readings.
constexpr double kMotionLead = 1.5;
// Length of the locator window that ends each slice.
constexpr double kLocatorWindow = 1.0;

LKMapParticlePair* pairFor(LKContext* context, int key) {
    LKMapParticlePair* pair = nullptr;
    HASH_FIND_INT(context->particlePairs, &key, pair);
    if (pair) return pair;
    pair = lk::newZeroed<LKMapParticlePair>();
    LKMapParticlePairInit(pair);
    pair->map = key;
    HASH_ADD_INT(context->particlePairs, map, pair);
    return pair;
}

// The beacons of the map heard in [start, start + duration), strongest mean
// first, with their mean strengths.
void collectBeacons(LKMapParticlePair* pair, const LKMap* map, const LKLog* signalLog, double start, double duration) {
    utarray_clear(pair->beacons);
    utarray_clear(pair->rssi);
    lk::LogWindow window(signalLog, start, duration);
    lk::OwnedArray perBeacon(LKSignalLogSplitMajorMinor(&window.log));
    unsigned n = lk::length(perBeacon.array);
    for (unsigned i = 0; i < n; ++i) {
        const LKLog* beaconLog = lk::at<LKLog>(perBeacon.array, i);
        if (lk::length(beaconLog->items) == 0) continue;
        const LKBeacon* beacon = LKMapGetBeacon(map, lk::at<LKSignal>(beaconLog->items, 0)->majorMinor);
        if (!beacon) continue;
        double rssi = LKSignalLogAverageRSSI(beaconLog);
        utarray_push_back(pair->beacons, beacon);
        utarray_push_back(pair->rssi, &rssi);
    }
}

void createSets(LKMapParticlePair* pair, const LKContext* context, LKPoint at) {
    pair->particles = LKParticleCreate(context, at.x, at.y);
    lk::freeArray(pair->spare);
    pair->spare = lk::newArray(&LKParticleIcd);
    utarray_resize(pair->spare, lk::length(pair->particles));
}

} // namespace

extern "C" {

LKLocation LKParticleSmoother(const LKMap* map, const LKLog* signalLog, const LKLog* motionLog, LKContext* context,
                              double time) {
    if (!map || !signalLog || !motionLog || !context || !context->config) return withStatus(LKLocationStatusNoInput);
    const LKConfig* config = context->config;
    const double slice = config->particleSliceDuration;
    // An edited configuration may hold a slice of (almost) no length; it
    // defines no slices.
    if (!(slice >= lk::kMinimumSliceDuration)) return withStatus(LKLocationStatusNoInput);

    LKMapParticlePair* pair = pairFor(context, map->integerKey);
    double start = signalLog->start > pair->time ? signalLog->start : pair->time;
    if (time - start > config->particleMaxDuration) {
        start = time - config->particleMaxDuration;
        lk::freeArray(pair->particles);
        lk::freeArray(pair->spare);
    }
    // A time before the last processed slice has no slice to process.
    double whole = std::floor((time - start) / slice);
    long slices = whole > 0 ? static_cast<long>(whole) : 0;
    pair->time = start + slices * slice;

    // A call less than a slice after the last processed one (the location
    // services call every 0.95 to 1.05 s) leaves the set as it was: it
    // answers what the last slice found, not a window after the call's time
    // that holds no reading yet.
    LKLocation fix = slices > 0 ? LKLocation{} : pair->location;
    for (long j = 0; j < slices; ++j) {
        double sliceStart = start + j * slice;
        fix = LKLocator(map, signalLog, context, sliceStart + slice - kLocatorWindow, kLocatorWindow);
        if (fix.status == LKLocationStatusFix) {
            if (pair->particles) {
                collectBeacons(pair, map, signalLog, sliceStart, slice);
                LKParticleUpdate(pair->particles, pair->beacons, pair->rssi, context);
            } else {
                createSets(pair, context, fix.point);
            }
        }
        if (!pair->particles) continue;
        bool walkedValid = false, headingValid = false;
        double walked = LKPedometer(motionLog, context, &walkedValid, sliceStart - kMotionLead, slice);
        double heading = LKCompass(map, motionLog, context, &headingValid, sliceStart - kMotionLead, slice);
        LKParticlePredict(pair->particles, headingValid ? &heading : nullptr, walkedValid ? &walked : nullptr, map,
                          context);
        if (!pair->spare) pair->spare = lk::newArray(&LKParticleIcd); // the resampler sizes it
        if (LKParticleResample(pair->particles, pair->spare, context)) std::swap(pair->particles, pair->spare);
    }
    pair->location = fix;
    if (!pair->particles) return withStatus(LKLocationStatusLowSignal);
    // Readings after the last whole slice wait for the next call, but they
    // are signal: a last slice without readings is low signal only when none
    // came since.
    if (fix.status != LKLocationStatusFix &&
        LKLocator(map, signalLog, context, pair->time, time - pair->time).status != LKLocationStatusFix)
        return withStatus(LKLocationStatusLowSignal);
    return LKParticleState(pair->particles, context);
}

} // extern "C"
