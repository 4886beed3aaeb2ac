/*
 * Checks the reader's helpers for colours, point lists and percentages, mostly through tables of
 * input text and expected result. Colours are compared as text made from their bytes and url name,
 * point lists as path descriptions. Only the percentage test needs the log-capturing fixture,
 * because it also checks the messages for rejected text.
 */
#include "EmbeddedLibs/svgreader/SVGUtils.h"
#include "Tests/EmbeddedLibs/svgreader/SVGReaderTesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using svgtesting::SVGReaderTest;

// The url name is appended only when there is one, so a plain colour that wrongly gained a name
// would fail its comparison.
std::string bytes(const OV_SVGColor& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a) +
           (c.url.empty() ? "" : " url " + c.url);
}

TEST(SVGColors, EveryFormOfColourText) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Unreadable text gives opaque black, and so does "transparent". Three digits are doubled, a
    // non-digit counting as 0: #1z2 is 11, 00, 22, that is 17, 0, 34. With six, each pair is read
    // as far as it has digits, so 1z is 1. Percentages are rounded: 50% of 255 is 127.5, giving
    // 128. A part of rgb() without its closing comma or parenthesis is 0, as the 20 in rgb(10,20).
    const Case cases[] = {
        // hexadecimal: six digits, or three standing for six, as far as they are digits
        {"#FF8000", "255,128,0,255"},
        {"#ff8000", "255,128,0,255"},
        {"#f80", "255,136,0,255"},
        {"#555", "85,85,85,255"},
        {"#AbC", "170,187,204,255"},
        {"#1z2", "17,0,34,255"},
        {"#ff80", "0,0,0,255"},
        {"#ff800080", "0,0,0,255"},
        {"#zz0000", "0,0,0,255"},
        {"#1z2y3x", "1,2,3,255"},
        {"#-f0000", "0,0,0,255"},
        {"#", "0,0,0,255"},
        // rgb(): numbers and percentages, held to 0...255
        {"rgb(10, 20, 30)", "10,20,30,255"},
        {"rgb( 10 ,\t20 ,\n30 )", "10,20,30,255"},
        {"rgb(300,0,0)", "255,0,0,255"},
        {"rgb(-1,256,1000000)", "0,255,255,255"},
        {"rgb(50%,0,0)", "128,0,0,255"},
        {"rgb(100%,0%,150%)", "255,0,255,255"},
        {"rgb(12.6,1e2,0)", "13,100,0,255"},
        {"rgb(1e39,-1e39,0)", "255,0,0,255"},
        {"rgb(10,20)", "10,0,0,255"},
        {"rgb(10,20,30", "10,20,0,255"},
        {"rgb(a,b,c)", "0,0,0,255"},
        {"rgb(1,2,3,4)", "1,2,4,255"},
        {"rgb(" + std::string(100, '9') + ",1,2)", "255,1,2,255"},
        {"rgba(1,2,3,0.5)", "0,0,0,255"},
        // url(): a name up to the closing parenthesis
        {"url(carpet)", "0,0,0,255 url carpet"},
        {"url()", "0,0,0,255"},
        {"url(", "0,0,0,255"},
        {"url(carpet", "0,0,0,255"},
        {"url(carpet) ", "0,0,0,255"},
        {"url(" + std::string(300, 'n') + ")", "0,0,0,255 url " + std::string(300, 'n')},
        // keywords: exact and lower case
        {"steelblue", "70,130,180,255"},
        {"SteelBlue", "0,0,0,255"},
        {"grey", "128,128,128,255"},
        {"gray", "128,128,128,255"},
        {"transparent", "0,0,0,255"},
        {" red", "0,0,0,255"},
        {"", "0,0,0,255"},
        {std::string(1000, 'x'), "0,0,0,255"},
    };
    for (const auto& c : cases) EXPECT_EQ(bytes(OV_SVGColorFromString(c.text)), c.expected) << c.text;
}

