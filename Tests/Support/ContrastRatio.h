#pragma once

#include "Platform/Graphics/Color.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

// The WCAG contrast ratio of two opaque colours: 1 (none) to 21 (black on
// white). Text needs 4.5, the parts of a control 3.
inline double contrastRatio(const graphics::Color& first, const graphics::Color& second) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&](const graphics::Color& c) {
        return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
    };
    const double a = luminance(first), b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace testsupport
