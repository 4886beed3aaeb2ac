#pragma once

#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Graphics/Size.h"

#include <cstdint>
#include <vector>

namespace graphics {

// Gathers a decoder's rows of premultiplied pixels into a bitmap shrunk by a
// whole factor: each pixel of the result is the average of a factor × factor
// block of the image (a narrower or shorter one at the right and bottom
// edges). Only the result and one row of sums are held, never the whole
// image.
class BitmapReducer {
public:
    // The largest whole factor by which a width × height image still
    // covers `cover` (pixels); 1 when `cover` is empty or not smaller.
    static int factorToCover(int width, int height, Size cover);

    // Room for the result is taken at once: callers make sure the image's
    // data can be there before they make a reducer.
    BitmapReducer(int width, int height, int factor);

    // The image's next row, `width` pixels.
    void addRow(const std::uint32_t* row);
    // The result, once every row was added.
    ImageCodec::Bitmap finish();

private:
    void emitRow();

    int width_;
    int height_;
    int factor_;
    int rowsAdded_ = 0;
    int rowsInSums_ = 0;
    ImageCodec::Bitmap bitmap_;
    // Per result column: the sums of alpha, red, green and blue of the rows
    // added since the last result row.
    std::vector<std::uint64_t> sums_;
};

} // namespace graphics
