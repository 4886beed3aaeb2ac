/*
 * Builds small pictures in memory, puts them through encoding, decoding, file lookup, tinting and
 * comparison, and checks the resulting pixels, scale and size. Pixels go in row by row as
 * premultiplied words with alpha in the top byte, while pixelAt hands them back unpremultiplied as
 * red, green, blue, alpha, so the expected numbers differ between the two views. The helpers
 * encode the samples as PNG or JPEG and can patch the size fields in those bytes, which gives the
 * refusal tests a huge claimed size in a small buffer.
 */
#include "Platform/Graphics/Image.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Graphics/Screen.h"
#include "Tests/Platform/Graphics/JPEGWriter.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace graphics;

namespace {

std::uint32_t argb(unsigned a, unsigned r, unsigned g, unsigned b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// A 3×2 image with opaque, translucent and transparent pixels (premultiplied).
Image sampleImage(double scale = 1) {
    return Image(3, 2,
                 {argb(255, 255, 0, 0), argb(255, 0, 255, 0), argb(255, 0, 0, 255), argb(128, 64, 32, 0),
                  argb(0, 0, 0, 0), argb(1, 1, 0, 1)},
                 scale);
}

// Encodes RGB rows with libjpeg, independently of the decoder under test.
foundation::Data encodeJPEG(int width, int height, const std::vector<std::uint8_t>& rgb) {
    // The vector must hold width * height * 3 bytes, since row y is copied from offset y * width *
    // 3 without a check. The cast comes first so that the product is computed as std::size_t
    // rather than int.
    const auto bytes = testsupport::writeJPEG(width, height, [&](int y, std::uint8_t* row) {
        std::copy_n(&rgb[std::size_t(y) * width * 3], std::size_t(width) * 3, row);
    });
    return foundation::Data(bytes.data(), bytes.size());
}

// Left half red, right half blue, in whole 8×8 blocks so the colours stay clean.
foundation::Data twoColourJPEG() {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool left = x < 8;
            rgb.insert(rgb.end(), {std::uint8_t(left ? 255 : 0), 0, std::uint8_t(left ? 0 : 255)});
        }
    return encodeJPEG(16, 16, rgb);
}

// Bitwise CRC-32 as PNG chunks use it: bits go in lowest first, and the register starts at all
// ones and is inverted at the end.
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

void putBigEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = std::uint8_t(value >> (8 * (width - 1 - i)));
}

// A valid PNG whose header claims another size (with a correct checksum).
foundation::Data pngClaimingSize(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bytes = sampleImage().pngData()->vector();
    // Signature (8), IHDR length and type (8), then width and height.
    putBigEndian(bytes, 16, width, 4);
    putBigEndian(bytes, 20, height, 4);
    // The checksum covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is
    // stored right behind them at 12 + 17 = 29. It has to be computed after both sizes are
    // patched, or the header would be refused for its checksum instead of its size.
    putBigEndian(bytes, 29, crc32(&bytes[12], 17), 4);
    return foundation::Data(std::move(bytes));
}

// A valid JPEG whose frame header claims another size.
foundation::Data jpegClaimingSize(std::uint16_t width, std::uint16_t height) {
    std::vector<std::uint8_t> bytes = twoColourJPEG().vector();
    // The bound i + 8 keeps the last patched byte, the low half of the width, inside the buffer.
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) { // start of frame: length, precision, height, width
            putBigEndian(bytes, i + 5, height, 2);
            putBigEndian(bytes, i + 7, width, 2);
            break;
        }
    }
    return foundation::Data(std::move(bytes));
}

void writeImage(const std::string& path, const Image& image) {
    // A failed ASSERT returns from this helper and not from the calling test, which carries on
    // with the failure recorded.
    ASSERT_TRUE(image.pngData()->writeToFile(path, false)) << path;
}

} // namespace

TEST(ImageTest, PNGRoundTripKeepsEveryPixelAndTheGivenScale) {
    Image original = sampleImage();
    auto png = original.pngData();
    ASSERT_TRUE(png);
    auto decoded = Image::fromData(*png, 2);
    ASSERT_TRUE(decoded);
    // PNG stores unpremultiplied colour, so equality also shows that dividing by alpha and
    // multiplying back loses nothing here: 64 at alpha 128 becomes 128 in the file and 64 again.
    EXPECT_EQ(decoded->pixels(), original.pixels());
    EXPECT_EQ(decoded->scale(), 2);
    EXPECT_EQ(decoded->size(), (Size{1.5, 1}));
    EXPECT_FALSE(decoded->isOpaque());
}

TEST(ImageTest, PixelAtUnpremultipliesAndRefusesPointsOutside) {
    Image image = sampleImage();
    EXPECT_EQ(image.pixelAt(0, 0), (Image::Pixel{255, 0, 0, 255}));
    // Index 3 of the sample is the first pixel of row 1: 64 * 255 / 128 = 127.5 rounds to 128, and
    // 32 * 255 / 128 = 63.75 rounds to 64.
    EXPECT_EQ(image.pixelAt(0, 1), (Image::Pixel{128, 64, 0, 128}));
    // With alpha 0 there is nothing to divide by, and the result is plain zero.
    EXPECT_EQ(image.pixelAt(1, 1), (Image::Pixel{0, 0, 0, 0}));
    EXPECT_THROW(image.pixelAt(3, 0), foundation::Exception);
    EXPECT_THROW(image.pixelAt(0, -1), foundation::Exception);
}

