/*
 * Checks the round badges drawn for placemarks: their pixels, their cache keys, their PNG form and
 * the sizes that give none. A request builds a key from type, tint, background and size, and a
 * repeated request gets back the image or data stored in OVResources under that key. The fixture
 * starts with empty caches, so the first request in a test has to draw. One test reaches the same
 * badges from the core side, through the bridge installed in the provider's slot.
 */
#include "controls/Helpers/OVDPlacemarkImageGenerator.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Core/Model/OVPlacemarkImageProvider.h"
#include "Classes/Core/Resources/OVResources.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/SearchIndex/SearchableItemAttributeSet.h"
#include "Tests/Support/KitResources.h"
#include "controls/Helpers/OVDPlacemarkImageGeneratorCoreBridge.h"
#include "controls/Helpers/OVDTheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using graphics::Color;
using graphics::Image;
using Generator = OVDPlacemarkImageGenerator;

namespace {

// Without a colour the placemark's badge takes the theme's primary colour for its disc, as the
// first badge test shows.
OVPlacemarkPtr placemarkOfType(const std::string& type, std::optional<Color> color = std::nullopt) {
    auto placemark = std::make_shared<OVPlacemark>();
    placemark->setType(type);
    placemark->setColor(color);
    return placemark;
}

bool near(const Image::Pixel& pixel, const Color& color, int tolerance = 2) {
    auto channel = [](double c) { return static_cast<int>(std::lround(c * 255)); };
    return std::abs(pixel.red - channel(color.r)) <= tolerance &&
           std::abs(pixel.green - channel(color.g)) <= tolerance &&
           std::abs(pixel.blue - channel(color.b)) <= tolerance && pixel.alpha == 255;
}

// Walks pixels, not points, so the count grows with the square of the image's scale.
int pixelsNear(const Image& image, const Color& color) {
    int count = 0;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x) count += near(image.pixelAt(x, y), color) ? 1 : 0;
    return count;
}

class PlacemarkImageGenerator : public ::testing::Test {
protected:
    void SetUp() override { testsupport::useKitResources(); }

    // Fresh image caches; the ones before come back after.
    OVResources::Library::Scope resources_;
};

TEST_F(PlacemarkImageGenerator, ABadgeIsADiscOfTheBackgroundWithTheGlyphOnIt) {
    const Color accent = *OVDTheme::sharedTheme()->primaryColor();
    EXPECT_EQ(accent, Color::rgba(0.18, 0.48, 0.74));
    struct Case {
        std::optional<Color> placemarkColor;
        Color disc;
    };
    for (const auto& c : {Case{std::nullopt, accent}, Case{Color::green(), Color::green()}}) {
        auto cafe = placemarkOfType("cafe", c.placemarkColor);
        auto badge = Generator::imageForPlacemark(*cafe, std::nullopt, 40);
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->size(), (graphics::Size{40, 40}));
        const int side = badge->pixelWidth();
        // Three points inside the edge, in pixels. At a scale of 2 the side is 80 and the rim 6,
        // so the samples are (6, 40), (40, 6) and (73, 40), on the disc but close to its edge.
        const int rim = static_cast<int>(3 * badge->scale());
        for (auto [x, y] : {std::pair{0, 0}, {side - 1, 0}, {0, side - 1}, {side - 1, side - 1}})
            EXPECT_EQ(badge->pixelAt(x, y).alpha, 0) << "outside the disc at " << x << "," << y;
        for (auto [x, y] : {std::pair{rim, side / 2}, {side / 2, rim}, {side - 1 - rim, side / 2}})
            EXPECT_TRUE(near(badge->pixelAt(x, y), c.disc)) << badge->pixelAt(x, y) << " at " << x << "," << y;
        // The bound grows with the badge's area: for a side of 80 pixels, more than 128 of its
        // 6400 pixels must be white.
        EXPECT_GT(pixelsNear(*badge, Color::white()), side * side / 50) << "the white glyph";
        // This compares pointers, so an equal badge drawn a second time would fail.
        EXPECT_EQ(Generator::imageForPlacemark(*cafe, std::nullopt, 40), badge) << "the cached badge itself";
    }
}

