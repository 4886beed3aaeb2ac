#include "EmbeddedLibs/DuzadoveZev/LKKalmanSmoother.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"
#include "EmbeddedLibs/DuzadoveZev/LKKalmanFilter.h"
#include "EmbeddedLibs/DuzadoveZev/LKLocator.h"
#include "EmbeddedLibs/DuzadoveZev/LKSmoother.h"

#include <cmath>

using lk::withStatus;

namespace {

// The motion window of a slice starts this long before the slice.
constexpr double kMotionLead = 1.5;

LKMapKalmanPair* pairFor(LKContext* context, int key) {
    LKMapKalmanPair* pair = nullptr;
    HASH_FIND_INT(context->kalmanPairs, &key, pair);
    if (pair) return pair;
    pair = lk::newZeroed<LKMapKalmanPair>();
    pair->map = key;
    HASH_ADD_INT(context->kalmanPairs, map, pair);
    return pair;
}

void dropFilter(LKMapKalmanPair* pair) {
    LKDestroyFilter(pair->filter);
    pair->filter = nullptr;
}

} // namespace

extern "C" {

LKLocation LKKalmanSmoother(const LKMap* map, const LKLog* signalLog, const LKLog* motionLog, LKContext* context,
                            double time) {
    if (!map || !signalLog || !context || !context->config) return withStatus(LKLocationStatusNoInput);
    const LKConfig* config = context->config;
    const double slice = config->kalmanSliceDuration;
    const double maxDuration = config->kalmanMaxDuration;
    // An edited configuration may hold lengths that define no slices.
    if (!(slice >= lk::kMinimumSliceDuration) || !std::isfinite(slice) || !std::isfinite(maxDuration) ||
        !std::isfinite(time))
        return withStatus(LKLocationStatusNoInput);

    LKMapKalmanPair* pair = pairFor(context, map->integerKey);
    double start = pair->time;
    if (signalLog->start > start) start = signalLog->start;
    double span = time - start;
    if (span > maxDuration) {
        span = maxDuration;
        start = time - maxDuration;
        dropFilter(pair);
    }
    const double slices = std::floor(span / slice);
    pair->time = start + slices * slice;

    LKLocation fix = withStatus(LKLocationStatusInitial);
    for (double i = 0; i < slices; ++i) {
        const double t = start + i * slice;
        fix = LKLocator(map, signalLog, context, t, slice);
        if (fix.status == LKLocationStatusFix) {
            if (!pair->filter) pair->filter = LKCreateFilter(fix.point.x, fix.point.y, 0);
            else if (!LKUpdate(pair->filter, fix.point.x, fix.point.y, config->kalmanMeasurementCovariance))
                dropFilter(pair); // start over from the next fix
        }
        bool pedometer = false, compass = false;
        const double distance = LKPedometer(motionLog, context, &pedometer, t - kMotionLead, slice);
        const double heading = LKCompass(map, motionLog, context, &compass, t - kMotionLead, slice);
        if (pair->filter && !LKPredict(pair->filter, compass, pedometer, heading, distance,
                                       config->kalmanMovingCovariance, config->kalmanStationaryCovariance))
            dropFilter(pair);
    }

    if (!pair->filter) return withStatus(LKLocationStatusLowSignal);
    // Readings after the last whole slice wait for the next call, but they
    // are signal: a last slice without a fix is low signal only when none
    // came since. A call dated before the last slice has no "since".
    if (fix.status != LKLocationStatusFix &&
        (span < 0 || LKLocator(map, signalLog, context, pair->time, time - pair->time).status != LKLocationStatusFix))
        return withStatus(LKLocationStatusLowSignal);
    LKLocation result{};
    double varianceX, varianceY;
    LKGetState(pair->filter, &result.point.x, &result.point.y, &result.headingBias, &varianceX, &varianceY);
    result.status = LKLocationStatusFix;
    result.accuracy = 0;
    result.map = map->integerKey;
    LKGetCovarianceEllipse(pair->filter, &pair->ellipseMajor, &pair->ellipseMinor, &pair->ellipseAngle);
    // The diagnostics draw this raw fix: it stays at the last slice that had one.
    if (fix.status == LKLocationStatusFix) pair->location = fix;
    return result;
}

} // extern "C"
