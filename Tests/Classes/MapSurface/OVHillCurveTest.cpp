/*
 * Checks OV_rhill2d, the inverse of a Hill curve, against fixed values and by a round trip.
 */
#include "Classes/MapSurface/OVHillCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(OVHillCurve, InverseGivesTheScaleWhereALevelBegins) {
    EXPECT_EQ(OV_rhill2d(0), 0);
    EXPECT_NEAR(OV_rhill2d(1), 81.06, 0.005);
    EXPECT_NEAR(OV_rhill2d(8), 319.50, 0.005);
    EXPECT_NEAR(OV_rhill2d(15), 1003.42, 0.005);
    // Puts each result back through the forward formula, which must return the starting level.
    for (double level = 0.5; level < 16; level += 0.5) {
        const double x = OV_rhill2d(level), n = OVHillCurveExponent;
        const double back = OVHillCurveMaximum * std::pow(x, n) / (std::pow(OVHillCurveHalfScale, n) + std::pow(x, n));
        EXPECT_NEAR(back, level, 1e-9) << level;
    }
}

} // namespace
