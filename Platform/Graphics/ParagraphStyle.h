#pragma once

namespace graphics {

// Natural is left for left-to-right text and right for right-to-left text.
enum class TextAlignment { Left, Center, Right, Justified, Natural };

// Wrapping breaks lines between words or between any characters; clipping
// and truncation keep each paragraph on one line (or, for a label with a
// line limit, wrap and cut or truncate the last line), truncation showing
// "…" where text is left out.
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

// How text is set in lines. A layout takes its paragraph style from the
// first character of its text.
struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    // Extra space between lines, in points.
    double lineSpacing = 0;
    // Lines are this many times the font's line height; 0 leaves them as they are.
    double lineHeightMultiple = 0;
    // Indent of the first line of each paragraph, in points.
    double firstLineHeadIndent = 0;
    // Above 0, words too long for a line, and words with soft hyphens
    // (U+00AD) where they are broken, break with a hyphen; at 0 (the
    // default) they break without one. Text is not hyphenated by dictionary,
    // so the factor's size makes no difference beyond that.
    double hyphenationFactor = 0;

    bool operator==(const ParagraphStyle&) const = default;
};

} // namespace graphics
