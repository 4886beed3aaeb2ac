/*
 * Checks how a map identifier is shortened to the byte limit of the engine's key: up to 99 bytes
 * it passes unchanged, and beyond that it is cut after the last whole UTF-8 character that fits.
 */
#include "Classes/Location/OVEngineMapKey.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kE = "\xC3\xA9";            // é, two bytes
const std::string kEuro = "\xE2\x82\xAC";     // €, three bytes
const std::string kFace = "\xF0\x9F\x98\x80"; // U+1F600, four bytes

std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

TEST(OVEngineMapKey, KeepsAtMost99BytesAndNeverHalfACharacter) {
    // The lengths in the table are worked out for a limit of 99, so a different limit stops the
    // test here.
    ASSERT_EQ(OVEngineMapKeyMaxLength, 99u);
    struct Case {
        const char* name;
        std::string identifier;
        std::string expected;
    };
    // After 97 letters a two-byte character fills bytes 98 and 99 and stays; after 98 letters it
    // would need byte 100 and is dropped with all that follows. Of 40 three-byte characters, 33
    // fill the 99 bytes exactly. Bare continuation bytes have no leading byte to cut back to, so
    // 95 letters keep 4 of them.
    const Case cases[] = {
        {"empty", "", ""},
        {"ASCII under the limit", "m1", "m1"},
        {"ASCII of 98 bytes", std::string(98, 'a'), std::string(98, 'a')},
        {"ASCII at the limit", std::string(99, 'a'), std::string(99, 'a')},
        {"ASCII one over the limit", std::string(100, 'a'), std::string(99, 'a')},
        {"ASCII far over the limit", std::string(150, 'a'), std::string(99, 'a')},
        {"two-byte character across the limit", std::string(98, 'a') + kE + "b", std::string(98, 'a')},
        {"two-byte character ending at the limit", std::string(97, 'a') + kE + "b", std::string(97, 'a') + kE},
        {"three-byte character across the limit", std::string(97, 'a') + kEuro, std::string(97, 'a')},
        {"four-byte character, one byte over", std::string(96, 'a') + kFace, std::string(96, 'a')},
        {"four-byte character, three bytes over", std::string(98, 'a') + kFace, std::string(98, 'a')},
        {"four-byte character ending at the limit", std::string(95, 'a') + kFace + "b", std::string(95, 'a') + kFace},
        {"three-byte characters only, one ending at the limit", repeated(kEuro, 40), repeated(kEuro, 33)},
        {"not UTF-8: a run of continuation bytes is cut at the limit", std::string(95, 'a') + std::string(10, '\x80'),
         std::string(95, 'a') + std::string(4, '\x80')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = OVEngineMapKey(c.identifier);
        EXPECT_EQ(key, c.expected);
        EXPECT_LE(key.size(), OVEngineMapKeyMaxLength);
    }
}

} // namespace
