#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Graphics/Image.h"
#include "Tests/Platform/Graphics/JPEGWriter.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using graphics::Image;
using graphics::ImageCodec;
using graphics::Size;

namespace {

using testsupport::Bytes;
using testsupport::RowWriter;
using testsupport::writeJPEG;

void appendToBytes(png_structp png, png_bytep data, std::size_t length) {
    auto* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// An RGBA PNG written with libpng, independently of the decoder under test,
// a row at a time. Level 9 and unfiltered rows pack a plain picture as
// tightly as zlib can.
Bytes writePNG(int width, int height, const RowWriter& rowAt, bool interlaced = false) {
    Bytes bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, appendToBytes, nullptr);
    png_set_compression_level(png, 9);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    std::vector<std::uint8_t> row(std::size_t(width) * 4);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            rowAt(y, row.data());
            png_write_row(png, row.data());
        }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

RowWriter plainRGBA(int width, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return [=](int, std::uint8_t* row) {
        for (int x = 0; x < width; ++x) {
            row[x * 4] = r;
            row[x * 4 + 1] = g;
            row[x * 4 + 2] = b;
            row[x * 4 + 3] = a;
        }
    };
}

RowWriter plainRGB(int width, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return [=](int, std::uint8_t* row) {
        for (int x = 0; x < width; ++x) {
            row[x * 3] = r;
            row[x * 3 + 1] = g;
            row[x * 3 + 2] = b;
        }
    };
}

std::optional<ImageCodec::Bitmap> decode(const Bytes& bytes, Size cover = {}) {
    return ImageCodec::decode(bytes.data(), bytes.size(), cover);
}

Image::Pixel pixelAt(const ImageCodec::Bitmap& bitmap, int x, int y) {
    return Image(bitmap.width, bitmap.height, bitmap.pixels).pixelAt(x, y);
}

// The most memory the process held at once (resident) since the last
// resetPeakMemory, in bytes.
std::size_t peakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    return 0;
}

// Gives the free heap back to the system first, so that a decoder's
// allocations show as they would in a fresh process.
std::size_t resetPeakMemory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return peakMemory();
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A 2048 × 2048 opaque PNG (16 MiB of pixels) packed as tightly as zlib can.
const Bytes& largePNG() {
    static const Bytes bytes = writePNG(2048, 2048, plainRGBA(2048, 40, 120, 200, 255));
    return bytes;
}

} // namespace