TEST(SVGColors, TheKeywordTableIsSortedAndComplete) {
    EXPECT_EQ(OV_SVGColorNameCount, 147u);
    EXPECT_STREQ(gColorNames[0], "aliceblue");
    EXPECT_STREQ(gColorNames[146], "yellowgreen");
    // Strictly ascending order also rules out duplicate names.
    for (std::size_t i = 1; i < OV_SVGColorNameCount; ++i)
        EXPECT_LT(std::strcmp(gColorNames[i - 1], gColorNames[i]), 0) << gColorNames[i];
    // Names and values are parallel tables joined by index, so an entry added to one needs its
    // partner at the same place in the other.
    for (std::size_t i = 0; i < OV_SVGColorNameCount; ++i) {
        EXPECT_EQ(OV_ColorValueWithName(gColorNames[i]), gColorValues[i]) << gColorNames[i];
        EXPECT_EQ(gColorValues[i].a, 255);
    }
    // A CSS keyword that is not in the table falls back to opaque black.
    EXPECT_EQ(bytes(OV_ColorValueWithName("rebeccapurple")), "0,0,0,255");
}

TEST(SVGColors, PlatformColours) {
    EXPECT_EQ(OV_CGColorWithSVGColor(OV_SVGColorMake(255, 0, 0, 127)), graphics::Color::rgba(1, 0, 0, 127 / 255.0));
    // A colour with a url name converts to no colour at all, not to the black its bytes hold.
    EXPECT_EQ(OV_CGColorWithSVGColor(OV_SVGColorFromString("url(carpet)")), std::nullopt);
}

TEST(SVGPointLists, PointsReadWithTheNumberGrammar) {
    struct Case {
        const char* text;
        bool close;
        const char* path;
    };
    // A sign or a second decimal point starts a new number, so "10-5 .5.5" is two points. Reading
    // ends quietly at unreadable text or a coordinate without a partner, where path data would
    // throw. Closing applies only if there is a point: "5" stays empty.
    const Case cases[] = {
        {"10,20 30,40", false, "moveTo {10, 20}\nlineTo {30, 40}"},
        {"10 20 30 40", false, "moveTo {10, 20}\nlineTo {30, 40}"},
        {"10, 20 30, 40", false, "moveTo {10, 20}\nlineTo {30, 40}"},
        {"\n10\t20,\r30 40\n", false, "moveTo {10, 20}\nlineTo {30, 40}"},
        {"-10,5", false, "moveTo {-10, 5}"},
        {"1e3,-2.5e1", false, "moveTo {1000, -25}"},
        {"10-5 .5.5", false, "moveTo {10, -5}\nlineTo {0.5, 0.5}"},
        {"1,2 3", false, "moveTo {1, 2}"},
        {"0,0 100,0 100,100", true, "moveTo {0, 0}\nlineTo {100, 0}\nlineTo {100, 100}\nclose"},
        {"0,0 100,0 x 100,100", false, "moveTo {0, 0}\nlineTo {100, 0}"},
        {"10px,20px", false, ""},
        {"", true, ""},
        {"5", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OV_SVGCreatePathFromPointsInString(c.text, c.close).description(), c.path) << c.text;
}

class SVGPercentages : public SVGReaderTest {};

TEST_F(SVGPercentages, PercentagesAsFractions) {
    EXPECT_EQ(OV_SVGPercentageFromString("50%"), 0.5);
    EXPECT_DOUBLE_EQ(OV_SVGPercentageFromString("12.5%"), 0.125);
    EXPECT_EQ(OV_SVGPercentageFromString("-20%"), -0.2);
    EXPECT_EQ(OV_SVGPercentageFromString("50"), -1);
    EXPECT_EQ(OV_SVGPercentageFromString(""), -1);
    // Comparing the whole list also shows that the three valid percentages logged nothing; -1 is
    // the result for text without a percent sign.
    EXPECT_EQ(log().messages, (std::vector<std::string>{"Invalid percentage: 50", "Invalid percentage: "}));
}

} // namespace
