#pragma once

#include "Platform/Foundation/AttributedString.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// Turns HTML (UTF-8) into text as a browser would show it: whitespace
// collapsed, one line per block element, "• " before list items, bold,
// italic and links kept as attributes, scripts and styles dropped. Malformed
// markup is repaired the way HTML parsers do. Safe to use on any thread.
class HTMLReader {
public:
    // Longer input is refused.
    static constexpr std::size_t maximumInputLength = 4 * 1024 * 1024;

    // nullopt when the input is too long or yields no document (empty input).
    static std::optional<AttributedString> attributedStringFromHTML(std::string_view html);
    // The text alone; empty where attributedStringFromHTML gives nullopt.
    static std::string plainTextFromHTML(std::string_view html);
};

} // namespace foundation
