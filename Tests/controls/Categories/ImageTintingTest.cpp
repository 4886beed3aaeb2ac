/*
 * Checks the size arithmetic and the pixels of the tinting and scaling helpers. CGSizeResized is
 * tested alone with plain numbers, then scaleToSize shows the same fit rule on a drawn image. The
 * tinting tests build images from raw pixels with known alpha, because tinting replaces the colour
 * and uses the alpha as a mask. Results come back at the main screen's scale, so colours are
 * looked up by point, not by source pixel.
 */
#include "controls/Categories/ImageTinting.h"
#include "Platform/Graphics/Screen.h"

#include <gtest/gtest.h>

#include <cstdlib>

using graphics::Color;
using graphics::Image;
using graphics::Size;

namespace {

// 0xAARRGGBB, premultiplied.
constexpr std::uint32_t opaqueBlack = 0xFF000000, halfGreen = 0x80008000, clear = 0, opaqueWhite = 0xFFFFFFFF;

// The pixel at a point of the image (in points, top left origin).
Image::Pixel pixelAtPoint(const Image& image, double x, double y) {
    return image.pixelAt(static_cast<int>(x * image.scale()), static_cast<int>(y * image.scale()));
}

// The tolerance of 2 absorbs rounding; half alpha, for instance, may come out as 127 or 128.
void expectPixel(const Image::Pixel& pixel, Image::Pixel expected) {
    auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
    EXPECT_TRUE(near(pixel.red, expected.red) && near(pixel.green, expected.green) && near(pixel.blue, expected.blue) &&
                near(pixel.alpha, expected.alpha))
        << pixel << " instead of " << expected;
}

} // namespace

TEST(ImageTinting, SizesResizedToFitOrFill) {
    struct Case {
        Size source, target;
        Size fit, fill;
    };
    // Fit takes the smaller of the two side ratios, fill the larger. For 200 × 100 into 100 × 100
    // they are 0.5 and 1, giving 100 × 50 and 200 × 100.
    const Case cases[] = {
        {{200, 100}, {100, 100}, {100, 50}, {200, 100}}, {{100, 200}, {100, 100}, {50, 100}, {100, 200}},
        {{50, 50}, {200, 100}, {100, 100}, {200, 200}},  {{30, 20}, {30, 20}, {30, 20}, {30, 20}},
        {{300, 100}, {150, 50}, {150, 50}, {150, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.description() + " into " + c.target.description());
        EXPECT_EQ(CGSizeResized(c.source, c.target, false), c.fit);
        EXPECT_EQ(CGSizeResized(c.source, c.target, true), c.fill);
    }
}

TEST(ImageTinting, TheAlphaIsTheMask) {
    // Three bands 2 points high, from the top: opaque black,
    // half-transparent green, transparent.
    std::vector<std::uint32_t> pixels;
    // A band is 4 × 4 pixels, so at scale 2 the samples at y = 1, 3 and 5 points fall in the
    // middle of the three bands.
    for (std::uint32_t band : {opaqueBlack, halfGreen, clear}) pixels.insert(pixels.end(), 4 * 4, band);
    const Image image(4, 12, pixels, 2);
    const auto tinted = tintWithColor(image, Color::red());
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->size(), (Size{2, 6}));
    EXPECT_EQ(tinted->scale(), graphics::Screen::main()->scale());
    EXPECT_EQ(tinted->renderingMode(), graphics::ImageRenderingMode::AlwaysOriginal);
    expectPixel(pixelAtPoint(*tinted, 1, 1), {255, 0, 0, 255});
    // The green is gone and its alpha of 128 stays. pixelAt gives the colour unpremultiplied,
    // hence the full 255 of red.
    expectPixel(pixelAtPoint(*tinted, 1, 3), {255, 0, 0, 128});
    expectPixel(pixelAtPoint(*tinted, 1, 5), {0, 0, 0, 0});

    const auto halfBlue = tintWithColor(image, Color::blue().withAlpha(0.5));
    // The tint's own alpha scales the mask: 255 × 0.5 is about 128.
    expectPixel(pixelAtPoint(*halfBlue, 1, 1), {0, 0, 255, 128});
    UIImageTintingCategoriesInclude();
}

TEST(ImageTinting, TransparentAndOpaqueImages) {
    struct Case {
        const char* name;
        std::uint32_t pixel;
        std::uint8_t alpha;
    };
    for (const auto& c : {Case{"transparent", clear, 0}, Case{"opaque black", opaqueBlack, 255},
                          Case{"opaque white", opaqueWhite, 255}}) {
        SCOPED_TRACE(c.name);
        const auto tinted = tintWithColor(Image(3, 3, std::vector<std::uint32_t>(9, c.pixel), 1), Color::green());
        ASSERT_NE(tinted, nullptr);
        // Loops over the result's own pixel size, which follows the screen's scale and need not be
        // the source's 3 × 3.
        for (int y = 0; y < tinted->pixelHeight(); ++y)
            for (int x = 0; x < tinted->pixelWidth(); ++x) ASSERT_EQ(tinted->pixelAt(x, y).alpha, c.alpha);
    }
}

TEST(ImageTinting, ScalingKeepsTheAspectRatio) {
    // Red on the left half, blue on the right.
    const std::uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
    // A scale of 0.02 makes 4 × 2 pixels count as 200 × 100 points, so a large image needs just
    // eight pixels.
    const Image image(4, 2, {red, red, blue, blue, red, red, blue, blue}, 0.02);
    ASSERT_EQ(image.size(), (Size{200, 100}));
    const auto scaled = scaleToSize(image, {100, 100});
    ASSERT_NE(scaled, nullptr);
    // The width ratio of 0.5 is the smaller one, so the height becomes 50, not 100.
    EXPECT_EQ(scaled->size(), (Size{100, 50}));
    EXPECT_EQ(scaled->scale(), graphics::Screen::main()->scale());
    // Both samples stay well away from x = 50, where red and blue may blend.
    expectPixel(pixelAtPoint(*scaled, 10, 25), {255, 0, 0, 255});
    expectPixel(pixelAtPoint(*scaled, 90, 25), {0, 0, 255, 255});
}
