/*
 * Pins down the text that formatters produce: rounding, grouping, trailing zeros and the symbols
 * of different locales. The symbols are shared state in Locale rather than part of a formatter, so
 * the fixture sets them before a test body and clears them after it. Test bodies therefore create
 * their formatters only once the symbols they want are in place.
 */
#include "Platform/Foundation/LengthFormatter.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/NumberFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

using namespace foundation;

namespace {

// Formatters made in a test write numbers as English does, whatever the
// machine's locale.
class NumberFormatting : public ::testing::Test {
protected:
    NumberFormatting() { Locale::setNumberSymbols(Locale::NumberSymbols{",", "."}); }
    // Clears the override, so that later tests in the same process do not inherit these symbols.
    ~NumberFormatting() override { Locale::setNumberSymbols(std::nullopt); }
};

using LengthFormatterTest = NumberFormatting;
using NumberFormatterTest = NumberFormatting;

TEST_F(LengthFormatterTest, WholeUnitsWithTheAbbreviation) {
    // Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. A negative that rounds to
    // zero loses its sign, and 1e20 lies beyond the range of a 64-bit integer.
    const std::tuple<double, LengthFormatterUnit, const char*> cases[] = {
        {0, LengthFormatterUnit::Meter, "0 m"},
        {1.4, LengthFormatterUnit::Meter, "1 m"},
        {1.6, LengthFormatterUnit::Meter, "2 m"},
        {2.5, LengthFormatterUnit::Meter, "2 m"},
        {3.5, LengthFormatterUnit::Meter, "4 m"},
        {1234.6, LengthFormatterUnit::Meter, "1,235 m"},
        {-0.4, LengthFormatterUnit::Meter, "0 m"},
        {-3, LengthFormatterUnit::Meter, "-3 m"},
        {32.8084, LengthFormatterUnit::Foot, "33 ft"},
        {1e20, LengthFormatterUnit::Foot, "100,000,000,000,000,000,000 ft"},
    };
    LengthFormatter formatter;
    for (const auto& [value, unit, text] : cases) EXPECT_EQ(formatter.stringFromValue(value, unit), text) << value;
    EXPECT_EQ(formatter.stringFromValue(NAN, LengthFormatterUnit::Meter), std::nullopt);
    EXPECT_EQ(formatter.stringFromValue(INFINITY, LengthFormatterUnit::Foot), std::nullopt);
}

TEST_F(LengthFormatterTest, FractionDigitsUpToTheMaximumWithoutTrailingZeros) {
    LengthFormatter formatter;
    formatter.setMaximumFractionDigits(2);
    EXPECT_EQ(formatter.stringFromValue(1.456, LengthFormatterUnit::Meter), "1.46 m");
    EXPECT_EQ(formatter.stringFromValue(1.5, LengthFormatterUnit::Meter), "1.5 m");
    EXPECT_EQ(formatter.stringFromValue(2.0001, LengthFormatterUnit::Meter), "2 m");
    formatter.numberFormatter().setUsesGroupingSeparator(false);
    // Scaling by 10^2 would give 1e309, which overflows a double to infinity. Written whole, the
    // number has 308 digits; value_or turns a missing result into a failed size check.
    const auto huge = formatter.stringFromValue(1e307, LengthFormatterUnit::Meter).value_or("");
    EXPECT_GT(huge.size(), 300u) << "too large to scale, written whole";
    EXPECT_EQ(huge.find_first_of(".,"), std::string::npos);
    // Out-of-range settings are clamped to 0 and 15 rather than rejected.
    formatter.setMaximumFractionDigits(-1);
    EXPECT_EQ(formatter.maximumFractionDigits(), 0);
    formatter.setMaximumFractionDigits(40);
    EXPECT_EQ(formatter.maximumFractionDigits(), 15);
}

TEST_F(NumberFormatterTest, NumbersAreWrittenWithTheSymbolsOfTheUsersLocale) {
    const struct {
        const char* locale;
        const char* whole;    // 1234567
        const char* fraction; // -1234.5
    } cases[] = {
        {"en_US.UTF-8", "1,234,567", "-1,234.5"},          {"C", "1,234,567", "-1,234.5"},
        {"de_DE.UTF-8", "1.234.567", "-1.234,5"},          {"pt_BR", "1.234.567", "-1.234,5"},
        {"es_MX.UTF-8", "1,234,567", "-1,234.5"},          {"fr_FR.UTF-8", "1\u00A0234\u00A0567", "-1\u00A0234,5"},
        {"sv_SE", "1\u00A0234\u00A0567", "-1\u00A0234,5"}, {"de_CH.UTF-8", "1\u2019234\u2019567", "-1\u2019234.5"},
    };
    for (const auto& c : cases) {
        // Replaces the fixture's symbols, and has to come before the formatter is made.
        Locale::setNumberSymbols(Locale::numberSymbolsForLocaleName(c.locale));
        NumberFormatter formatter;
        formatter.setMaximumFractionDigits(1);
        EXPECT_EQ(formatter.stringFromNumber(1234567), c.whole) << c.locale;
        EXPECT_EQ(formatter.stringFromNumber(-1234.5), c.fraction) << c.locale;
    }
    Locale::setNumberSymbols(Locale::NumberSymbols{",", "."});
    NumberFormatter formatter;
    EXPECT_EQ(formatter.stringFromNumber(999), "999");
    // Rounding comes before grouping: 999.5 becomes 1000, which then needs a separator.
    EXPECT_EQ(formatter.stringFromNumber(999.5), "1,000") << "halves to the even neighbour";
    EXPECT_EQ(formatter.stringFromNumber(-0.2), "0");
    EXPECT_EQ(formatter.stringFromNumber(NAN), std::nullopt);
}

} // namespace
