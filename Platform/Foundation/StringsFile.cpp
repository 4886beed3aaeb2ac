/*
 * Turns the bytes of a .strings file into a table in two steps: the byte order mark decides how
 * the bytes become UTF-8 text, then a scanner reads the entries in one forward pass. The scanner's
 * methods share a single position, and each leaves it just after what it consumed when it
 * succeeds. A failure at any depth travels up as nullopt, so the caller gets the whole table or
 * nothing. Surrogate pairs are joined in both steps, because UTF-16 text and \U escapes both carry
 * UTF-16 units.
 */
#include "Platform/Foundation/StringsFile.h"
#include "Platform/Foundation/UTF8.h"

#include "Platform/Foundation/Data.h"

#include <string_view>

namespace foundation {

namespace {

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Needs a high and a low surrogate in that order; both callers check this first. For example,
// 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
char32_t combine(char32_t high, char32_t low) { return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00); }

// UTF-16 text after its byte order mark, as UTF-8; nullopt for an odd length
// or an unpaired surrogate.
std::optional<std::string> utf8FromUTF16(const std::uint8_t* bytes, std::size_t length, bool bigEndian) {
    if (length % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; i += 2) {
        auto unitAt = [&](std::size_t at) {
            // The bytes 00 41 read big-endian, or 41 00 little-endian, both give 0x41.
            return bigEndian ? char32_t(bytes[at] << 8 | bytes[at + 1]) : char32_t(bytes[at + 1] << 8 | bytes[at]);
        };
        char32_t unit = unitAt(i);
        if (isHighSurrogate(unit)) {
            // A pair takes four bytes from i, so the length is tested before the second unit is
            // read.
            if (i + 4 > length || !isLowSurrogate(unitAt(i + 2))) return std::nullopt;
            unit = combine(unit, unitAt(i + 2));
            // Skips the low half; the loop's own step then passes the high half.
            i += 2;
        } else if (isLowSurrogate(unit)) {
            return std::nullopt;
        }
        appendUTF8(out, unit);
    }
    return out;
}

std::optional<std::string> textOf(const Data& data) {
    const std::uint8_t* bytes = data.bytes();
    std::size_t length = data.length();
    if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return utf8FromUTF16(bytes + 2, length - 2, false);
    if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return utf8FromUTF16(bytes + 2, length - 2, true);
    // The mark is neither white space nor a token character, so leaving it in would make the first
    // key fail.
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        length -= 3;
    }
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

bool isTokenCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<StringsTable> table() {
        StringsTable entries;
        // The loop ends at the end of the text or at an unclosed comment; the test after it tells
        // the two apart. A file with nothing but space and comments gives an empty table.
        while (skipSpaceAndComments() && !atEnd()) {
            auto key = token();
            if (!key || !skipSpaceAndComments()) return std::nullopt;
            // Copies the key, so an entry without "=" maps to itself and both strings can be moved
            // into the table separately.
            std::optional<std::string> value = key;
            if (peek() == '=') {
                ++pos_;
                if (!skipSpaceAndComments()) return std::nullopt;
                value = token();
                if (!value || !skipSpaceAndComments()) return std::nullopt;
            }
            // At the end of the text peek() gives '\0', so a last entry without its semicolon is
            // refused too.
            if (peek() != ';') return std::nullopt;
            ++pos_;
            entries[std::move(*key)] = std::move(*value);
        }
        if (!atEnd()) return std::nullopt;
        return entries;
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }

    // False only for a comment that never ends.
    bool skipSpaceAndComments() {
        while (!atEnd()) {
            char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                auto end = text_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.substr(pos_, 2) == "/*") {
                auto end = text_.find("*/", pos_ + 2);
                if (end == std::string_view::npos) return false;
                pos_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // An unquoted token must have at least one character, while a quoted one may be empty.
    std::optional<std::string> token() {
        if (peek() == '"') return quoted();
        std::size_t start = pos_;
        while (!atEnd() && isTokenCharacter(text_[pos_])) ++pos_;
        if (pos_ == start) return std::nullopt;
        return std::string(text_.substr(start, pos_ - start));
    }

    // Starts on the opening quote and returns with the position after the closing one. Line breaks
    // inside the quotes are kept as text.
    std::optional<std::string> quoted() {
        ++pos_;
        std::string out;
        while (!atEnd()) {
            char c = text_[pos_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (atEnd()) return std::nullopt;
            char escaped = text_[pos_++];
            switch (escaped) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'U':
            case 'u': {
                auto unit = codeUnit();
                if (!unit) return std::nullopt;
                char32_t character = *unit;
                if (isHighSurrogate(character)) {
                    // The low half must follow at once as an escape of its own: \UD83D\UDE00
                    // becomes the one character U+1F600, and a lone half fails the whole file.
                    if (text_.substr(pos_, 2) != "\\U" && text_.substr(pos_, 2) != "\\u") return std::nullopt;
                    pos_ += 2;
                    auto low = codeUnit();
                    if (!low || !isLowSurrogate(*low)) return std::nullopt;
                    character = combine(character, *low);
                } else if (isLowSurrogate(character)) {
                    return std::nullopt;
                }
                appendUTF8(out, character);
                break;
            }
            // \" and \\ and any other escaped character stand for themselves.
            default: out += escaped;
            }
        }
        // The text ended before a closing quote.
        return std::nullopt;
    }

    // The four hex digits after \U.
    std::optional<char32_t> codeUnit() {
        if (pos_ + 4 > text_.size()) return std::nullopt;
        char32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            int digit = hexValue(text_[pos_++]);
            if (digit < 0) return std::nullopt;
            // Each digit shifts the earlier ones up four bits: 00E9 goes through 0, 0, 0xE to
            // 0xE9.
            unit = unit << 4 | static_cast<char32_t>(digit);
        }
        return unit;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

std::optional<StringsTable> StringsFile::parse(const Data& data) {
    auto text = textOf(data);
    if (!text) return std::nullopt;
    return Parser(*text).table();
}

} // namespace foundation
