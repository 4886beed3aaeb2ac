/*
 * Checks that the shared accessors return whichever theme, resource library or font set is
 * installed, and that a new font set stays empty until a font is asked for.
 */
#include "Tests/Support/InstallableExpectations.h"
#include "Tests/Support/KitResources.h"
#include "controls/Helpers/FontOVDFormView.h"
#include "controls/Helpers/OVDResources.h"
#include "controls/Helpers/OVDTheme.h"

#include <gtest/gtest.h>

namespace {

TEST(ControlsSharedInstances, AccessorsReadTheInstalledInstance) {
    testsupport::expectReadsTheInstalled<OVDTheme>([] { return OVDTheme::sharedTheme(); });
    testsupport::expectReadsTheInstalled<OVDResources::Library>([] { return OVDResources::Library::shared(); });
    testsupport::expectReadsTheInstalled<OVDFormFonts>([] { return OVDFormFonts::shared(); });
}

TEST(ControlsSharedInstances, AFreshFontSetLoadsOnFirstUse) {
    testsupport::useKitResources();
    OVDFormFonts::Scope fonts;
    EXPECT_FALSE(fonts->font(0).has_value()) << "nothing loaded yet";
    const auto regular = ovd_openSans();
    ASSERT_TRUE(regular.has_value());
    // Asking for the regular font filled the installed set, where it sits at index 0.
    EXPECT_EQ(fonts->font(0)->fontName(), regular->fontName());
}

} // namespace
