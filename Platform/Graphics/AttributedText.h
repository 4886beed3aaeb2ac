#pragma once

#include "Platform/Foundation/AttributedString.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/Graphics/TextAttributes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace graphics {

// Options for measuring and drawing text in a rectangle.
enum TextDrawingOptions : unsigned {
    // Lay the text out in lines within the width (without it: one line per paragraph).
    TextDrawingUsesLineFragmentOrigin = 1,
    // When lines are left out for lack of height, end the last shown one with "…".
    TextDrawingTruncatesLastVisibleLine = 2,
};

// UTF-8 text whose every byte has attributes: runs in order, covering the
// text, adjacent runs differing. Measured and drawn with TextLayout.
class AttributedText {
public:
    struct Run {
        std::size_t start = 0;
        std::size_t length = 0;
        TextAttributes attributes;

        bool operator==(const Run&) const = default;
    };

    AttributedText() = default;
    AttributedText(std::string_view text, const TextAttributes& attributes);
    // The string's bold and italic runs take the bold and italic faces of
    // the base font's family, links take `linkColor` and an underline.
    static AttributedText fromAttributedString(const foundation::AttributedString& string, const TextAttributes& base,
                                               const Color& linkColor = Color::rgba(0, 122.0 / 255, 1));

    void append(std::string_view text, const TextAttributes& attributes);
    void append(const AttributedText& other);

    const std::string& string() const { return text_; }
    const std::vector<Run>& runs() const { return runs_; }
    bool empty() const { return text_.empty(); }
    // The attributes at a byte offset; those of the last run past the end.
    // Throws foundation::Exception (InvalidArgumentException) for empty text.
    const TextAttributes& attributesAt(std::size_t offset) const;

    // The size of the text on one line per paragraph.
    Size size() const;
    // The box of the text laid out within `maxSize` (a dimension of 0 or
    // less is unbounded), with its origin at {0, 0}. Not rounded.
    Rect boundingRect(Size maxSize, unsigned options = TextDrawingUsesLineFragmentOrigin) const;
    // Into the current context (see Context::current); nothing without one.
    void drawAtPoint(Point point) const;
    void drawInRect(const Rect& rect) const;

    bool operator==(const AttributedText&) const = default;

private:
    std::string text_;
    std::vector<Run> runs_;
};

// The size of plain text on one line per paragraph.
Size sizeWithAttributes(std::string_view text, const TextAttributes& attributes);

} // namespace graphics