TEST(ImageCodecTest, ShrinksToTheLargestWholeFactorThatStillCoversTheSize) {
    // 5 × 3: opaque blocks of 2 × 2 in six colours, except one transparent
    // pixel in the first block.
    const std::uint8_t colours[6][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                        {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    const RowWriter blocks = [&](int y, std::uint8_t* row) {
        for (int x = 0; x < 5; ++x) {
            const std::uint8_t* c = colours[(y / 2) * 3 + x / 2];
            const bool hole = x == 1 && y == 1;
            row[x * 4] = hole ? 0 : c[0];
            row[x * 4 + 1] = hole ? 0 : c[1];
            row[x * 4 + 2] = hole ? 0 : c[2];
            row[x * 4 + 3] = hole ? 0 : 255;
        }
    };
    for (const bool interlaced : {false, true}) {
        const Bytes png = writePNG(5, 3, blocks, interlaced);
        const auto shrunk = decode(png, {2, 1});
        ASSERT_TRUE(shrunk) << "interlaced " << interlaced;
        EXPECT_EQ(shrunk->width, 3);
        EXPECT_EQ(shrunk->height, 2);
        EXPECT_DOUBLE_EQ(shrunk->reduction, 5.0 / 3);
        // Averaged with premultiplied colour: three red pixels and a hole
        // are red at three quarters alpha, not a darker red.
        EXPECT_EQ(pixelAt(*shrunk, 0, 0), (Image::Pixel{255, 0, 0, 191}));
        // The edges average the pixels there are.
        EXPECT_EQ(pixelAt(*shrunk, 2, 0), (Image::Pixel{0, 0, 255, 255}));
        EXPECT_EQ(pixelAt(*shrunk, 1, 1), (Image::Pixel{0, 255, 255, 255}));
        EXPECT_EQ(pixelAt(*shrunk, 2, 1), (Image::Pixel{255, 0, 255, 255}));
        // A size the picture does not exceed twice over leaves it whole.
        for (const Size cover : {Size{}, Size{3, 2}, Size{100, 1}, Size{0, 1}}) {
            const auto whole = decode(png, cover);
            ASSERT_TRUE(whole);
            EXPECT_EQ(whole->width, 5) << cover.description();
            EXPECT_EQ(whole->reduction, 1);
        }
    }

    // JPEG: left half red, right half blue, in whole 8 × 8 blocks. libjpeg
    // reaches 1/8 by itself; averaging does the rest.
    const RowWriter halves = [](int, std::uint8_t* row) {
        for (int x = 0; x < 64; ++x) {
            row[x * 3] = x < 32 ? 255 : 0;
            row[x * 3 + 1] = 0;
            row[x * 3 + 2] = x < 32 ? 0 : 255;
        }
    };
    for (const bool progressive : {false, true}) {
        const Bytes jpeg = writeJPEG(64, 48, halves, progressive);
        for (const auto& [cover, width, height] :
             {std::tuple{Size{8, 6}, 8, 6}, std::tuple{Size{4, 3}, 4, 3}, std::tuple{Size{30, 20}, 32, 24}}) {
            const auto shrunk = decode(jpeg, cover);
            ASSERT_TRUE(shrunk);
            EXPECT_EQ(shrunk->width, width) << cover.description();
            EXPECT_EQ(shrunk->height, height) << cover.description();
            const Image::Pixel left = pixelAt(*shrunk, 0, height / 2), right = pixelAt(*shrunk, width - 1, height / 2);
            EXPECT_GE(left.red, 240);
            EXPECT_LE(left.blue, 15);
            EXPECT_GE(right.blue, 240);
            EXPECT_LE(right.red, 15);
        }
    }
}

TEST(ImageCodecTest, ALargePictureIsReadRowByRowNeverWholeOrTwice) {
    const Bytes& png = largePNG();
    const Bytes jpeg = writeJPEG(2048, 2048, [](int y, std::uint8_t* row) {
        for (int x = 0; x < 2048; ++x) {
            row[x * 3] = std::uint8_t(x / 8);
            row[x * 3 + 1] = std::uint8_t(y / 8);
            row[x * 3 + 2] = 90;
        }
    });
    struct Case {
        const char* name;
        const Bytes& bytes;
        Size cover;
        int side;
        std::size_t budget;
    } cases[] = {
        {"PNG for 64 × 64", png, {64, 64}, 64, 2 * kMiB},
        {"JPEG for 64 × 64", jpeg, {64, 64}, 64, 2 * kMiB},
        // The pixels once (16 MiB), not once more as the decoder's own
        // copy; the rest leaves room for a sanitizer's shadow memory.
        {"PNG whole", png, {}, 2048, 24 * kMiB},
    };
    for (const Case& c : cases) {
        const std::size_t before = resetPeakMemory();
        {
            const auto bitmap = decode(c.bytes, c.cover);
            ASSERT_TRUE(bitmap) << c.name;
            EXPECT_EQ(bitmap->width, c.side) << c.name;
            EXPECT_EQ(bitmap->height, c.side) << c.name;
        }
        EXPECT_LT(peakMemory() - before, c.budget) << c.name;
    }
}

TEST(ImageCodecTest, APictureCutShortIsRefusedBeforeRoomForItsPixelsIsTaken) {
    const Bytes& png = largePNG();
    // The file holds the whole picture in little more than 16 KiB: it is
    // refused only once it is cut shorter than that.
    ASSERT_LT(png.size(), 20000u);
    const Bytes jpeg = writeJPEG(2048, 2048, plainRGB(2048, 40, 120, 200), true);
    ASSERT_TRUE(decode(jpeg, {64, 64}));
    for (const Bytes* picture : {&png, &jpeg}) {
        const Bytes cut(picture->begin(), picture->begin() + 5000);
        const std::size_t before = resetPeakMemory();
        EXPECT_FALSE(decode(cut));
        EXPECT_FALSE(decode(cut, {64, 64}));
        EXPECT_LT(peakMemory() - before, 2 * kMiB) << (picture == &png ? "PNG" : "JPEG");
    }
}

TEST(ImageCodecTest, APNGChunkRunningPastTheEndIsRefusedBeforeRoomForItIsTaken) {
    const Bytes png = writePNG(4, 4, plainRGBA(4, 40, 120, 200, 255));
    ASSERT_TRUE(decode(png));
    // After the signature and the header chunk, a suggested palette that
    // declares 256 MiB and holds the rest of the file.
    const std::size_t afterHeader = 8 + 25;
    Bytes cut(png.begin(), png.begin() + afterHeader);
    cut.insert(cut.end(), {0x10, 0x00, 0x00, 0x00, 's', 'P', 'L', 'T'});
    cut.insert(cut.end(), png.begin() + afterHeader, png.end());
    const std::size_t before = resetPeakMemory();
    EXPECT_FALSE(decode(cut));
    EXPECT_FALSE(decode(cut, {2, 2}));
    EXPECT_LT(peakMemory() - before, 2 * kMiB);
}

TEST(ImageCodecTest, AnArithmeticCodedJPEGIsRefused) {
    for (const bool progressive : {false, true}) {
        const char* name = progressive ? "progressive" : "sequential";
        ASSERT_TRUE(decode(writeJPEG(64, 48, plainRGB(64, 40, 120, 200), progressive))) << name;
        // Arithmetic coding packs a plain picture of 2048 × 2048 pixels
        // into a few hundred bytes.
        const Bytes jpeg = writeJPEG(2048, 2048, plainRGB(2048, 40, 120, 200), progressive, true);
        ASSERT_LT(jpeg.size(), 1000u) << name;
        const std::size_t before = resetPeakMemory();
        EXPECT_FALSE(decode(jpeg)) << name;
        EXPECT_FALSE(decode(jpeg, {64, 64})) << name;
        EXPECT_LT(peakMemory() - before, 2 * kMiB) << name;
    }
}

TEST(ImageCodecTest, AShrunkImageKeepsItsSizeInPoints) {
    const Bytes png = writePNG(40, 20, plainRGBA(40, 10, 20, 30, 255));
    const auto image = Image::fromData(foundation::Data(png.data(), png.size()), 2, {10, 5});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 10);
    EXPECT_EQ(image->pixelHeight(), 5);
    EXPECT_DOUBLE_EQ(image->scale(), 0.5);
    EXPECT_EQ(image->size(), (Size{20, 10}));
    EXPECT_EQ(image->pixelAt(9, 4), (Image::Pixel{10, 20, 30, 255}));
}

// The kit writes its PNGs unfiltered, for speed: every row of the inflated
// image data starts with filter type 0, even for a gradient, which any
// adaptive choice would filter.
TEST(ImageCodecTest, PNGsAreWrittenWithUnfilteredRows) {
    ImageCodec::Bitmap gradient{64, 32, std::vector<std::uint32_t>(64 * 32)};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            gradient.pixels[std::size_t(y) * 64 + x] = 0xFF000000u | std::uint32_t(x * 4) << 16 | std::uint32_t(y * 8);
    const auto png = ImageCodec::encodePNG(gradient);
    ASSERT_TRUE(png);
    // The IDAT chunks, after the 8-byte signature: length, type, data, CRC.
    Bytes compressed;
    for (std::size_t at = 8; at + 12 <= png->size();) {
        const std::uint32_t length = std::uint32_t((*png)[at]) << 24 | std::uint32_t((*png)[at + 1]) << 16 |
                                     std::uint32_t((*png)[at + 2]) << 8 | (*png)[at + 3];
        if (std::string(png->begin() + long(at) + 4, png->begin() + long(at) + 8) == "IDAT")
            compressed.insert(compressed.end(), png->begin() + long(at) + 8, png->begin() + long(at + 8 + length));
        at += 12 + length;
    }
    const std::size_t stride = 1 + 64 * 4;
    Bytes rows(stride * 32);
    uLongf size = rows.size();
    ASSERT_EQ(uncompress(rows.data(), &size, compressed.data(), compressed.size()), Z_OK);
    ASSERT_EQ(size, rows.size());
    for (std::size_t y = 0; y < 32; ++y) EXPECT_EQ(rows[y * stride], 0) << "row " << y;
}
