/*
 * Builds sized image addresses by appending the size request to the end of the given text.
 */
#include "Classes/Core/Helpers/URLOrvane.h"

#include "Platform/Foundation/Format.h"
#include "Platform/Graphics/Screen.h"

#include <cmath>

std::optional<net::URL> GAEImageURLWithString(const std::optional<std::string>& text, std::int32_t size, bool crop) {
    if (!text) return std::nullopt;
    // Size 33 at scale 1.5 is 49.5 and becomes 50, giving "=s50", or "=s50-c" with crop.
    const auto pixels = static_cast<std::int32_t>(std::ceil(size * graphics::Screen::main()->scale()));
    return net::URL::fromString(*text + foundation::stringWithFormat("=s%i%@", pixels, crop ? "-c" : ""));
}