TEST(ImageTest, JPEGDecodesToOpaqueColoursCloseToTheOriginal) {
    auto image = Image::fromData(twoColourJPEG());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 16);
    EXPECT_EQ(image->pixelHeight(), 16);
    EXPECT_TRUE(image->isOpaque());
    // Both samples lie four pixels or so from the seam at x = 8. JPEG is lossy, hence the margin
    // of 10 per channel below.
    Image::Pixel red = image->pixelAt(3, 8), blue = image->pixelAt(12, 8);
    EXPECT_GE(red.red, 245);
    EXPECT_LE(std::max(red.green, red.blue), 10);
    EXPECT_GE(blue.blue, 245);
    EXPECT_LE(std::max(blue.red, blue.green), 10);
}

TEST(ImageTest, RefusesDataThatIsNoImageOrTooLarge) {
    std::vector<std::uint8_t> png = sampleImage().pngData()->vector();
    std::vector<std::uint8_t> jpeg = twoColourJPEG().vector();
    struct Case {
        const char* name;
        foundation::Data data;
    } cases[] = {
        {"empty", foundation::Data()},
        {"text", foundation::Data::fromString("GIF89a not really")},
        {"truncated PNG", foundation::Data(png.data(), png.size() / 2)},
        {"truncated JPEG", foundation::Data(jpeg.data(), 40)},
        {"PNG wider than 16384", pngClaimingSize(16385, 1)},
        {"PNG over 256 MiB", pngClaimingSize(10000, 10000)},
        {"JPEG over 256 MiB", jpegClaimingSize(12000, 12000)},
    };
    // 16385 x 1 needs just 65,540 bytes at four bytes per pixel, so that case concerns the side
    // length. 10000 x 10000 keeps to the side limit but needs 400,000,000 bytes, above the
    // 268,435,456 in 256 MiB.
    for (const Case& c : cases) EXPECT_EQ(Image::fromData(c.data), nullptr) << c.name;
}

TEST(ImageTest, ScaleComesFromTheFileName) {
    testsupport::TemporaryDirectory directory;
    struct Case {
        const char* file;
        double scale;
    } cases[] = {{"icon.png", 1}, {"icon@2x.png", 2}, {"icon@3x.png", 3}, {"icon@2x~ipad.png", 1}};
    // The last case shows that @2x counts as a scale when it ends the name before the extension;
    // followed by ~ipad it leaves the scale at 1.
    for (const Case& c : cases) {
        std::string path = directory.file(c.file);
        writeImage(path, Image(6, 3, std::vector<std::uint32_t>(18, argb(255, 1, 2, 3))));
        auto image = Image::contentsOfFile(path);
        ASSERT_TRUE(image) << c.file;
        EXPECT_EQ(image->scale(), c.scale) << c.file;
        EXPECT_EQ(image->size(), (Size{6 / c.scale, 3 / c.scale})) << c.file;
    }
    EXPECT_EQ(Image::contentsOfFile(directory.file("missing.png")), nullptr);
}

TEST(ImageTest, NamedPicksTheVariantForTheScreenScale) {
    testsupport::TemporaryDirectory directory;
    writeImage(directory.file("pin.png"), Image(1, 1, {argb(255, 0, 0, 0)}));
    writeImage(directory.file("pin@2x.png"), Image(2, 2, std::vector<std::uint32_t>(4, argb(255, 0, 0, 0))));
    auto bundle = foundation::Bundle::bundleWithPath(directory.path());
    ASSERT_TRUE(bundle);
    Screen::Scope screen;
    // The scale is set before the lookup because it decides which of the two files is picked.
    screen->setScale(2);
    auto image = Image::named("pin", bundle.get());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->size(), (Size{1, 1}));
    EXPECT_EQ(Image::named("absent", bundle.get()), nullptr);
}

TEST(ImageTest, TintedPaintsTheColourAtTheImagesAlpha) {
    Image mask(3, 1, {argb(255, 10, 20, 30), argb(128, 0, 128, 0), argb(0, 0, 0, 0)});
    auto tinted = mask.tinted(Color::rgba(0, 0, 1));
    EXPECT_EQ(tinted->pixelAt(0, 0), (Image::Pixel{0, 0, 255, 255}));
    EXPECT_EQ(tinted->pixelAt(1, 0), (Image::Pixel{0, 0, 255, 128}));
    EXPECT_EQ(tinted->pixelAt(2, 0).alpha, 0);
    // The tint's own alpha multiplies the image's: 255 * 0.5 = 127.5, rounded to 128.
    EXPECT_EQ(mask.tinted(Color::rgba(1, 0, 0, 0.5))->pixelAt(0, 0), (Image::Pixel{255, 0, 0, 128}));
    EXPECT_EQ(tinted->renderingMode(), ImageRenderingMode::AlwaysOriginal);

    auto templated = mask.withRenderingMode(ImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(templated->renderingMode(), ImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(templated->pixels(), mask.pixels());
}

TEST(ImageTest, MaxChannelDifferenceFindsTheWorstChannel) {
    Image a(2, 1, {argb(255, 10, 20, 30), argb(0, 0, 0, 0)});
    Image b(2, 1, {argb(255, 10, 27, 30), argb(3, 0, 0, 0)});
    EXPECT_EQ(Image::maxChannelDifference(a, a), 0);
    // Green differs by 27 - 20 = 7 and alpha by 3, and the larger one wins.
    EXPECT_EQ(Image::maxChannelDifference(a, b), 7);
    // Images of different sizes give 256, one more than two 8-bit channels can differ by, so no
    // tolerance up to 255 accepts them.
    EXPECT_EQ(Image::maxChannelDifference(a, sampleImage()), 256);
}

TEST(ImageTest, RefusesPixelBuffersThatDoNotMatchTheSize) {
    EXPECT_THROW(Image(2, 2, std::vector<std::uint32_t>(3)), foundation::Exception);
    // The buffer matches the size here, so it is the zero scale that is refused.
    EXPECT_THROW(Image(1, 1, {0}, 0), foundation::Exception);
}
