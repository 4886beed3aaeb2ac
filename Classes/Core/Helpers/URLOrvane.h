#pragma once

#include "Platform/Network/URL.h"

#include <cstdint>
#include <optional>
#include <string>

// An image URL of the image service asking for a given size: "=s<pixels>"
// (and "-c" to crop) appended, the pixels being the size in points times the
// main screen's scale, rounded up. None without a text or when the result is
// not a URL.
std::optional<net::URL> GAEImageURLWithString(const std::optional<std::string>& text, std::int32_t size,
                                              bool crop = false);
