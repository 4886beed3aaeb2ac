#include "Platform/Graphics/AlphaBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace
