/*
 * Checks that a seed fully determines the uniform and Gaussian draws, and that 20000 of each stay
 * in range, with the Gaussian ones showing the mean and deviation asked for.
 */
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<double> draws() {
    std::vector<double> values;
    for (int i = 0; i < 4; ++i) values.push_back(LKRandom());
    for (int i = 0; i < 5; ++i) values.push_back(box_muller(2.0f, 3.0f));
    return values;
}

TEST(Random, SeedingRepeatsTheSequence) {
    LKRandomSeed(17);
    std::vector<double> first = draws();
    // An odd number of Gaussian draws leaves a stored deviate behind; the seed forgets it.
    LKRandomSeed(17);
    EXPECT_EQ(draws(), first);
    LKRandomSeed(18);
    EXPECT_NE(draws(), first);
}

TEST(Random, Ranges) {
    LKRandomSeed(1);
    const int n = 20000;
    double sum = 0, sumSquares = 0;
    for (int i = 0; i < n; ++i) {
        int r = LKRandom();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, LKRandomMax);
        double g = box_muller(-70.0f, 4.0f);
        ASSERT_TRUE(std::isfinite(g));
        sum += g;
        sumSquares += g * g;
    }
    double mean = sum / n;
    // The mean of 20000 draws with deviation 4 itself deviates by about 0.028, so 0.1 leaves more
    // than three deviations.
    EXPECT_NEAR(mean, -70, 0.1);
    EXPECT_NEAR(std::sqrt(sumSquares / n - mean * mean), 4, 0.1);
}

} // namespace
