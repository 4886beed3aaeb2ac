/*
 * Checks how images, map textures, registered data and map icons are found, limited in size and
 * cached. Lookups remember misses as well as finds until a memory warning empties the cache, so
 * the tests write files to a scratch bundle before or after a lookup to tell cached answers from
 * those read from disk. The icon tests draw from the kit's resources instead and check the key,
 * the colour and the finished picture.
 */
#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Graphics/Screen.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/ScratchResourceBundle.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

namespace {

using testsupport::hasOpaquePixel;
using testsupport::thrownReason;

// A fresh library for each test (empty caches, icons included); the one
// before comes back after.
class Resources : public testsupport::ScratchResourceBundleTest {
protected:
    OVResources::Library::Scope library_;
};

TEST_F(Resources, ImageLookupByScreenScale) {
    writeImage(file("Only2x@2x.png"), 10, 10, 2);
    writeImage(file("Only1x.png"), 10, 10, 1);
    struct Case {
        double scale;
        const char* name;
        bool found;
    };
    // A 2x file serves all three scales, also 3, where no closer file exists. A plain file serves
    // scale 1 only and is not enlarged for a sharper screen.
    const Case cases[] = {
        {1, "Only2x", true}, {2, "Only2x", true},  {3, "Only2x", true},
        {1, "Only1x", true}, {2, "Only1x", false}, {3, "Only1x", false},
    };
    graphics::Screen::Scope screen;
    for (const auto& c : cases) {
        screen->setScale(c.scale);
        // Empties the cache between cases. Otherwise "Only1x", found at scale 1, could be answered
        // from the cache at scale 2, where it must be missing.
        OVResources::didReceiveMemoryWarning();
        EXPECT_EQ(OVResources::imageNamed(c.name) != nullptr, c.found) << c.name << " at " << c.scale;
    }
}

TEST_F(Resources, CacheRemembersMissingImagesUntilAMemoryWarning) {
    // Has to come before the file is written: this lookup is what stores the miss under "Late".
    EXPECT_EQ(OVResources::imageNamed("Late"), nullptr);
    writeImage(file("Late@2x.png"), 4, 4, 2);
    EXPECT_EQ(OVResources::imageNamed("Late"), nullptr) << "a missing image is searched for once";
    auto withExtension = OVResources::imageNamed("Late.png");
    ASSERT_NE(withExtension, nullptr) << "another key, the same file";

    OVResources::registerData(foundation::Data::fromString("x"), "blob-data");
    // An empty key is ignored without an error. A key that holds data answers null when asked for
    // an image.
    OVResources::registerImage(withExtension, "");
    EXPECT_FALSE(OVResources::hasImageForKey(""));
    EXPECT_EQ(OVResources::imageForKey("blob-data"), nullptr);
    EXPECT_TRUE(OVResources::hasDataForKey("blob-data"));

    // Sent through the application, unlike the direct call in the test above, so this also checks
    // that the library listens for the warning. Registered data goes too, and as no file can bring
    // it back, it has to be registered again.
    foundation::Application::shared()->receiveMemoryWarning();
    EXPECT_FALSE(OVResources::hasDataForKey("blob-data"));
    EXPECT_NE(OVResources::imageNamed("Late"), nullptr);
    // withExtension still owns the old image, so its address cannot be reused and a different
    // pointer proves a new load.
    EXPECT_NE(OVResources::imageNamed("Late.png"), withExtension) << "loaded from disk again";
}

// The limit is inclusive and applies to each side: 150 by 150 passes, while 151 by 10 fails
// despite its smaller area. A missing image gives null, but one that is too large throws unless
// std::nothrow is passed.
TEST_F(Resources, TexturesUpTo150PointsPerSide) {
    writeImage(file("Tile@2x.png"), 150, 150, 2);
    writeImage(file("Wide@2x.png"), 151, 10, 2);
    EXPECT_NE(OVResources::mapTextureNamed("Tile"), nullptr);
    EXPECT_EQ(OVResources::mapTextureNamed("Missing"), nullptr);
    EXPECT_EQ(thrownReason([] { OVResources::mapTextureNamed("Wide"); }),
              "Image for map texture \"Wide\" is larger than 150 pixels in width or height.");
    EXPECT_EQ(OVResources::mapTextureNamed("Wide", std::nothrow), nullptr);
}

TEST_F(Resources, GlyphTableAndBrandColour) {
    EXPECT_EQ(OVResources::iconStringForPlacemarkType("atm"), "6");
    EXPECT_EQ(OVResources::iconStringForPlacemarkType("no such type"), "\"");
    // This code point takes three bytes in UTF-8, so a glyph string cannot be treated as a single
    // char.
    EXPECT_EQ(OVResources::iconStringForPlacemarkType("garden"), "\xEE\x98\x80"); // U+E600
    EXPECT_EQ(OVResources::brannoxColor(), graphics::Color::rgba(46 / 255.0, 124 / 255.0, 190 / 255.0, 1));
    EXPECT_EQ(OVResources::iconFontName(), "map-icons");
}

TEST(ResourceIcons, DrawnPerTypeSizeAndColour) {
    testsupport::useKitResources();
    auto white = OVResources::mapIconNamed("atm", {18, 16}, graphics::Color::white());
    auto red = OVResources::mapIconNamed("atm", {18, 16}, graphics::Color::red());
    ASSERT_NE(white, nullptr);
    ASSERT_NE(red, nullptr);
    EXPECT_NE(white, red) << "the colour is part of the icon's key";
    EXPECT_EQ(OVResources::mapIconNamed("atm", {18, 16}, graphics::Color::white()), white);
    EXPECT_EQ(white->size().width, 18);
    EXPECT_EQ(white->size().height, 16);

    // Somewhere in the icon the glyph is drawn in its colour.
    EXPECT_TRUE(hasOpaquePixel(*white, [](auto p) { return p.red == 255 && p.green == 255 && p.blue == 255; }));
    EXPECT_TRUE(hasOpaquePixel(*red, [](auto p) { return p.red == 255 && p.green == 0 && p.blue == 0; }));
    EXPECT_NE(OVResources::mapIconNamed("atm"), nullptr);
    // Icons have the same limit per side as textures, tried here at one past it.
    EXPECT_THROW(OVResources::mapIconNamed("atm", {151, 20}, std::nullopt), foundation::Exception);
    EXPECT_EQ(OVResources::mapIconNamed("atm", {151, 20}, std::nullopt, std::nothrow), nullptr);
}

} // namespace

namespace {

// Compares the whole drawing with a stored picture, which catches a change of shape or position
// that the pixel checks above would let through.
TEST(ResourceIcons, TheAtmIconAsDrawn) {
    testsupport::useKitResources();
    auto icon = OVResources::mapIconNamed("atm", {36, 32}, OVResources::brannoxColor());
    ASSERT_NE(icon, nullptr);
    EXPECT_SNAPSHOT(*icon, "icon_atm", 8);
}

} // namespace
