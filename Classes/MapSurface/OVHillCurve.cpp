/*
 * Solves the curve for x; y must be at least 0 and below OVHillCurveMaximum.
 */
#include "Classes/MapSurface/OVHillCurve.h"

#include <cmath>

double OV_rhill2d(double y) {
    const double n = OVHillCurveExponent;
    return std::pow(std::pow(OVHillCurveHalfScale, n) * y / (OVHillCurveMaximum - y), 1.0 / n);
}
