/*
 * Runs single UTF-8 sequences, well-formed and malformed, through the length decoder and the
 * whole-string validator, and checks that the two agree.
 */
#include "Platform/Foundation/UTF8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UTF8, SequencesAreWellFormedOrNone) {
    struct Case {
        const char* name;
        // A std::string rather than a C string, so that one row can hold a NUL byte.
        std::string text;
        std::size_t length;
        char32_t codePoint;
    };
    const Case cases[] = {
        {"ASCII", "a", 1, U'a'},
        {"NUL", std::string(1, '\0'), 1, 0},
        {"two bytes", "\xC3\xA9", 2, U'\u00E9'},
        {"three bytes", "\xE2\x80\xA6", 3, U'\u2026'},
        {"four bytes", "\xF0\x9F\x98\x80", 4, U'\U0001F600'},
        {"the last code point", "\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
        {"a lone continuation byte", "\x80", 0, 0},
        {"overlong two bytes", "\xC0\x80", 0, 0},
        {"overlong three bytes", "\xE0\x80\x80", 0, 0},
        {"overlong four bytes", "\xF0\x80\x80\x80", 0, 0},
        {"a surrogate", "\xED\xA0\x80", 0, 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"cut short", "\xE2\x80", 0, 0},
        {"a bad continuation", "\xC3\x28", 0, 0},
    };
    for (const auto& c : cases) {
        char32_t point = 0;
        EXPECT_EQ(foundation::utf8SequenceLength(c.text, 0, &point), c.length) << c.name;
        // A length of 0 means malformed, and then nothing is expected of the code point.
        if (c.length) {
            EXPECT_EQ(point, c.codePoint) << c.name;
        }
        // Each row holds one sequence, so the text is valid exactly when that sequence spans it.
        // Malformed rows compare 0 with a non-zero size.
        EXPECT_EQ(foundation::isValidUTF8(c.text), c.length == c.text.size()) << c.name;
    }
    EXPECT_TRUE(foundation::isValidUTF8(""));
    EXPECT_FALSE(foundation::isValidUTF8("caf\xC3\xA9\xFF"));
}

} // namespace
