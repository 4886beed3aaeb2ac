/*
 * Checks the names and sizes of the form fonts, then how a base font is scaled to the preferred
 * text size, and last what is logged when the fonts cannot be registered. The first two tests
 * choose the kit's resource bundle before asking for a font, because asking is what sets off
 * registration. The last one needs a bundle path that leads nowhere.
 */
#include "controls/Helpers/FontOVDFormView.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/Views/Application.h"
#include "Tests/Support/KitResources.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using graphics::ContentSizeCategory;
using graphics::FontTextStyle;

TEST(ControlsFonts, SixFontsAt16PointsAndTheTitleAt13) {
    testsupport::useKitResources();
    struct Case {
        std::optional<graphics::Font> (*accessor)();
        const char* fontName;
        double size;
    };
    const Case cases[] = {
        {ovd_openSans, "OpenSans-Regular", 16},
        {ovd_openSansSemiBold, "OpenSans-SemiBold", 16},
        {ovd_openSansBold, "OpenSans-Bold", 16},
        {ovd_openSansItalic, "OpenSans-Italic", 16},
        {ovd_openSansBoldItalic, "OpenSans-BoldItalic", 16},
        // The bundle's file keeps Inconsolata's own PostScript name.
        {ovd_inconsolata, "Inconsolata", 16},
        {ovd_titleFont, "OpenSans-Regular", 13},
    };
    for (const auto& c : cases) {
        auto font = c.accessor();
        ASSERT_TRUE(font.has_value()) << c.fontName;
        EXPECT_STRCASEEQ(font->fontName().c_str(), c.fontName);
        EXPECT_EQ(font->pointSize(), c.size) << c.fontName;
    }
}

TEST(ControlsFonts, DynamicFontsFollowThePreferredTextSize) {
    testsupport::useKitResources();
    // The loop changes the text size on the shared application, so the scope gives this test one
    // of its own.
    ui::Application::Scope application;
    const graphics::Font base = *ovd_openSansBold();
    struct Case {
        ContentSizeCategory category;
        FontTextStyle style;
    };
    const Case cases[] = {
        {ContentSizeCategory::Large, FontTextStyle::Body},
        {ContentSizeCategory::AccessibilityLarge, FontTextStyle::Body},
        {ContentSizeCategory::ExtraSmall, FontTextStyle::Caption1},
    };
    for (const auto& c : cases) {
        ui::Application::shared()->setPreferredContentSizeCategory(c.category);
        const graphics::Font font = ovd_dynamicFont(base, c.style);
        // The expected size is the base's 16 points times the style's size at this category,
        // divided by its size when no category is given. A ratio of 1.5 would make it 24 points.
        EXPECT_DOUBLE_EQ(font.pointSize(), 16 * graphics::pointSizeForTextStyle(c.style, c.category) /
                                               graphics::pointSizeForTextStyle(c.style))
            << ui::Application::contentSizeCategoryName(c.category);
        EXPECT_EQ(font.fontName(), "OpenSans-Bold");
    }
}

// In a process of its own, as the fonts register once per process. The
// fonts are then whatever their names find among the installed ones.
TEST(ControlsFontsDeathTest, AFailedRegistrationIsLoggedOnce) {
    // In this style the child runs the test binary afresh, so it inherits no fonts registered in
    // the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is anchored at both ends and two accessors are called, so a second log line
    // would fail the match. The exit code carries the check on the font itself.
    EXPECT_EXIT(
        {
            foundation::Bundle::setKitResourcesPath("/nonexistent/OrvaneResources.bundle");
            auto bold = ovd_openSansBold();
            ovd_titleFont();
            std::exit(bold && bold->pointSize() == 16 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^\\[ERROR\\] Failed to load fonts\n$");
}

} // namespace
