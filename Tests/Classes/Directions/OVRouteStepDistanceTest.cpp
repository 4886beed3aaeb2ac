/*
 * Checks how a route step words a distance: the number, the unit around it and the font sizes of
 * the two. Each test builds a step through the fixture, which puts the locale's unit system and
 * number symbols in place first, then asks the step for its strings. The locale settings are
 * process-wide, so the fixture's destructor clears them for the tests that follow.
 */
#include "Classes/Directions/OVRouteStep.h"
#include "Platform/Foundation/Locale.h"
#include "Tests/Support/KitResources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A step of `metres` shown in the unit the locale asks for.
class RouteStepDistanceText : public ::testing::Test {
protected:
    RouteStepDistanceText() {
        testsupport::useKitResources();
        // Commas between thousands are pinned here, so "1,234" comes out the same whatever locale
        // the machine has.
        foundation::Locale::setNumberSymbols(foundation::Locale::NumberSymbols{",", "."});
    }
    ~RouteStepDistanceText() override {
        // nullopt removes the override; left set, it would decide the unit in later tests.
        foundation::Locale::setUsesMetricSystem(std::nullopt);
        foundation::Locale::setNumberSymbols(std::nullopt);
    }

    // The unit system it sets outlives the call: it holds for every step until the next stepOf()
    // or the destructor.
    static OVRouteStepPtr stepOf(double metres, bool metric) {
        foundation::Locale::setUsesMetricSystem(metric);
        auto step = std::make_shared<OVRouteStep>();
        step->setDistance(metres);
        return step;
    }
};

TEST_F(RouteStepDistanceText, NumberAndUnitFollowTheLocaleAndTheProgress) {
    struct Case {
        double metres;
        bool metric;
        double progress;
        const char* number;
        const char* format;
        const char* text;
    };
    const Case cases[] = {
        {12.6, true, 0, "13", "%@ meters", "13 meters"},
        {12.6, true, 0.95, "<1", "%@ meter", "<1 meter"},
        {12.6, false, 0, "41", "%@ feet", "41 feet"},
        {12.6, true, 1, "<1", "%@ meter", "<1 meter"},
        {12.6, false, 1, "<1", "%@ foot", "<1 foot"},
        // The number takes halves to the even neighbour, the unit away from zero.
        {2.5, true, 0, "2", "%@ meters", "2 meters"},
        {1.4, true, 0, "1", "%@ meter", "1 meter"},
        {1.5, true, 0, "2", "%@ meters", "2 meters"},
        {1234.5, true, 0, "1,234", "%@ meters", "1,234 meters"},
        {1234567.8, false, 0, "4,050,419", "%@ feet", "4,050,419 feet"},
    };
    // The progress is turned into metres left before formatting: 0.95 of 12.6 m leaves 0.63 m,
    // which reads "<1" with a singular unit rather than rounding to 1.
    for (const Case& c : cases) {
        const auto step = stepOf(c.metres, c.metric);
        const double remaining = step->distanceForStepPercentage(c.progress);
        EXPECT_EQ(step->distanceStringForRemainingDistance(remaining), c.number) << c.metres << " " << c.progress;
        EXPECT_EQ(step->localizedDistanceFormatForRemainingDistance(remaining), c.format) << c.metres;
        EXPECT_EQ(step->attributedDistanceString(c.progress).string(), c.text) << c.metres;
    }
    EXPECT_EQ(stepOf(12.6, true)->distanceString(), "13");
    // Rounding -0.2 must not leave a minus sign before the zero.
    EXPECT_EQ(stepOf(-0.2, true)->formattedNumberWithDistance(-0.2), "0");
    EXPECT_EQ(stepOf(-1234, true)->formattedNumberWithDistance(-1234), "-1,234");

    // Only the separator changes: the same 1234.5 m now reads "1.234", while the unit's word stays
    // as it was.
    foundation::Locale::setNumberSymbols(foundation::Locale::numberSymbolsForLocaleName("de_DE.UTF-8"));
    EXPECT_EQ(stepOf(1234.5, true)->attributedDistanceString(0).string(), "1.234 meters")
        << "grouped as the user's locale groups numbers";
}

TEST_F(RouteStepDistanceText, TheNumberStandsLargerThanItsUnit) {
    const auto text = stepOf(12.6, true)->attributedDistanceString(0);
    ASSERT_EQ(text.runs().size(), 2u);
    // The first run covers just the digits; the second starts where they end.
    EXPECT_EQ(text.string().substr(text.runs()[0].start, text.runs()[0].length), "13");
    EXPECT_EQ(text.runs()[0].attributes.font.pointSize(), 39);
    EXPECT_EQ(text.runs()[1].attributes.font.pointSize(), 35);
    // Only the first occurrence of the number is larger.
    const auto one = stepOf(1, true)->attributedDistanceString(0);
    EXPECT_EQ(one.string(), "1 meter");
    EXPECT_EQ(one.attributesAt(0).font.pointSize(), 39);
    // Index 2 is the "m" of "meter", past the digit and the space.
    EXPECT_EQ(one.attributesAt(2).font.pointSize(), 35);
}

} // namespace
