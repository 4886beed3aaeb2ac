/*
 * Draws a 4 × 4 ringed image into a 10 × 8 canvas, with and without cap insets, and reads single
 * pixels back to see where red and blue land. ringImage builds the source; drawn renders it at
 * scale 1, so canvas points and pixels coincide. A second test checks that derived images keep the
 * insets.
 */
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using graphics::EdgeInsets;
using graphics::Image;
using Pixel = graphics::Image::Pixel;

namespace {

// Packed as alpha, red, green, blue from the top byte down; the Pixel constants are the same
// colours as read back.
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;
const Pixel kRedPixel{255, 0, 0, 255};
const Pixel kBluePixel{0, 0, 255, 255};

// 4 × 4 pixels at `scale`: a red ring one pixel wide around a blue middle.
graphics::ImagePtr ringImage(double scale) {
    std::vector<std::uint32_t> pixels(16, kRed);
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x) pixels[std::size_t(y * 4 + x)] = kBlue;
    return std::make_shared<Image>(4, 4, std::move(pixels), scale);
}

graphics::ImagePtr drawn(const Image& image, graphics::Size size) {
    graphics::Context context(size, 1);
    // Interpolation would blend red and blue at the seams and upset the exact comparisons.
    context.setInterpolationQuality(graphics::InterpolationQuality::None);
    context.drawImage(image, {{0, 0}, size});
    return context.makeImage();
}

} // namespace

TEST(ResizableImage, CapsKeepTheirSizeWhileTheRestStretches) {
    const auto plain = ringImage(1);
    EXPECT_EQ(plain->capInsets(), EdgeInsets{});
    const auto resizable = plain->resizableImageWithCapInsets({1, 1, 1, 1});
    EXPECT_EQ(resizable->capInsets(), (EdgeInsets{1, 1, 1, 1}));
    EXPECT_EQ(resizable->size(), plain->size());

    const auto image = drawn(*resizable, {10, 8});
    struct Case {
        int x, y;
        Pixel pixel;
    };
    // With caps of 1, the blue middle fills columns 1 to 8 and rows 1 to 6, so (1, 1) and (8, 6)
    // are its outermost corners.
    const Case cases[] = {{0, 0, kRedPixel}, {9, 7, kRedPixel},  {5, 0, kRedPixel},  {0, 4, kRedPixel},
                          {9, 4, kRedPixel}, {1, 1, kBluePixel}, {8, 6, kBluePixel}, {5, 4, kBluePixel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(image->pixelAt(c.x, c.y), c.pixel);
    }
    // Stretched whole, a source pixel covers 2.5 × 2 canvas pixels, so (1, 1) is still inside the
    // red corner.
    EXPECT_EQ(drawn(*plain, {10, 8})->pixelAt(1, 1), kRedPixel) << "without caps the ring stretches too";
}

TEST(ResizableImage, CopiesKeepTheCaps) {
    const auto resizable = ringImage(1)->resizableImageWithCapInsets({1, 2, 1, 2});
    EXPECT_EQ(resizable->withRenderingMode(graphics::ImageRenderingMode::AlwaysTemplate)->capInsets(),
              (EdgeInsets{1, 2, 1, 2}));
    EXPECT_EQ(resizable->tinted(graphics::Color::green())->capInsets(), (EdgeInsets{1, 2, 1, 2}));
}
