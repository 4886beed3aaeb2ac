/*
 * Checks how images, map textures, glyphs and map icons are found, cached and limited in size. The
 * first tests write small files into a scratch bundle and look them up by name, so the order of
 * writing and asking matters: a lookup by name alone remembers its misses as well as its finds.
 * The icon tests use the kit's own resources, and their drawn icons are cached apart from the
 * bundle's images, by name, size and colour.
 */
#include "controls/Helpers/OVDResources.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Graphics/Screen.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/ScratchResourceBundle.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::hasOpaquePixel;
using testsupport::thrownReason;

// A fresh library for each test (empty caches, icons included); the one
// before comes back after.
class ControlsResources : public testsupport::ScratchResourceBundleTest {
protected:
    OVDResources::Library::Scope library_;
};

TEST_F(ControlsResources, ImagesFallBackOverTheScreenScales) {
    struct Case {
        double screenScale;
        std::vector<int> files; // scales present; 1 = no suffix
        int found;              // the scale of the file found, 0 for none
    };
    // The file for the screen's own scale wins, and failing that the largest scale present. A
    // screen of scale 1 with files for 2 and 3 therefore takes 3, and a screen of scale 2 with
    // files for 1 and 3 takes 3 as well.
    const Case cases[] = {
        {2, {1, 2, 3}, 2}, {2, {1, 3}, 3},    {2, {1}, 1},    {2, {}, 0},  {3, {1, 2}, 2},
        {3, {1, 2, 3}, 3}, {1, {1, 2, 3}, 1}, {1, {2, 3}, 3}, {1, {2}, 2},
    };
    graphics::Screen::Scope screen;
    int index = 0;
    for (const auto& c : cases) {
        // A new name for each case keeps the files and cached results of earlier cases out of this
        // one.
        const std::string name = "Case" + std::to_string(index++);
        for (int scale : c.files)
            writeImage(file(name + (scale == 1 ? "" : "@" + std::to_string(scale) + "x") + ".png"), 4, 4, scale);
        screen->setScale(c.screenScale);
        auto image = OVDResources::imageNamed(name);
        // The scale of the loaded image tells which of the files was picked.
        EXPECT_EQ(image ? int(image->scale()) : 0, c.found) << name << " on a screen of scale " << c.screenScale;
    }
}

TEST_F(ControlsResources, AnExtensionIsKeptWithTheScaleSuffix) {
    writeImage(file("Photo@3x.jpg"), 4, 4, 3);
    writeImage(file("Photo@2x.png"), 4, 4, 2);
    auto image = OVDResources::imageNamed("Photo.jpg");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->scale(), 3);

    EXPECT_EQ(OVDResources::imageNamed("Photo", 3), nullptr) << "png unless the name says otherwise";
    EXPECT_NE(OVDResources::imageNamed("Photo", 2), nullptr);
    writeImage(file("Later.png"), 4, 4, 1);
    EXPECT_NE(OVDResources::imageNamed("Later", 1), nullptr);
    EXPECT_NE(OVDResources::imageNamed("Later", 0), nullptr) << "no suffix at a scale of 1 or less";
}

TEST_F(ControlsResources, MissesAreRememberedUntilAMemoryWarning) {
    EXPECT_EQ(OVDResources::imageNamed("Late"), nullptr);
    writeImage(file("Late@2x.png"), 4, 4, 2);
    EXPECT_EQ(OVDResources::imageNamed("Late"), nullptr) << "looked up on disk once";
    EXPECT_NE(OVDResources::imageNamed("Late", 2), nullptr) << "one file lookup bypasses the cache";

    foundation::Application::shared()->receiveMemoryWarning();
    // The warning dropped the remembered miss, so this lookup goes to the disk again and finds the
    // file written above.
    auto image = OVDResources::imageNamed("Late");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(OVDResources::imageNamed("Late"), image) << "found images are cached too";
}

TEST_F(ControlsResources, AMissingBundleFindsNothing) {
    // The scratch directory exists but this bundle inside it does not. Lookups then return null
    // and do not throw.
    foundation::Bundle::setKitResourcesPath(directory.file("Nowhere.bundle"));
    EXPECT_EQ(OVDResources::bundle(), nullptr);
    EXPECT_EQ(OVDResources::imageNamed("IconX"), nullptr);
    EXPECT_EQ(OVDResources::mapTextureNamed("IconX"), nullptr);
}

