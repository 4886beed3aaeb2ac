#pragma once

#include "Platform/Graphics/Point.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/Graphics/Size.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace graphics {

class AttributedText;
class Context;

// Text set in lines with Pango, measured and drawn from the same layout.
//
// Within a bounded width, word and character wrapping break lines. Clipping
// and truncating modes keep each paragraph on one line unless the layout
// has a line limit or truncates its last visible line: then they wrap too,
// and the last line is cut (clipping) or ends in "…" (truncating). Lines
// that do not fit the height or the line limit are left out; the first line
// is always shown.
class TextLayout {
public:
    // A dimension of `maxSize` that is 0 or less (or not finite) is
    // unbounded; a `maximumNumberOfLines` of 0 means no limit.
    explicit TextLayout(const AttributedText& text, Size maxSize = {}, int maximumNumberOfLines = 0,
                        bool truncatesLastVisibleLine = false);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // The extent of the shown lines; {0, 0} for empty text.
    Size size() const;
    // The distance from the top of the layout to the first line's baseline.
    double firstBaseline() const;
    // The distance from the top of the layout to the last shown line's baseline.
    double lastBaseline() const;
    // The shown lines, with "…" where truncation left text out.
    std::vector<std::string> lines() const;
    // True when text was left out: truncated, clipped or in lines not shown.
    bool isTruncated() const;

    // The byte offset in the text of the character shown at `point` (from
    // the layout's top left); nullopt off the shown lines.
    std::optional<std::size_t> characterIndexAtPoint(Point point) const;

    // The caret before the character at byte offset `index` (the text's
    // size for its end): a zero-wide rectangle as tall as its line, from the
    // layout's top left. An offset at a wrap stands at the start of the
    // next line. {0, 0, 0, 0} for an empty layout.
    Rect caretRectForIndex(std::size_t index) const;
    // The byte offset of the character boundary nearest to `point` (from the
    // layout's top left) on the shown line at its height (the first or last
    // line above or below them); 0 for an empty layout.
    std::size_t insertionIndexAtPoint(Point point) const;

    // Draws the shown lines with the layout's top left at `origin`.
    void draw(Context& context, Point origin) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace graphics
