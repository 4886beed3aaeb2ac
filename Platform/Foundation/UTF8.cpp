/*
 * Decodes, checks and writes UTF-8 by hand. utf8SequenceLength holds the rules for a well-formed
 * sequence, and isValidUTF8 steps through a text by the lengths it returns.
 */
#include "Platform/Foundation/UTF8.h"

namespace foundation {

// index must be less than text.size(), because the lead byte is read before the length check.
// codePoint is written only on success.
std::size_t utf8SequenceLength(std::string_view text, std::size_t index, char32_t* codePoint) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(index);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
        length = 1;
        code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // Leads 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which
        // take one byte.
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (index + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(index + i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: for E2 82 AC the code goes 0x2, 0x82, 0x20AC.
        code = code << 6 | (byte(index + i) & 0x3F);
    }
    if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) return 0;
    // The lead byte alone does not settle the range: F0 80 80 80 decodes to 0 and F4 90 80 80 to
    // 0x110000, and both are refused.
    if (length == 4 && (code < 0x10000 || code > 0x10FFFF)) return 0;
    if (codePoint) *codePoint = code;
    return length;
}

void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isValidUTF8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

} // namespace foundation
