/*
 * Checks that curves 0 to 3 become the option bits curve << 16, and that other values, such as 7
 * and -1, give 0x10000.
 */
#include "controls/Categories/ViewAnimationUtil.h"

#include <gtest/gtest.h>

TEST(ViewAnimationUtil, CurvesBecomeCurveOptions) {
    struct Case {
        long curve;
        unsigned options;
    };
    const Case cases[] = {
        {0, 0}, {1, 0x10000}, {2, 0x20000}, {3, 0x30000}, {4, 0x10000}, {7, 0x10000}, {-1, 0x10000},
    };
    for (const auto& c : cases) EXPECT_EQ(unsigned{ovdAnimationOptionsForCurve(c.curve)}, c.options) << c.curve;
}
