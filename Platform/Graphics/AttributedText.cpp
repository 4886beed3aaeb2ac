/*
 * Holds text with its attributes as a list of runs, and measures or draws it. Both ways of
 * building a text go through append(), which keeps the runs in order, without gaps, empty runs or
 * equal neighbours; attributesAt() depends on this. Measuring lays the text out anew on each call,
 * while drawing is handed to the current context.
 */
#include "Platform/Graphics/AttributedText.h"

#include "Platform/Foundation/Exception.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/TextLayout.h"

namespace graphics {

AttributedText::AttributedText(std::string_view text, const TextAttributes& attributes) { append(text, attributes); }

AttributedText AttributedText::fromAttributedString(const foundation::AttributedString& string,
                                                    const TextAttributes& base, const Color& linkColor) {
    AttributedText text;
    std::string_view all = string.string();
    std::size_t position = 0;
    for (const auto& run : string.runs()) {
        // Text between runs gets the base attributes. For "Hi big end" with a bold run at 3 of
        // length 3, the pieces are "Hi ", "big" and " end". Runs must come in ascending order
        // without overlap, or this unsigned subtraction wraps.
        text.append(all.substr(position, run.start - position), base);
        TextAttributes attributes = base;
        const auto& style = run.attributes;
        if (style.bold || style.italic) {
            Font font = base.font;
            if (style.bold) font = font.withWeight(FontWeight::Bold);
            if (style.italic) font = font.withItalic(true);
            attributes.font = font;
        }
        if (style.link) {
            // Link colour and underline replace those of the base, while a bold or italic font
            // chosen above stays.
            attributes.link = style.link;
            attributes.color = linkColor;
            attributes.underline = true;
        }
        text.append(all.substr(run.start, run.length), attributes);
        position = run.start + run.length;
    }
    // substr() throws for a start beyond the end, so the position is capped; a run reaching past
    // the text then leaves an empty tail, which append() ignores.
    text.append(all.substr(std::min(position, all.size())), base);
    return text;
}

void AttributedText::append(std::string_view text, const TextAttributes& attributes) {
    if (text.empty()) return;
    std::size_t start = text_.size();
    text_.append(text);
    if (!runs_.empty() && runs_.back().attributes == attributes) {
        runs_.back().length += text.size();
        return;
    }
    runs_.push_back({start, text.size(), attributes});
}

void AttributedText::append(const AttributedText& other) {
    for (const Run& run : other.runs_)
        append(std::string_view(other.text_).substr(run.start, run.length), run.attributes);
}

const TextAttributes& AttributedText::attributesAt(std::size_t offset) const {
    if (runs_.empty())
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "AttributedText::attributesAt: the text is empty");
    // Runs follow on from offset 0, so the first one ending after the offset contains it. With
    // runs of 3 and 3 bytes, offset 3 finds the second; 6 or more falls through to the last.
    for (const Run& run : runs_)
        if (offset < run.start + run.length) return run.attributes;
    return runs_.back().attributes;
}

Size AttributedText::size() const { return TextLayout(*this).size(); }

Rect AttributedText::boundingRect(Size maxSize, unsigned options) const {
    // Without this option maxSize and the truncation option have no effect.
    if (!(options & TextDrawingUsesLineFragmentOrigin)) return {{}, size()};
    TextLayout layout(*this, maxSize, 0, options & TextDrawingTruncatesLastVisibleLine);
    return {{}, layout.size()};
}

void AttributedText::drawAtPoint(Point point) const {
    // With no current context nothing is drawn.
    if (auto context = Context::current()) context->drawText(*this, point);
}

void AttributedText::drawInRect(const Rect& rect) const {
    if (auto context = Context::current()) context->drawText(*this, rect);
}

Size sizeWithAttributes(std::string_view text, const TextAttributes& attributes) {
    return AttributedText(text, attributes).size();
}

} // namespace graphics
