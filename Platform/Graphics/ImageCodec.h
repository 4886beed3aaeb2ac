#pragma once

#include "Platform/Graphics/Size.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace graphics {

// PNG and JPEG to and from pixel buffers. Pixels are 32-bit values
// 0xAARRGGBB with premultiplied colour, rows packed without padding (what
// Cairo calls ARGB32 on this machine's byte order).
class ImageCodec {
public:
    struct Bitmap {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> pixels;
        // The decoded image's width over this bitmap's: above 1 when
        // decoding shrank it.
        double reduction = 1;
    };

    // Decoding refuses images wider or higher than this...
    static constexpr int maximumDimension = 16384;
    // ...or with more pixel bytes than this (256 MiB).
    static constexpr std::size_t maximumByteCount = std::size_t{256} << 20;
    static bool isWithinLimits(std::uint64_t width, std::uint64_t height);

    // PNG or JPEG, told apart by their signatures; nullopt for anything else,
    // for damaged files, for arithmetic-coded JPEG and for images beyond the
    // limits. A file too short to hold what its headers declare (a PNG
    // chunk running past the end, PNG image data shorter than its rows at
    // deflate's best, JPEG data with less than a bit per block) is refused
    // before any room for it is taken.
    //
    // With a `cover` size (pixels, both sides positive), an image larger
    // than it takes to cover it is shrunk while it is read by the largest
    // whole factor that still covers it, keeping its aspect ratio: JPEG by
    // libjpeg's scaled decoding (down to 1/8) and then, like PNG, by
    // averaging blocks of pixels row by row. The whole image is then never
    // held, except for what the format itself needs (the pixels of an
    // interlaced PNG, the coefficients of a progressive JPEG).
    static std::optional<Bitmap> decode(const std::uint8_t* bytes, std::size_t length, Size cover = {});
    static std::optional<std::vector<std::uint8_t>> encodePNG(const Bitmap& bitmap);
    // The same from `height` rows of `width` pixels, `rowPixels` apart, read
    // in place a row at a time: no copy of the image is made. With `opaque`,
    // the alpha of every pixel is taken as 255.
    static std::optional<std::vector<std::uint8_t>> encodePNG(const std::uint32_t* pixels, int width, int height,
                                                              std::size_t rowPixels, bool opaque = false);

private:
    static std::optional<Bitmap> decodePNG(const std::uint8_t* bytes, std::size_t length, Size cover);
    static std::optional<Bitmap> decodeJPEG(const std::uint8_t* bytes, std::size_t length, Size cover);
};

} // namespace graphics