TEST_F(ControlsResources, TexturesUpTo150Points) {
    writeImage(file("Tile@2x.png"), 150, 150, 2);
    // One side over the limit is enough: 151 by 10 throws, while 150 by 150 passes. A missing file
    // gives null, so only an image that was found can throw.
    writeImage(file("Wide@2x.png"), 151, 10, 2);
    EXPECT_NE(OVDResources::mapTextureNamed("Tile"), nullptr);
    EXPECT_EQ(OVDResources::mapTextureNamed("Missing"), nullptr);
    EXPECT_EQ(thrownReason([] { OVDResources::mapTextureNamed("Wide"); }),
              "Image for map texture \"Wide\" is larger than 150 pixels in width or height.");
}

// An unknown type and an empty one both get the fallback glyph, a double quote, so callers always
// receive something to draw.
TEST(ControlsResourceGlyphs, TableAndFallback) {
    const std::pair<const char*, const char*> cases[] = {
        {"atm", "6"},
        {"asset_beacon", "p"},
        {"plug", "\xEE\xA4\x87"},   // U+E907
        {"garden", "\xEE\x98\x80"}, // U+E600
        {"device_charging", "\""},  // the kit's name, not this library's
        {"no such type", "\""},
        {"", "\""},
    };
    for (const auto& [type, glyph] : cases) EXPECT_EQ(OVDResources::iconStringForPlacemarkType(type), glyph) << type;
    EXPECT_EQ(OVDResources::iconFontName(), "map-icons");
    // The components are 46, 124 and 190 divided by 255.
    EXPECT_EQ(OVDResources::brannoxColor(),
              graphics::Color::rgba(0.1803921568627451, 0.48627450980392156, 0.7450980392156863, 1));
}

TEST(ControlsResourceIcons, DrawnOncePerTypeSizeAndColour) {
    testsupport::useKitResources();
    auto white = OVDResources::mapIconNamed("atm", {30, 30}, graphics::Color::white());
    auto red = OVDResources::mapIconNamed("atm", {30, 30}, graphics::Color::red());
    ASSERT_NE(white, nullptr);
    ASSERT_NE(red, nullptr);
    EXPECT_TRUE(hasOpaquePixel(*white, [](auto p) { return p.red == 255 && p.green == 255 && p.blue == 255; }));
    EXPECT_TRUE(hasOpaquePixel(*red, [](auto p) { return p.red == 255 && p.green == 0 && p.blue == 0; }));
    // Asking for red in between did not replace the white icon; the same object comes back.
    EXPECT_EQ(OVDResources::mapIconNamed("atm", {30, 30}, graphics::Color::white()), white);

    OVDResources::didReceiveMemoryWarning();
    EXPECT_EQ(OVDResources::mapIconNamed("atm", {30, 30}, graphics::Color::white()), white)
        << "icons outlive memory warnings";

    // Size and colour left out mean 18 by 16 in black. The defaults are filled in before the cache
    // is consulted, so giving that size outright returns the same object.
    auto plain = OVDResources::mapIconNamed("atm");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->size(), (graphics::Size{18, 16}));
    EXPECT_TRUE(hasOpaquePixel(*plain, [](auto p) { return p.red == 0 && p.green == 0 && p.blue == 0; })) << "black";
    EXPECT_EQ(OVDResources::mapIconNamed("atm", {18, 16}), plain);

    // Joined without a separator, 1 by 11 and 11 by 1 would both read "111". The first is drawn
    // beforehand so that such a clash would hand back an icon of the wrong shape.
    ASSERT_NE(OVDResources::mapIconNamed("atm", {1, 11}), nullptr);
    EXPECT_EQ(OVDResources::mapIconNamed("atm", {11, 1})->size(), (graphics::Size{11, 1}))
        << "sizes whose digits run together are told apart";
}

TEST(ControlsResourceIcons, UpTo250PointsPerSide) {
    testsupport::useKitResources();
    EXPECT_NE(OVDResources::mapIconNamed("generic", {250, 250}), nullptr);
    // The second request shows that the first failure left nothing in the cache that would be
    // returned in place of the error.
    for (int request = 0; request < 2; ++request) {
        EXPECT_EQ(thrownReason([] {
                      OVDResources::mapIconNamed("generic", {251, 10});
                  }),
                  "Image for map icon \"generic\" is larger than 250 pixels in width or height.")
            << "request " << request;
    }
}

TEST(ControlsResourceIcons, TheAtmIconAsDrawn) {
    testsupport::useKitResources();
    // The colour is passed because an icon asked for without one is black.
    auto icon = OVDResources::mapIconNamed("atm", {36, 32}, OVDResources::brannoxColor());
    ASSERT_NE(icon, nullptr);
    EXPECT_SNAPSHOT(*icon, "ovd_icon_atm", 8);
}

} // namespace
