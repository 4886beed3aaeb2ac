#include "Platform/Foundation/LengthFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

using namespace foundation;

TEST(LengthFormatterTest, WholeUnitsWithTheAbbreviation) {
    const std::tuple<double, LengthFormatterUnit, const char*> cases[] = {
        {0, LengthFormatterUnit::Meter, "0 m"},        {1.4, LengthFormatterUnit::Meter, "1 m"},
        {1.6, LengthFormatterUnit::Meter, "2 m"},      {2.5, LengthFormatterUnit::Meter, "2 m"},
        {3.5, LengthFormatterUnit::Meter, "4 m"},      {1234.6, LengthFormatterUnit::Meter, "1235 m"},
        {-0.4, LengthFormatterUnit::Meter, "0 m"},     {-3, LengthFormatterUnit::Meter, "-3 m"},
        {32.8084, LengthFormatterUnit::Foot, "33 ft"}, {1e20, LengthFormatterUnit::Foot, "100000000000000000000 ft"},
    };
    LengthFormatter formatter;
    for (const auto& [value, unit, text] : cases) EXPECT_EQ(formatter.stringFromValue(value, unit), text) << value;
    EXPECT_EQ(formatter.stringFromValue(NAN, LengthFormatterUnit::Meter), std::nullopt);
    EXPECT_EQ(formatter.stringFromValue(INFINITY, LengthFormatterUnit::Foot), std::nullopt);
}

TEST(LengthFormatterTest, FractionDigitsUpToTheMaximumWithoutTrailingZeros) {
    LengthFormatter formatter;
    formatter.setMaximumFractionDigits(2);
    EXPECT_EQ(formatter.stringFromValue(1.456, LengthFormatterUnit::Meter), "1.46 m");
    EXPECT_EQ(formatter.stringFromValue(1.5, LengthFormatterUnit::Meter), "1.5 m");
    EXPECT_EQ(formatter.stringFromValue(2.0001, LengthFormatterUnit::Meter), "2 m");
    const auto huge = formatter.stringFromValue(1e307, LengthFormatterUnit::Meter).value_or("");
    EXPECT_GT(huge.size(), 300u) << "too large to scale, written whole";
    EXPECT_EQ(huge.find('.'), std::string::npos);
    formatter.setMaximumFractionDigits(-1);
    EXPECT_EQ(formatter.maximumFractionDigits(), 0);
    formatter.setMaximumFractionDigits(40);
    EXPECT_EQ(formatter.maximumFractionDigits(), 15);
}
