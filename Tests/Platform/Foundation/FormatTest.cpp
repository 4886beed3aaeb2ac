/*
 * Pins down printf-style formatting of typed arguments, including %@, which prints a description
 * of its argument. Each test builds a list of actual and expected strings, and expectAll compares
 * them. stringWithFormat gets formats that fit their arguments, stringWithRuntimeFormat gets ones
 * that may not, and describe is tested directly for the number text that %@ shows.
 */
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Object.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace foundation;

namespace {

struct Venue : Object {
    std::string description() const override { return "<Venue: Main Hall>"; }
};

// Overrides nothing, so it shows what the base class prints for an object without its own
// description.
struct Plain : Object {};

// A value type with a description but no Object base.
struct Floor {
    int level;
    std::string description() const { return "Floor " + std::to_string(level); }
};

// The negative enumerator shows that an enum prints as its signed underlying value.
enum class Direction { Left = -1, Right = 1 };

struct FormatCase {
    std::string actual;
    std::string expected;
};

// Uses EXPECT so that one mismatch does not hide the later ones; the number in the message is the
// position in the list, from zero.
void expectAll(const std::vector<FormatCase>& cases) {
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
}

} // namespace

TEST(FormatTest, ObjectConversionPrintsDescriptionsOfAnyValue) {
    auto venue = std::make_shared<Venue>();
    std::shared_ptr<Venue> noVenue;
    const Venue* rawVenue = venue.get();
    std::optional<std::string> name = "Lobby", noName;
    std::optional<int> count = 4;
    JSON json = {{"id", 7}};
    // Null pointers and empty optionals print as (null), full optionals as their value. 0.1f must
    // print 0.1: widened to double first, it would show the float's rounding error as
    // 0.10000000149011612.
    expectAll({
        {stringWithFormat("%@", venue), "<Venue: Main Hall>"},
        {stringWithFormat("%@", rawVenue), "<Venue: Main Hall>"},
        {stringWithFormat("%@", *venue), "<Venue: Main Hall>"},
        {stringWithFormat("%@|%@", noVenue, nullptr), "(null)|(null)"},
        {stringWithFormat("%@ %@ %@", name, noName, count), "Lobby (null) 4"},
        {stringWithFormat("%@", std::string("text")), "text"},
        {stringWithFormat("%@ %@", "literal", std::string_view("view")), "literal view"},
        {stringWithFormat("%@", static_cast<const char*>(nullptr)), "(null)"},
        {stringWithFormat("%@", json), "{\n    id = 7;\n}"},
        {stringWithFormat("%@", JSON("plain")), "plain"},
        {stringWithFormat("%@", Floor{3}), "Floor 3"},
        {stringWithFormat("%@ %@ %@", 42, -7L, std::numeric_limits<std::uint64_t>::max()),
         "42 -7 18446744073709551615"},
        {stringWithFormat("%@ %@ %@ %@", 0.1, 2.0, 0.1f, 1.5e300), "0.1 2 0.1 1.5e+300"},
        {stringWithFormat("%@ %@", true, Direction::Left), "1 -1"},
    });
    auto plain = std::make_shared<Plain>();
    EXPECT_EQ(stringWithFormat("%@", plain), plain->description());
}

TEST(FormatTest, NumericConversionsBehaveLikeC) {
    // Unsigned, so -size wraps to 2^64 - 12 on a 64-bit platform, and %zd reads those bits back as
    // -12.
    std::size_t size = 12;
    // Narrowing keeps the low bits: 0x100000005 leaves 5, 300 as a signed char leaves 300 - 256 =
    // 44, and 70000 as a short leaves 70000 - 65536 = 4464. An integer given to %f is converted,
    // so 7 prints as 7.0. %.0f turns 2.5 into 2 because a tie goes to the even digit, while 2.345f
    // rounds up because the nearest float lies slightly above 2.345.
    expectAll({
        {stringWithFormat("plain text"), "plain text"},
        {stringWithFormat("100%% of %d", 3), "100% of 3"},
        {stringWithFormat("%d %i %u", -5, 6, 7u), "-5 6 7"},
        {stringWithFormat("%x %X %o %#x", 255, 255, 8, 255), "ff FF 10 0xff"},
        {stringWithFormat("%ld %lu %lld %llu %qd", -1L, 2UL, -3LL, 4ULL, 5LL), "-1 2 -3 4 5"},
        {stringWithFormat("%zu %zd %td %jd", size, -size, std::ptrdiff_t(-2), std::intmax_t(9)), "12 -12 -2 9"},
        // Without the right length modifier the value is truncated as C would.
        {stringWithFormat("%d", 0x100000005LL), "5"},
        {stringWithFormat("%u %x", -1, -1), "4294967295 ffffffff"},
        {stringWithFormat("%hhd %hhu %hd %hu", 300, -1, 70000, 65537), "44 255 4464 1"},
        {stringWithFormat("%llx", -1LL), "ffffffffffffffff"},
        {stringWithFormat("%d %d", true, Direction::Right), "1 1"},
        {stringWithFormat("%f %.2f %e %g", 1.5, 2.345f, 12345.0, 0.0001), "1.500000 2.35 1.234500e+04 0.0001"},
        {stringWithFormat("%.1f %.0f", 7, 2.5), "7.0 2"},
        {stringWithFormat("%Lf", 1.25L), "1.250000"},
        {stringWithFormat("%c%c", 'O', 75), "OK"},
        {stringWithFormat("%s and %s", "this", std::string("that")), "this and that"},
    });
}

