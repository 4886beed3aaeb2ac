/*
 * Checks that ovd_imageWithWidthPadding turns an image into a one-colour silhouette on a canvas
 * that may be wider than the image. The source is half opaque and half translucent, so sampling
 * one point on either side shows that the alpha survives while the colour is replaced. Samples are
 * taken in points, as source and result can differ in scale.
 */
#include "controls/Categories/ImageOVDColorSize.h"
#include "Platform/Graphics/Screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using graphics::Color;
using graphics::Image;
using graphics::Size;

namespace {

// A 24 × 24 point image: an opaque white left half and a half-transparent
// right half.
Image icon(double scale) {
    const int side = static_cast<int>(24 * scale);
    std::vector<std::uint32_t> pixels(std::size_t(side) * side);
    // At scale 2 the side is 48 pixels, and the first 24 columns are opaque. 0x80808080 is
    // premultiplied white at half alpha.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) pixels[std::size_t(y) * side + x] = x < side / 2 ? 0xFFFFFFFF : 0x80808080;
    return Image(side, side, std::move(pixels), scale);
}

Image::Pixel pixelAtPoint(const Image& image, double x, double y) {
    return image.pixelAt(static_cast<int>(x * image.scale()), static_cast<int>(y * image.scale()));
}

// Allows a difference of 2 per channel, since redrawing can round the values.
bool near(const Image::Pixel& pixel, Image::Pixel expected) {
    auto close = [](int a, int b) { return std::abs(a - b) <= 2; };
    return close(pixel.red, expected.red) && close(pixel.green, expected.green) && close(pixel.blue, expected.blue) &&
           close(pixel.alpha, expected.alpha);
}

} // namespace

TEST(ImageOVDColorSize, ASilhouetteOnAPaddedCanvas) {
    struct Case {
        const char* name;
        double width;
        std::optional<Color> color;
        double sourceScale;
        double expectedWidth;
        Image::Pixel opaque, half;
    };
    // The canvas is not narrowed below the image: a width of 10 still gives 24. Without a colour
    // the silhouette is black.
    const Case cases[] = {
        {"padded to 40", 40, Color::red(), 1, 40, {255, 0, 0, 255}, {255, 0, 0, 128}},
        {"its own width", 24, Color::red(), 2, 24, {255, 0, 0, 255}, {255, 0, 0, 128}},
        {"narrower than the image", 10, Color::blue(), 3, 24, {0, 0, 255, 255}, {0, 0, 255, 128}},
        {"no colour", 30, std::nullopt, 1, 30, {0, 0, 0, 255}, {0, 0, 0, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image source = icon(c.sourceScale);
        const auto result = ovd_imageWithWidthPadding(source, c.width, c.color);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->size(), (Size{c.expectedWidth, 24}));
        EXPECT_EQ(result->scale(), graphics::Screen::main()->scale()) << "whatever the source's scale";
        EXPECT_TRUE(near(pixelAtPoint(*result, 3, 12), c.opaque)) << pixelAtPoint(*result, 3, 12);
        EXPECT_TRUE(near(pixelAtPoint(*result, 20, 12), c.half)) << pixelAtPoint(*result, 20, 12);
        // Starts a quarter point past the image's right edge at 24; for results 24 wide the loop
        // has nothing to check.
        for (double x = 24.25; x < c.expectedWidth; x += 0.5)
            ASSERT_EQ(pixelAtPoint(*result, x, 12).alpha, 0) << "the padding is transparent at " << x;
        EXPECT_EQ(source.pixelAt(0, 0), (Image::Pixel{255, 255, 255, 255})) << "the receiver stays";
    }
}
