/*
 * Averages incoming pixel rows into a smaller bitmap as they arrive. addRow adds each row to
 * per-column channel sums, and emitRow turns these into one result row once factor_ rows, or the
 * image's last, are in. With a factor of 1 rows are copied and no sums are kept.
 */
#include "Platform/Graphics/BitmapReducer.h"

#include <algorithm>
#include <cstring>

namespace graphics {

int BitmapReducer::factorToCover(int width, int height, Size cover) {
    // Negated so that a NaN size also gives 1.
    if (!(cover.width >= 1 && cover.height >= 1)) return 1;
    // The tighter axis decides: 1000 × 600 over 300 × 200 gives min(3.33, 3) = 3.
    const double factor = std::min(width / cover.width, height / cover.height);
    return factor >= 2 ? static_cast<int>(factor) : 1;
}

BitmapReducer::BitmapReducer(int width, int height, int factor)
    : width_(width), height_(height), factor_(std::max(factor, 1)) {
    // Rounded up so that leftover pixels get a column: width 10 by factor 4 gives 3, the last
    // averaging 2 pixels.
    bitmap_.width = (width + factor_ - 1) / factor_;
    bitmap_.height = (height + factor_ - 1) / factor_;
    bitmap_.pixels.resize(std::size_t(bitmap_.width) * bitmap_.height);
    if (factor_ > 1) sums_.resize(std::size_t(bitmap_.width) * 4);
}

void BitmapReducer::addRow(const std::uint32_t* row) {
    if (rowsAdded_ == height_) return;
    ++rowsAdded_;
    if (factor_ == 1) {
        std::memcpy(&bitmap_.pixels[std::size_t(rowsAdded_ - 1) * width_], row, std::size_t(width_) * 4);
        return;
    }
    for (int column = 0; column < bitmap_.width; ++column) {
        std::uint64_t* sum = &sums_[std::size_t(column) * 4];
        const int end = std::min(width_, (column + 1) * factor_);
        for (int x = column * factor_; x < end; ++x) {
            const std::uint32_t pixel = row[x];
            sum[0] += pixel >> 24;
            sum[1] += (pixel >> 16) & 0xFF;
            sum[2] += (pixel >> 8) & 0xFF;
            sum[3] += pixel & 0xFF;
        }
    }
    if (++rowsInSums_ == factor_ || rowsAdded_ == height_) emitRow();
}

void BitmapReducer::emitRow() {
    std::uint32_t* out = &bitmap_.pixels[std::size_t((rowsAdded_ - 1) / factor_) * bitmap_.width];
    for (int column = 0; column < bitmap_.width; ++column) {
        std::uint64_t* sum = &sums_[std::size_t(column) * 4];
        const std::uint64_t columns = std::min(width_, (column + 1) * factor_) - column * factor_;
        const std::uint64_t count = columns * rowsInSums_;
        std::uint32_t pixel = 0;
        for (int channel = 0; channel < 4; ++channel) {
            // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives 9 / 4 = 2.
            pixel = (pixel << 8) | static_cast<std::uint32_t>((sum[channel] + count / 2) / count);
            sum[channel] = 0;
        }
        out[column] = pixel;
    }
    rowsInSums_ = 0;
}

ImageCodec::Bitmap BitmapReducer::finish() { return std::move(bitmap_); }

} // namespace graphics
