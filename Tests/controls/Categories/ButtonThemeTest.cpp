/*
 * Checks the look that two theming functions give a system button: the rounded rectangle, and the
 * directions button that adds an icon and a localized title to it. The fixture sets up what they
 * read: a shared theme with a red secondary colour, the kit's resource bundle and a temporary
 * directory as the host's main bundle. A test puts an icon into that directory or leaves it out
 * before it themes the button. expectRoundedRectLook holds the common checks, so the directions
 * tests also show that the base look is applied.
 */
#include "controls/Categories/ButtonTheme.h"

#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Text/Label.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/TemporaryDirectory.h"
#include "controls/Helpers/OVDTheme.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using graphics::Color;
using graphics::EdgeInsets;

namespace {

class ButtonThemeTest : public ::testing::Test {
protected:
    ButtonThemeTest() {
        theme->setSecondaryColor(Color::red());
        useKitResources(testsupport::kitResourcesPath());
        foundation::Bundle::setMainBundlePath(host.path());
    }
    // Resets both global paths before the members go, so that later tests do not point at the
    // deleted host directory.
    ~ButtonThemeTest() override {
        useKitResources("");
        foundation::Bundle::setMainBundlePath("");
    }

    static void useKitResources(const std::string& path) {
        foundation::Bundle::setKitResourcesPath(path);
        // Follows the path change with a memory warning, so that lookups after a switch in the
        // middle of a test do not rest on strings loaded from the earlier path.
        OVResources::didReceiveMemoryWarning();
    }

    // The host's "IconDirections": an opaque black image of 20 × 10 points.
    void addDirectionsIcon() {
        // 40 × 20 pixels at scale 2, which the @2x in the file name has to match.
        const graphics::Image icon(40, 20, std::vector<std::uint32_t>(40 * 20, 0xFF000000u), 2);
        ASSERT_TRUE(icon.pngData()->writeToFile(host.file("IconDirections@2x.png"), true));
    }

    static void expectRoundedRectLook(ui::Button& button) {
        EXPECT_EQ(button.titleLabel()->font(), graphics::Font::boldSystemFont(20));
        EXPECT_EQ(button.contentHorizontalAlignment(), ui::ControlContentHorizontalAlignment::Center);
        EXPECT_EQ(button.backgroundColor(), Color::red());
        EXPECT_EQ(button.titleColorForState(ui::ControlStateNormal), Color::white());
        EXPECT_EQ(button.layer()->cornerRadius(), 10);
    }

    OVDTheme::Scope themeScope; // a fresh shared theme; the one before comes back after
    // Read after themeScope is in place, so the red set in the constructor goes to the fresh
    // theme.
    OVDThemePtr theme = OVDTheme::sharedTheme();
    OVResources::Library::Scope resources;
    testsupport::TemporaryDirectory host;
    ui::ButtonPtr button = ui::Button::buttonWithType(ui::ButtonType::System);
};

} // namespace

TEST_F(ButtonThemeTest, RoundedRectIsABoldWhiteTitleOnTheSecondaryColour) {
    // Starts from Left so that the check for Center proves the theme sets it.
    button->setContentHorizontalAlignment(ui::ControlContentHorizontalAlignment::Left);
    ov_themeAsRoundedRectButton(*button);
    expectRoundedRectLook(*button);
}

TEST_F(ButtonThemeTest, DirectionsPutsTheHostsIconTintedWhiteBeforeTheTitle) {
    addDirectionsIcon();
    ov_themeAsBottomSheetDirectionsButton(*button);
    expectRoundedRectLook(*button);
    EXPECT_EQ(button->titleForState(ui::ControlStateNormal), "Directions");

    const auto image = button->imageForState(ui::ControlStateNormal);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), (graphics::Size{20, 10}));
    EXPECT_EQ(image->renderingMode(), graphics::ImageRenderingMode::AlwaysOriginal);
    EXPECT_EQ(image->pixelAt(10, 10), (graphics::Image::Pixel{255, 255, 255, 255}));
    // The right inset is the icon's width plus 11: 20 + 11 = 31. The title moves left by the same
    // 20 points.
    EXPECT_EQ(button->imageEdgeInsets(), (EdgeInsets{0, 0, 0, 31}));
    EXPECT_EQ(button->titleEdgeInsets(), (EdgeInsets{0, -20, 0, 0}));
}

TEST_F(ButtonThemeTest, DirectionsWithoutTheIconOrTheKitBundle) {
    ov_themeAsBottomSheetDirectionsButton(*button);
    EXPECT_EQ(button->imageForState(ui::ControlStateNormal), nullptr);
    EXPECT_EQ(button->titleForState(ui::ControlStateNormal), "Directions");
    // With no icon the width counts as 0, leaving 0 + 11 on the right and no shift of the title.
    EXPECT_EQ(button->imageEdgeInsets(), (EdgeInsets{0, 0, 0, 11}));
    EXPECT_EQ(button->titleEdgeInsets(), (EdgeInsets{}));

    // No kit bundle: no localized title either.
    useKitResources(host.file("Missing.bundle"));
    // A new button, because the first one already carries the Directions title.
    const auto other = ui::Button::buttonWithType(ui::ButtonType::System);
    ov_themeAsBottomSheetDirectionsButton(*other);
    EXPECT_EQ(other->titleForState(ui::ControlStateNormal), std::nullopt);
    expectRoundedRectLook(*other);
}
