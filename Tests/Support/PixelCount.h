#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"

#include <cmath>

namespace testsupport {

// The platform's own blue, which views take as their tint unless the host
// or the kit gives them another.
inline constexpr graphics::Color kSystemBlue{0, 122.0 / 255, 1, 1};

// How many pixels of `image` lie within `tolerance` of `colour` on every channel (0 to
// 255) and are at least half opaque. Anti-aliased edges blend into their
// ground, so a text or an icon counts by its inner pixels.
inline int countPixelsNear(const graphics::Image& image, const graphics::Color& colour, int tolerance = 12) {
    const auto near = [&](int channel, double wanted) { return std::abs(channel - wanted * 255) <= tolerance; };
    int count = 0;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            const auto pixel = image.pixelAt(x, y);
            if (pixel.alpha >= 128 && near(pixel.red, colour.r) && near(pixel.green, colour.g) &&
                near(pixel.blue, colour.b))
                ++count;
        }
    }
    return count;
}

} // namespace testsupport
