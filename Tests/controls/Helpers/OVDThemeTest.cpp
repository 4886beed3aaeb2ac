/*
 * Checks the default colours of a theme, how it takes over the colours of a source, and how the
 * shared theme is created. Applying a source overwrites the primary, secondary and background
 * colours, absent ones included, while the two direction greys stay fixed. The fixture's scope
 * keeps changes to the shared theme inside one test.
 */
#include "controls/Helpers/OVDTheme.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

using graphics::Color;

namespace {

// A theme source with colours of its own.
class FixedThemeSource : public foundation::Object, public OVDThemeSource {
public:
    // Each colour may be left out, which lets a test hand the theme an absent one.
    FixedThemeSource(std::optional<Color> primary, std::optional<Color> secondary, std::optional<Color> background)
        : primary_(primary), secondary_(secondary), background_(background) {}

    std::optional<Color> primaryColor() const override { return primary_; }
    std::optional<Color> secondaryColor() const override { return secondary_; }
    std::optional<Color> backgroundColor() const override { return background_; }

private:
    std::optional<Color> primary_, secondary_, background_;
};

// Every test has a fresh shared theme; the one before comes back after.
class ThemeColours : public ::testing::Test {
protected:
    OVDTheme::Scope theme_;
};

// Components are compared exactly, with no tolerance. A missing colour ends only this helper,
// before it is dereferenced, and the calling test goes on.
void expectComponents(const std::optional<Color>& color, std::array<double, 4> expected) {
    ASSERT_TRUE(color.has_value());
    EXPECT_EQ(color->components(), expected) << color->description();
}

TEST_F(ThemeColours, DefaultsAndFixedGreys) {
    const auto theme = std::make_shared<OVDTheme>();
    // These are 0.18, 0.48 and 0.74 in single precision, widened to double; the short decimals
    // would not compare equal.
    expectComponents(theme->primaryColor(), {0.18000000715255737, 0.47999998927116394, 0.7400000095367432, 1});
    expectComponents(theme->secondaryColor(), {0, 0, 0, 1});
    expectComponents(theme->backgroundColor(), {1, 1, 1, 1});

    // The greys do not follow the shared theme.
    OVDTheme::sharedTheme()->applyTheme(FixedThemeSource(Color::red(), std::nullopt, Color::blue()));
    expectComponents(OVDTheme::directionsGray(), {0.18000000715255737, 0.18000000715255737, 0.18000000715255737, 1});
    expectComponents(OVDTheme::directionsOverviewLightGray(), {0.894, 0.906, 0.922, 1});
}

TEST_F(ThemeColours, ApplyingASourceTakesItsColoursAsTheyAre) {
    struct Case {
        std::optional<Color> primary, secondary, background;
    };
    const Case cases[] = {
        {Color::red(), Color::green(), Color::blue()},
        {std::nullopt, Color::yellow(), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    // One theme serves the whole loop, so an absent colour must clear what the case before left:
    // red set first has to be gone in the second case.
    const auto theme = OVDTheme::sharedTheme();
    for (const auto& c : cases) {
        // The source is a temporary that is gone after this statement, so the checks read what the
        // theme itself holds.
        theme->applyTheme(FixedThemeSource(c.primary, c.secondary, c.background));
        EXPECT_EQ(theme->primaryColor(), c.primary);
        EXPECT_EQ(theme->secondaryColor(), c.secondary);
        EXPECT_EQ(theme->backgroundColor(), c.background);
    }
}

TEST_F(ThemeColours, ApplyingTheSharedThemeToItselfChangesNothing) {
    const auto theme = OVDTheme::sharedTheme();
    // Two colours are moved off their defaults first, so that a reset to the defaults would show.
    theme->setSecondaryColor(std::nullopt);
    theme->setBackgroundColor(Color::orange());
    theme->applyTheme(*theme);
    expectComponents(theme->primaryColor(), {0.18000000715255737, 0.47999998927116394, 0.7400000095367432, 1});
    EXPECT_EQ(theme->secondaryColor(), std::nullopt);
    EXPECT_EQ(theme->backgroundColor(), Color::orange());
}

// Each test runs in a process of its own, so these are the first calls.
TEST(SharedTheme, FirstCallsFromManyThreadsMakeOneTheme) {
    std::vector<OVDThemePtr> themes(8);
    std::vector<std::thread> threads;
    // The vector has its full size beforehand, so the references stay valid and each thread writes
    // an element of its own. Joining comes before the reads.
    for (auto& theme : themes) threads.emplace_back([&theme] { theme = OVDTheme::sharedTheme(); });
    for (auto& thread : threads) thread.join();
    for (const auto& theme : themes) EXPECT_EQ(theme, themes.front());
    EXPECT_NE(themes.front(), nullptr);
    EXPECT_EQ(OVDTheme::sharedTheme(), themes.front());
}

} // namespace
