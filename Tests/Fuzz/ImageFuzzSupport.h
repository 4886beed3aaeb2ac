#pragma once

// What the PNG and JPEG fuzz targets share: the decoder's promises for any
// input, read whole and read for a view.

#include "Platform/Graphics/ImageCodec.h"
#include "Tests/Fuzz/FuzzTarget.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace fuzzing {

// Every pixel premultiplied (no colour above its alpha), and opaque where
// the format has no alpha.
inline bool isPremultiplied(const graphics::ImageCodec::Bitmap& bitmap, bool opaque) {
    return std::all_of(bitmap.pixels.begin(), bitmap.pixels.end(), [opaque](std::uint32_t pixel) {
        const std::uint32_t a = pixel >> 24;
        return (!opaque || a == 0xFF) && ((pixel >> 16) & 0xFF) <= a && ((pixel >> 8) & 0xFF) <= a &&
               (pixel & 0xFF) <= a;
    });
}

// Decodes the input whole and for a view of 24 × 16 pixels.
inline void checkImageDecoding(const std::uint8_t* data, std::size_t size) {
    using graphics::ImageCodec;
    // JPEG has no alpha.
    const bool opaque = size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    const auto whole = ImageCodec::decode(data, size);
    const graphics::Size cover{24, 16};
    const auto shrunk = ImageCodec::decode(data, size, cover);
    check(whole.has_value() == shrunk.has_value(), "a picture that decodes whole also decodes for a view");
    if (!whole) return;
    check(ImageCodec::isWithinLimits(whole->width, whole->height), "a decoded image is within the limits");
    check(whole->pixels.size() == std::size_t(whole->width) * whole->height, "one pixel per place");
    check(whole->reduction == 1, "a whole image is not reduced");
    check(isPremultiplied(*whole, opaque), "pixels are premultiplied");
    check(shrunk->pixels.size() == std::size_t(shrunk->width) * shrunk->height, "one pixel per place, shrunk");
    check(shrunk->width <= whole->width && shrunk->height <= whole->height, "shrinking never grows");
    check(shrunk->width >= std::min(whole->width, int(cover.width)) &&
              shrunk->height >= std::min(whole->height, int(cover.height)),
          "a shrunk image still covers the view");
    check(shrunk->reduction == double(whole->width) / shrunk->width, "the reduction is the ratio of widths");
    check(isPremultiplied(*shrunk, opaque), "shrunk pixels are premultiplied");
}

} // namespace fuzzing
