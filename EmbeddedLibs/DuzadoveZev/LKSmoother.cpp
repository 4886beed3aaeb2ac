/*
 * Turns several locator fixes from overlapping or adjacent stretches of the signal log into one
 * position. LKSmoother picks the algorithm from the configuration; the two simple smoothers here
 * lay out their windows with windowsFor, ask LKLocator for a fix in each, newest first, and
 * average the points. The pedometer and compass readings reduce a stretch of the motion log to one
 * number plus a validity flag, which callers must check because 0 is also a real reading.
 */
#include "EmbeddedLibs/DuzadoveZev/LKSmoother.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"
#include "EmbeddedLibs/DuzadoveZev/LKKalmanSmoother.h"
#include "EmbeddedLibs/DuzadoveZev/LKLocator.h"
#include "EmbeddedLibs/DuzadoveZev/LKParticleSmoother.h"

#include <cmath>

using lk::fixAt;
using lk::withStatus;

namespace {

// The locator windows of a simple smoother: window i (0 newest) starts at
// time - sliceDuration - i * sliceSpacing and lasts sliceDuration.
struct Windows {
    int count = 0; // 0: the configuration gives no windows
    double sliceDuration = 0;
    double sliceSpacing = 0;
    double time = 0;
    // Windows overlap when the spacing is shorter than the slice: with time 100, slice 4 and
    // spacing 2 they start at 96, 94, 92 and so on.
    double start(int i) const { return time - sliceDuration - i * sliceSpacing; }
};

// Fits as many windows as the log's age allows, up to the configured duration. A usable
// configuration gives at least one window, even when the log is younger than a slice.
Windows windowsFor(int duration, int sliceDuration, int sliceSpacing, const LKLog* signalLog, double time) {
    Windows windows;
    // An edited configuration may hold zero or negative lengths; they define
    // no window rather than dividing by zero.
    if (sliceDuration <= 0 || sliceSpacing <= 0) return windows;
    double covered = time - signalLog->start;
    // Also catches a NaN or infinite age, which must not reach the conversion to int below.
    if (std::isnan(covered) || covered > duration) covered = duration;
    // The last window has to start within the covered time: with 10 s covered, slice 4 and spacing
    // 2 this gives 3 + 1 = 4 windows, the oldest starting exactly 10 s back.
    double n = std::trunc((covered - sliceDuration) / sliceSpacing) + 1;
    windows.count = n < 1 ? 1 : static_cast<int>(n);
    windows.sliceDuration = sliceDuration;
    windows.sliceSpacing = sliceSpacing;
    windows.time = time;
    return windows;
}

} // namespace

