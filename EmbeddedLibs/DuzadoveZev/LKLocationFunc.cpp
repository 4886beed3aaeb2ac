/*
 * Turns the raw logs into one location: the signal log is split per map, a vote picks the map, the
 * smoother locates on it and the filters correct the result. Log and map share one index
 * throughout, so both arrays must keep the same order. The context carries the picked map and the
 * last result from call to call.
 */
#include "EmbeddedLibs/DuzadoveZev/LKLocationFunc.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"
#include "EmbeddedLibs/DuzadoveZev/LKLocationFilters.h"
#include "EmbeddedLibs/DuzadoveZev/LKSmoother.h"

#include <cmath>

namespace {

constexpr int kVoteWindows = 10;

// Average RSSI of the strongest beacon in the window, or false when no beacon
// was heard.
bool strongestBeaconLevel(const LKLog* mapLog, double start, double* level) {
    lk::LogWindow window(mapLog, start, 1.0);
    if (lk::length(window.log.items) == 0) return false;
    lk::OwnedArray perBeacon(LKSignalLogSplitMajorMinor(&window.log));
    *level = LKSignalLogAverageRSSI(lk::at<LKLog>(perBeacon.array, 0));
    return true;
}

} // namespace

extern "C" {

// Returns an index into maps, not a map key, or -1 when no window gives a vote; the remembered map
// then stays as it was.
int LKMapPicker(const UT_array* splitLogs, const UT_array* maps, LKContext* context, double time) {
    if (!context || !context->config) return -1;
    unsigned mapCount = lk::length(maps);
    if (lk::length(splitLogs) < mapCount) mapCount = lk::length(splitLogs);
    const LKConfig* config = context->config;

    // Holds the last pick even if it is silent now. With an interval of 5 and a pick at 100,
    // voting resumes at 105. A held map that has left the list falls through to the vote.
    if (context->lastMapKey != -1 && config->mapFlapInterval > time - context->lastMapPickTime) {
        for (unsigned m = 0; m < mapCount; ++m)
            if (lk::at<LKMap>(maps, m)->integerKey == context->lastMapKey) return static_cast<int>(m);
    }

    lk::ScratchArray<int> votes(mapCount);
    for (int w = 0; w < kVoteWindows; ++w) {
        // One-second windows starting at time - 10 up to time - 1.
        double start = time - kVoteWindows + w;
        int best = -1;
        // Whole decibels: a later map must beat the earlier best's truncated level.
        double bestLevel = -100;
        for (unsigned m = 0; m < mapCount; ++m) {
            double level;
            if (!strongestBeaconLevel(lk::at<LKLog>(splitLogs, m), start, &level)) continue;
            if (level > bestLevel) {
                best = static_cast<int>(m);
                // Truncation raises a negative level: after -70.6 the bar is -70, so a later map
                // at -70.3 loses.
                bestLevel = std::trunc(level);
            }
        }
        if (best != -1) ++votes[best];
    }

    int picked = -1, most = 0;
    for (unsigned m = 0; m < mapCount; ++m) {
        // Strictly more votes are needed, so a tie goes to the earlier map.
        if (votes[m] > most) {
            most = votes[m];
            picked = static_cast<int>(m);
        }
    }
    if (picked != -1) {
        int key = lk::at<LKMap>(maps, static_cast<unsigned>(picked))->integerKey;
        // The time changes only on a switch, so picking the same map again does not extend the
        // hold.
        if (key != context->lastMapKey) {
            context->lastMapKey = key;
            context->lastMapPickTime = time;
        }
    }
    return picked;
}

LKLocation LKLocationFunc(const LKLog* signalLog, const LKLog* motionLog, LKContext* context, double time) {
    LKLocation result{};
    if (!signalLog || !context || !context->config || !context->maps) {
        result.status = LKLocationStatusNoInput;
        return result;
    }
    result.status = LKLocationStatusLowSignal;
    {
        lk::OwnedArray split(LKSignalLogFilterAndSplitMap(signalLog, context->maps));
        int index = LKMapPicker(split.array, context->maps, context, time);
        if (index != -1) {
            const LKMap* map = lk::at<LKMap>(context->maps, static_cast<unsigned>(index));
            result =
                LKSmoother(map, lk::at<LKLog>(split.array, static_cast<unsigned>(index)), motionLog, context, time);
            result.map = map->integerKey;
        }
    }
    result = LKNaNFilter(signalLog, motionLog, context, result);
    result = LKExclusionZoneFilter(signalLog, motionLog, context, result);
    result = LKLimitMovementFilter(signalLog, motionLog, context, result);
    result = LKLimitHeadingBiasFilter(signalLog, motionLog, context, result);
    // Stored after filtering, so the next call limits movement against the corrected point. A
    // result without a fix is stored too and lifts that limit once.
    context->lastLocation = result;
    return result;
}

} // extern "C"
