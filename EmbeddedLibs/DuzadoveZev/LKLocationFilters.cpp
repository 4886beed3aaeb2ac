/*
 * Post-processes one location result, which comes in by value and goes back changed or untouched.
 * The position corrections act only on status Fix, so a result that an earlier filter has demoted
 * keeps its point through the later ones. Limits and switches come from the context's
 * configuration; without one, only the finiteness test still has an effect.
 */
#include "EmbeddedLibs/DuzadoveZev/LKLocationFilters.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"

#include <cmath>

extern "C" {

LKLocation LKNaNFilter(const LKLog*, const LKLog*, LKContext* context, LKLocation location) {
    if (location.status != LKLocationStatusFix) return location;
    if (std::isfinite(location.point.x) && std::isfinite(location.point.y)) return location;
    if (context) LKContextReset(context);
    // Starts from zeros so that neither the unusable point nor its map key reaches the later
    // filters.
    LKLocation lowSignal{};
    lowSignal.status = LKLocationStatusLowSignal;
    return lowSignal;
}

LKLocation LKExclusionZoneFilter(const LKLog*, const LKLog*, LKContext* context, LKLocation location) {
    if (!context || !context->config || !context->config->filterExclusionZones) return location;
    if (location.status != LKLocationStatusFix) return location;
    const LKMap* map = LKMapsGetMap(context->maps, location.map);
    if (!map) return location;
    unsigned n = lk::length(map->exclusionAreas);
    // Each area tests the point as the areas before it left it, so a point moved out of one can be
    // moved again by the next. The outdoor test below also sees the moved point.
    for (unsigned i = 0; i < n; ++i) {
        const LKPolygon* area = lk::at<LKPolygon>(map->exclusionAreas, i);
        if (LKPolygonContainsPoint(area, location.point)) location.point = LKPolygonClosestPoint(area, location.point);
    }
    n = lk::length(map->outdoorAreas);
    for (unsigned i = 0; i < n; ++i) {
        if (LKPolygonContainsPoint(lk::at<LKPolygon>(map->outdoorAreas, i), location.point)) {
            location.status = LKLocationStatusOutdoorArea;
            break;
        }
    }
    return location;
}

LKLocation LKLimitMovementFilter(const LKLog*, const LKLog*, LKContext* context, LKLocation location) {
    if (!context || !context->config) return location;
    const LKLocation& last = context->lastLocation;
    // A step needs two fixes on one map, so the first fix after a loss or a map change passes at
    // any distance.
    if (location.status != LKLocationStatusFix || last.status != LKLocationStatusFix || location.map != last.map)
        return location;
    const LKConfig* config = context->config;
    double d = LKPointDistance(location.point, last.point);
    if (d < config->minDistanceChange) {
        location.point = last.point;
    } else if (d > config->maxDistanceChange && d > 0) {
        // With a maximum of 2 m and d = 8 m, f is 0.25 and the point goes 2 m along the same line.
        // A maximum of zero or less gives f = 0, which holds the last point.
        double f = config->maxDistanceChange > 0 ? config->maxDistanceChange / d : 0;
        location.point.x = last.point.x + f * (location.point.x - last.point.x);
        location.point.y = last.point.y + f * (location.point.y - last.point.y);
    }
    return location;
}

LKLocation LKLimitHeadingBiasFilter(const LKLog*, const LKLog*, LKContext* context, LKLocation location) {
    if (!context || !context->config) return location;
    double m = context->config->maxHeadingBias;
    double x = location.headingBias < m ? location.headingBias : m;
    location.headingBias = x > -m ? x : -m;
    return location;
}

LKLocation LKLaunchHaloFilter(const LKLog* signalLog, const LKLog*, LKContext* context, LKLocation location) {
    if (!signalLog || !context || !context->config || !context->config->showLaunchAccuracyHalo) return location;
    if (location.status == LKLocationStatusFix && signalLog->duration < 5) location.accuracy = 15;
    return location;
}

} // extern "C"