TEST(FormatTest, FlagsWidthAndPrecision) {
    // Precision applies before width: for %5.3x, 255 becomes ff, then 0ff, then gains two spaces.
    // In the accented text é takes two bytes, so a precision of 2 keeps one character and 3 keeps
    // é and t.
    expectAll({
        {stringWithFormat("[%5d][%-5d][%05d][%+d][% d]", 42, 42, 42, 42, 42), "[   42][42   ][00042][+42][ 42]"},
        {stringWithFormat("[%8.3f][%-8.2e]", 3.14159, 31.4159), "[   3.142][3.14e+01]"},
        {stringWithFormat("[%.3d][%5.3x]", 7, 255), "[007][  0ff]"},
        {stringWithFormat("[%6s][%-6s][%.2s][%6.2s]", "abc", "abc", "abc", "abc"), "[   abc][abc   ][ab][    ab]"},
        // Precision counts bytes but never splits a character.
        {stringWithFormat("[%.2s][%.3s]", "\u00e9t\u00e9", "\u00e9t\u00e9"), "[\u00e9][\u00e9t]"},
        {stringWithFormat("[%3c][%-3c]", 'x', 'y'), "[  x][y  ]"},
        {stringWithFormat("[%8@][%-8@]", std::string("ab"), 12), "[      ab][12      ]"},
    });
}

TEST(FormatTest, PointerConversion) {
    int value = 0;
    char expected[32];
    // The expected text is built from the address as a number, because C leaves the output of %p
    // to the implementation. A null pointer must give 0x0, where glibc would print (nil).
    std::snprintf(expected, sizeof expected, "0x%lx",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&value)));
    EXPECT_EQ(stringWithFormat("%p", &value), expected);
    EXPECT_EQ(stringWithFormat("%p", static_cast<void*>(nullptr)), "0x0");
    EXPECT_EQ(stringWithFormat("[%5p]", static_cast<void*>(nullptr)), "[  0x0]");
}

TEST(FormatTest, RuntimeFormatsToleratesMismatchedArguments) {
    // Floating values lose their fraction toward zero, so 2.9 gives 2 and -2.9 gives -2; NaN gives
    // 0. Values out of range stop at the 64-bit limits before the length modifier applies: 1e30
    // becomes the largest 64-bit integer, whose low 32 bits are all ones, and %d shows that as -1.
    expectAll({
        {stringWithRuntimeFormat("%d items in %@", 3, std::string("hall")), "3 items in hall"},
        // Missing arguments, in any conversion.
        {stringWithRuntimeFormat("%@ %d %f %s %c %p", 1), "1 (null) (null) (null) (null) (null)"},
        // Numbers convert between integer and floating conversions.
        {stringWithRuntimeFormat("%f|%d|%d|%d", 3, 2.9, -2.9, 1e30), "3.000000|2|-2|-1"},
        {stringWithRuntimeFormat("%d|%lld", std::nan(""), -1e30), "0|-9223372036854775808"},
        // Text or objects where a number is expected print as themselves.
        {stringWithRuntimeFormat("%d|%.1f|%x", "text", std::string("more"), Floor{2}), "text|more|Floor 2"},
        {stringWithRuntimeFormat("%s|%s", 12, 1.5), "12|1.5"},
        {stringWithRuntimeFormat("%p", "text"), "text"},
        // Unknown conversions and a lone trailing '%' are copied; they take no argument.
        {stringWithRuntimeFormat("%k %d", 5), "%k 5"},
        {stringWithRuntimeFormat("50%", 5), "50%"},
        {stringWithRuntimeFormat("%5.", 5), "%5."},
        {stringWithRuntimeFormat("%lhd %d", 5), "%lhd 5"},
        // Runaway widths are refused rather than allocated.
        {stringWithRuntimeFormat("%999999999d|%.99999999f|%d", 1, 2.0, 3), "%999999999d|%.99999999f|1"},
        // Extra arguments are ignored.
        {stringWithRuntimeFormat("%d", 1, 2, 3), "1"},
        {stringWithRuntimeFormat(""), ""},
    });
}

TEST(FormatTest, DescribeNumberIsTheShortestRoundTrip) {
    struct Case {
        double value;
        const char* text;
    };
    // Large numbers change to an exponent between 1e16 and 1e17, small ones between 0.0001 and
    // 1.5e-5. The exponent has at least two digits.
    const Case cases[] = {
        {1.5, "1.5"},
        {3, "3"},
        {0.1, "0.1"},
        {-0.0, "-0"},
        {100, "100"},
        {123.456, "123.456"},
        {1.0 / 3, "0.3333333333333333"},
        {1e16, "10000000000000000"},
        {1e17, "1e+17"},
        {1.5e-5, "1.5e-05"},
        {0.0001, "0.0001"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& c : cases) {
        std::string text = describe(c.value);
        EXPECT_EQ(text, c.text);
        // NaN is unequal even to itself, so the round trip is limited to finite values. Negative
        // zero equals zero in this comparison, which leaves the text check above to catch a lost
        // sign.
        if (std::isfinite(c.value)) {
            EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value) << text;
        }
    }
    // A float is shortened against float precision and changes to an exponent earlier than a
    // double: 1e10f already prints as 1e+10.
    EXPECT_EQ(describe(0.1f), "0.1");
    EXPECT_EQ(describe(16777216.0f), "16777216");
    EXPECT_EQ(describe(1e10f), "1e+10");
    EXPECT_EQ(describe(std::numeric_limits<long long>::min()), "-9223372036854775808");
}