extern "C" {

LKLocation LKSmoother(const LKMap* map, const LKLog* signalLog, const LKLog* motionLog, LKContext* context,
                      double time) {
    // The context is checked here because the selector is read from it; the map and logs are
    // passed on unchecked.
    if (!context || !context->config) return withStatus(LKLocationStatusNoInput);
    switch (context->config->smoothingAlgorithm) {
    case 0: return LKRunningAverageSmoother(map, signalLog, motionLog, context, time);
    case 1: return LKAccerometerSmoother(map, signalLog, motionLog, context, time);
    case 2: return LKKalmanSmoother(map, signalLog, motionLog, context, time);
    case 3: return LKParticleSmoother(map, signalLog, motionLog, context, time);
    default: return withStatus(LKLocationStatusNoInput);
    }
}

LKLocation LKRunningAverageSmoother(const LKMap* map, const LKLog* signalLog, const LKLog*, LKContext* context,
                                    double time) {
    if (!map || !signalLog || !context || !context->config) return withStatus(LKLocationStatusNoInput);
    const LKConfig* config = context->config;
    Windows windows = windowsFor(config->runningAverageDuration, config->runningAverageSliceDuration,
                                 config->runningAverageSliceSpacing, signalLog, time);
    if (windows.count == 0) return withStatus(LKLocationStatusNoInput);
    double sx = 0, sy = 0;
    int fixes = 0;
    for (int i = 0; i < windows.count; ++i) {
        LKLocation fix = LKLocator(map, signalLog, context, windows.start(i), windows.sliceDuration);
        // A window without a fix is left out of both the sum and the divisor, so it does not pull
        // the mean towards the origin.
        if (fix.status != LKLocationStatusFix) continue;
        sx += fix.point.x;
        sy += fix.point.y;
        ++fixes;
    }
    if (fixes == 0) return withStatus(LKLocationStatusLowSignal);
    return fixAt(map, LKPoint{sx / fixes, sy / fixes});
}

// Walks from the newest window back, lowering the weight at each window with movement, so that
// positions from before the user moved count less. The order matters: the weight carries over from
// each window to the next older one.
LKLocation LKAccerometerSmoother(const LKMap* map, const LKLog* signalLog, const LKLog* motionLog, LKContext* context,
                                 double time) {
    if (!map || !signalLog || !motionLog || !context || !context->config) return withStatus(LKLocationStatusNoInput);
    const LKConfig* config = context->config;
    Windows windows = windowsFor(config->accelerometerDuration, config->accelerometerSliceDuration,
                                 config->accelerometerSliceSpacing, signalLog, time);
    if (windows.count == 0) return withStatus(LKLocationStatusNoInput);
    double weight = 1, sumWeight = 0, sx = 0, sy = 0;
    for (int i = 0; i < windows.count; ++i) {
        double start = windows.start(i);
        bool valid = false;
        // The motion stretch lasts one spacing, not one slice, so it ends where the next newer
        // window starts and no movement is counted twice.
        double walked = LKPedometer(motionLog, context, &valid, start, windows.sliceSpacing);
        // A missing motion reading counts as walking. With the pedometer disabled the weights
        // therefore run 0.75, 0.5, 0.25 and the fourth window ends the loop.
        if (walked > 0 || !valid) weight = weight > 0.25 ? weight - 0.25 : 0;
        // The weight never rises again, so older windows add nothing.
        if (weight == 0) break;
        LKLocation fix = LKLocator(map, signalLog, context, start, windows.sliceDuration);
        if (fix.status != LKLocationStatusFix) {
            // A failed fix gives itself and every older window no weight.
            break;
        }
        sumWeight += weight;
        sx += weight * fix.point.x;
        sy += weight * fix.point.y;
    }
    // The newest window weighs at least 0.75, so the sum is zero only when that window had no fix.
    if (sumWeight == 0) return withStatus(LKLocationStatusLowSignal);
    return fixAt(map, LKPoint{sx / sumWeight, sy / sumWeight});
}

double LKPedometer(const LKLog* motionLog, const LKContext* context, bool* valid, double start, double duration) {
    *valid = false;
    if (!motionLog || !context || !context->config || !context->config->pedometerEnabled) return 0;
    lk::LogWindow window(motionLog, start, duration);
    unsigned n = lk::length(window.log.items);
    if (n == 0) return 0;
    *valid = true;
    // One strong sample is enough to make the whole stretch count as walked; how long the movement
    // lasted is not measured.
    double largest = 0;
    for (unsigned i = 0; i < n; ++i) {
        double magnitude = LKMotionMagnitude(*lk::at<LKMotion>(window.log.items, i));
        if (magnitude > largest) largest = magnitude;
    }
    return largest > 0.12 ? 1.0 * duration : 0;
}

double LKCompass(const LKMap* map, const LKLog* motionLog, const LKContext* context, bool* valid, double start,
                 double duration) {
    *valid = false;
    // The map's north is a pointer and may be null; without it a heading cannot be related to the
    // map's axes.
    if (!map || !map->north || !motionLog || !context || !context->config || !context->config->compassEnabled) return 0;
    lk::LogWindow window(motionLog, start, duration);
    if (lk::length(window.log.items) == 0) return 0;
    *valid = true;
    // The mean is in degrees and north in radians, hence the conversion first. The sum is not
    // wrapped: a mean of 350 with a north of 0.5 gives about 6.61, more than a full turn.
    return LKMotionLogAverageHeading(&window.log) / 180 * M_PI + *map->north;
}

} // extern "C"
