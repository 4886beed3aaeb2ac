#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/ParagraphStyle.h"

#include <optional>
#include <string>

namespace graphics {

// How a run of text looks.
struct TextAttributes {
    Font font = Font::systemFont(17);
    Color color = Color::black();
    std::optional<Color> backgroundColor;
    // Extra space after each character, in points.
    double kern = 0;
    bool underline = false;
    bool strikethrough = false;
    // The URL of a link; drawing ignores it.
    std::optional<std::string> link;
    ParagraphStyle paragraphStyle;

    bool operator==(const TextAttributes&) const = default;
};

} // namespace graphics
