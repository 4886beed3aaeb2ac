#include "Platform/Graphics/AlphaBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using graphics::AlphaBlur;

namespace {

// Premultiplied pixels of noise: every channel varies, colour within alpha.
std::vector<std::uint32_t> noise(int width, int height, std::uint32_t seed) {
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    for (auto& pixel : pixels) {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t alpha = seed >> 24, red = ((seed >> 8) & 0xFF) * alpha / 255;
        pixel = alpha << 24 | red << 16 | (alpha - red) << 8 | red / 3;
    }
    return pixels;
}

// The rows asked for come out as a blur of the whole picture gives them,
// and each channel as a blur of that channel alone (to a rounding).
TEST(AlphaBlurTest, PixelsAreBlurredChannelByChannelOnTheRowsAskedFor) {
    const struct {
        double sigma;
        int width, height, first, count;
    } cases[] = {
        {3, 61, 40, 9, 22}, {6.5, 90, 120, 0, 120}, {8, 50, 150, 48, 54}, {20, 200, 181, 60, 61}, {2, 30, 12, 3, 2}};
    for (const auto& c : cases) {
        const std::vector<std::uint32_t> original = noise(c.width, c.height, std::uint32_t(c.width * c.height));
        std::vector<std::uint32_t> whole = original, part = original;
        AlphaBlur(c.sigma).applyToPixels(whole.data(), c.width, c.height, c.width, 0, c.height);
        AlphaBlur(c.sigma).applyToPixels(part.data(), c.width, c.height, c.width, c.first, c.count);
        int differing = 0, largest = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            std::vector<std::uint8_t> plane(original.size());
            for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = std::uint8_t(original[i] >> shift);
            AlphaBlur(c.sigma).apply(plane.data(), c.width, c.height, c.width);
            for (int y = c.first; y < c.first + c.count; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    const std::size_t i = std::size_t(y) * std::size_t(c.width) + std::size_t(x);
                    if (((part[i] ^ whole[i]) >> shift & 0xFF) != 0) ++differing;
                    largest = std::max(largest, std::abs(int(part[i] >> shift & 0xFF) - int(plane[i])));
                }
            }
        }
        EXPECT_EQ(differing, 0) << "sigma " << c.sigma;
        EXPECT_LE(largest, 2) << "sigma " << c.sigma;
    }
}

// A blur leaves values that are not zero as far from those it blurs as its
// spread says, and hardly less far: a plane with the most there is to blur,
// a step of 255 a reach wide and a reach above and below the row looked at,
// ends that row's values within the spread.
TEST(AlphaBlurTest, TheSpreadBoundsWhereTheBlurLeavesValues) {
    std::vector<int> radii;
    for (int radius = 1; radius <= 100; ++radius) radii.push_back(radius);
    radii.insert(radii.end(), {126, 200, 255, 400, 800});
    for (const int radius : radii) {
        const double sigma = std::sqrt(double(radius) * (radius + 1));
        ASSERT_EQ(AlphaBlur::reachFor(sigma), 3 * radius);
        const int step = 3 * radius, side = 2 * step + 1;
        std::vector<std::uint8_t> plane(std::size_t(side) * std::size_t(side), 0);
        for (int y = 0; y < side; ++y) std::fill_n(plane.begin() + std::ptrdiff_t(y) * side, step, std::uint8_t(255));
        AlphaBlur(sigma).apply(plane.data(), side, side, side);
        const auto row = plane.begin() + std::ptrdiff_t(step) * side;
        int spread = 0;
        for (int x = step; x < side; ++x)
            if (row[x] != 0) spread = x - step + 1;
        EXPECT_GE(AlphaBlur::spreadFor(sigma), spread) << "radius " << radius;
        EXPECT_LE(AlphaBlur::spreadFor(sigma), spread + 2 + radius / 100) << "radius " << radius;
    }
    EXPECT_EQ(AlphaBlur::spreadFor(0), 0);
}
} // namespace