TEST_F(PlacemarkImageGenerator, KeysTakeTheArgumentsAsPassed) {
    struct Case {
        std::optional<Color> tint, background;
        double size;
        const char* key;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 40.7, "cafe-(null)-(null)-40"},
        {Color::white(), Color::red(), 64, "cafe-rgba(1, 1, 1, 1)-rgba(1, 0, 0, 1)-64"},
        {std::nullopt, Color::red(), 0.9, "cafe-(null)-rgba(1, 0, 0, 1)-0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Generator::cacheKeyForPlacemarkType("cafe", c.tint, c.background, c.size), c.key);

    auto cafe = placemarkOfType("cafe");
    auto whole = Generator::imageForPlacemark(*cafe, std::nullopt, 40.0);
    EXPECT_EQ(Generator::imageForPlacemark(*cafe, std::nullopt, 40.7), whole) << "40.0 and 40.7 share a key";
    // An absent tint also draws a white glyph, but that default is not put into the key, so asking
    // for white outright makes a second image.
    EXPECT_NE(Generator::imageForPlacemark(*cafe, Color::white(), 40), whole) << "none and white are two keys";
}

TEST_F(PlacemarkImageGenerator, TwoTintsGiveTwoBadges) {
    // The black disc matches neither tint, so red or yellow pixels can come only from the glyph.
    auto bar = placemarkOfType("bar", Color::black());
    auto red = Generator::imageForPlacemark(*bar, Color::red(), 48);
    auto yellow = Generator::imageForPlacemark(*bar, Color::yellow(), 48);
    ASSERT_TRUE(red && yellow);
    EXPECT_NE(red, yellow);
    EXPECT_GT(pixelsNear(*red, Color::red()), 0);
    EXPECT_EQ(pixelsNear(*red, Color::yellow()), 0);
    EXPECT_GT(pixelsNear(*yellow, Color::yellow()), 0);
    EXPECT_EQ(pixelsNear(*yellow, Color::red()), 0);
    // The placemark's own colour takes the background's place in the key, which is why black is
    // passed here.
    EXPECT_EQ(OVResources::imageForKey(Generator::cacheKeyForPlacemarkType("bar", Color::red(), Color::black(), 48)),
              red);
}

TEST_F(PlacemarkImageGenerator, PNGDataIsRegisteredUnderTheKeyPlusData) {
    auto cafe = placemarkOfType("cafe");
    auto data = Generator::imageDataForPlacemark(*cafe, std::nullopt, 40);
    ASSERT_TRUE(data);
    // This placemark has no colour, so the background stays "(null)" although the disc is drawn in
    // the theme's colour. The full key is "cafe-(null)-(null)-40-data".
    const std::string key = Generator::cacheKeyForPlacemarkType("cafe", std::nullopt, std::nullopt, 40) + "-data";
    EXPECT_EQ(OVResources::dataForKey(key), data);
    // Decoding at the screen's scale gives the PNG the same size in points as the badge it is
    // compared with.
    auto decoded = Image::fromData(*data, graphics::Screen::main()->scale());
    ASSERT_NE(decoded, nullptr);
    EXPECT_LE(Image::maxChannelDifference(*decoded, *Generator::imageForPlacemark(*cafe, std::nullopt, 40)), 1);

    // Later requests are answered from the registry as it stands.
    const auto registered = foundation::Data::fromString("registered");
    OVResources::registerData(registered, key);
    // The size 40.5 is cut to 40 and so meets the key just overwritten. Getting these bytes back
    // shows that nothing was encoded again.
    EXPECT_EQ(Generator::imageDataForPlacemark(*cafe, std::nullopt, 40.5), registered);
}

// Zero and negative sizes quietly give nothing and leave no data registered, while a size of 151
// throws.
TEST_F(PlacemarkImageGenerator, SizesWithoutABadge) {
    auto cafe = placemarkOfType("cafe");
    EXPECT_EQ(Generator::imageForPlacemark(*cafe, std::nullopt, 0), nullptr);
    EXPECT_EQ(Generator::imageDataForPlacemark(*cafe, std::nullopt, -3), std::nullopt);
    EXPECT_FALSE(OVResources::hasDataForKey(
        Generator::cacheKeyForPlacemarkType("cafe", std::nullopt, std::nullopt, -3) + "-data"));
    EXPECT_THROW(Generator::imageForPlacemark(*cafe, std::nullopt, 151), foundation::Exception);
}

TEST_F(PlacemarkImageGenerator, PlacemarkThumbnailsComeFromTheGenerator) {
    // The bridge has to be in the slot before the attribute set is asked for, since the thumbnail
    // is fetched through it.
    const OVPlacemarkImageProvider::Slot::Scope badges(std::make_shared<OVDPlacemarkImageGeneratorCoreBridge>());
    auto cafe = placemarkOfType("cafe", Color::red());
    auto thumbnail = cafe->attributeSet()->thumbnailData();
    ASSERT_FALSE(thumbnail.empty()) << "the installed bridge hands the core the generator's badges";
    // The core's thumbnail equals the generator's data for 64 points and no tint, with the red
    // disc coming from the placemark.
    EXPECT_EQ(thumbnail, Generator::imageDataForPlacemark(*cafe, std::nullopt, 64));
    EXPECT_EQ(Image::fromData(thumbnail, graphics::Screen::main()->scale())->size(), (graphics::Size{64, 64}));
}

TEST(Theme, OneSharedTheme) { EXPECT_EQ(OVDTheme::sharedTheme(), OVDTheme::sharedTheme()); }

} // namespace
