#pragma once

#include "Platform/Graphics/Image.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace desktoptests {

// The debug menu's "Server" row shows the address of the host's loopback
// editor service, whose port changes from run to run. Pictures of the menu
// are compared with the right half of that row painted over in the row's
// own background: the menu's third row, 50 points tall under the 44-point
// bar, in every window size the tests use.
inline graphics::ImagePtr withServerAddressCovered(const graphics::Image& image) {
    const double scale = image.scale();
    const int width = image.pixelWidth();
    const int top = static_cast<int>(146 * scale),
              bottom = std::min(static_cast<int>(192 * scale), image.pixelHeight());
    std::vector<std::uint32_t> pixels = image.pixels();
    if (bottom <= top) return std::make_shared<graphics::Image>(width, image.pixelHeight(), pixels, scale);
    const std::uint32_t background = pixels[static_cast<std::size_t>(top) * width + width / 2 - 1];
    for (int y = top; y < bottom; ++y)
        std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * width + width / 2, width - width / 2, background);
    return std::make_shared<graphics::Image>(width, image.pixelHeight(), std::move(pixels), scale);
}

} // namespace desktoptests
