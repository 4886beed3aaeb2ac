/*
 * Holds styled UTF-8 text for editing and finds where user-visible characters begin, with all
 * positions counted in bytes. Character search runs backwards from an end position:
 * codePointBefore decodes one code point, and characterStart joins marks, flags and joined emoji
 * to it. Counting and the last character's range are built on that. Edits and style changes do not
 * alter the text in place; they build a new attributed text run by run and then swap it in.
 * typing_ holds the style for text that has nothing before it.
 */
#include "Platform/UI/Text/EditableText.h"

#include <algorithm>
#include <cstdint>

namespace ui {

namespace {

constexpr char32_t ZeroWidthJoiner = 0x200D;

struct CodePoint {
    std::size_t start = 0;
    char32_t value = 0;
};

bool isContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The bytes of the sequence a lead byte starts; 0 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// The code point that ends at `end` (> 0). A byte that does not start a
// well-formed sequence reaching `end` stands alone.
CodePoint codePointBefore(std::string_view text, std::size_t end) {
    // Steps back over at most three continuation bytes, since a sequence has four bytes at most.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && isContinuationByte(static_cast<unsigned char>(text[start]))) --start;
    const auto lead = static_cast<unsigned char>(text[start]);
    const std::size_t length = sequenceLength(lead);
    // Covers stray and cut-off bytes: the last byte alone is returned with its raw value, so a
    // caller walking back still moves by at least one.
    if (length != end - start) return {end - 1, static_cast<unsigned char>(text[end - 1])};
    // The shift strips the length bits from the lead byte. For E2 82 AC the length is 3 and the
    // mask 0x0F, leaving 2; adding six bits from each following byte gives 0x82, then 0x20AC.
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = start + 1; i < end; ++i) value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return {start, value};
}

// Marks that belong to the character before them.
bool extendsPrevious(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF) ||
           c == ZeroWidthJoiner;
}

bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

} // namespace

EditableText::EditableText(const graphics::Font& font) { typing_.font = font; }

void EditableText::setFont(const graphics::Font& font) {
    restyle([&](graphics::TextAttributes& attributes) { attributes.font = font; });
}

void EditableText::setColor(const graphics::Color& color) {
    restyle([&](graphics::TextAttributes& attributes) { attributes.color = color; });
}

void EditableText::setAlignment(graphics::TextAlignment alignment) {
    restyle([&](graphics::TextAttributes& attributes) { attributes.paragraphStyle.alignment = alignment; });
}

// typing_ changes along with the text, so that text typed into an empty field or at the very start
// gets the new style too.
void EditableText::restyle(const std::function<void(graphics::TextAttributes&)>& change) {
    change(typing_);
    text_ = restyled(text_, change);
}

// Appends the same bytes run by run, so byte offsets into the old text stay valid for the result.
graphics::AttributedText EditableText::restyled(const graphics::AttributedText& text,
                                                const std::function<void(graphics::TextAttributes&)>& change) {
    graphics::AttributedText result;
    const std::string_view all = text.string();
    for (const auto& run : text.runs()) {
        auto attributes = run.attributes;
        change(attributes);
        result.append(all.substr(run.start, run.length), attributes);
    }
    return result;
}

// `end` is taken to be a character boundary and is cut to the text's length. The result is below
// `end` unless that is 0, which lets callers loop on it.
std::size_t EditableText::characterStart(std::string_view text, std::size_t end) {
    end = std::min(end, text.size());
    if (end == 0) return 0;
    CodePoint last = codePointBefore(text, end);
    std::size_t start = last.start;
    // Marks and modifiers take their base with them.
    while (start > 0 && extendsPrevious(last.value)) {
        last = codePointBefore(text, start);
        start = last.start;
    }
    if (isRegionalIndicator(last.value)) {
        // Flags pair regional indicators from the first one of a run.
        std::size_t before = 0;
        // Counts the indicators before this one. An odd number means it is the second half of a
        // flag: the fourth in a run has three before it and takes the third along, while the fifth
        // has four and stands alone.
        for (std::size_t at = start; at > 0;) {
            const CodePoint previous = codePointBefore(text, at);
            if (!isRegionalIndicator(previous.value)) break;
            ++before;
            at = previous.start;
        }
        if (before % 2 == 1) start = codePointBefore(text, start).start;
        return start;
    }
    // Emoji joined by a zero-width joiner form one character.
    while (start > 0) {
        const CodePoint joiner = codePointBefore(text, start);
        if (joiner.value != ZeroWidthJoiner || joiner.start == 0) break;
        // The recursion takes what precedes the joiner as a whole character, with its own marks
        // and earlier joiners.
        start = characterStart(text, joiner.start);
    }
    return start;
}

TextRange EditableText::lastCharacterRange() const {
    const std::size_t end = string().size();
    const std::size_t start = characterStart(string(), end);
    return {start, end - start};
}

std::size_t EditableText::characterCount() const {
    std::size_t count = 0;
    // Walks from the end because characterStart only looks backwards; empty text gives 0.
    for (std::size_t end = string().size(); end > 0; end = characterStart(string(), end)) ++count;
    return count;
}

void EditableText::replaceRange(TextRange range, std::string_view replacement) {
    const std::string_view all = text_.string();
    const std::size_t start = std::min(range.location, all.size());
    // Limits the length to what remains after `start` instead of adding first, so a huge length
    // cannot overflow.
    const std::size_t end = start + std::min(range.length, all.size() - start);
    graphics::AttributedText edited;
    for (const auto& run : text_.runs()) {
        const std::size_t runEnd = run.start + run.length;
        if (run.start < start)
            edited.append(all.substr(run.start, std::min(runEnd, start) - run.start), run.attributes);
    }
    // New text takes the style of the byte before it. Replacing {1, 2} in "abcd" with "X" keeps
    // "a", adds "X" in the style of "a", then appends "d".
    edited.append(replacement, start > 0 ? text_.attributesAt(start - 1) : typing_);
    for (const auto& run : text_.runs()) {
        const std::size_t runEnd = run.start + run.length;
        if (runEnd > end) {
            // A run that spans the whole range is used in both loops, once for its head and once
            // for its tail.
            const std::size_t from = std::max(run.start, end);
            edited.append(all.substr(from, runEnd - from), run.attributes);
        }
    }
    // Assigned last, because `all` and the runs are read from the old text until here.
    text_ = std::move(edited);
}

} // namespace ui
