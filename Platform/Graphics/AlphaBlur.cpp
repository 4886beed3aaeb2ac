#include "Platform/Graphics/AlphaBlur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace graphics {

namespace {

// Three box blurs of radius r have the variance r × (r + 1) of a Gaussian;
// wider than any surface Cairo makes is wide enough.
int radiusFor(double sigma) {
    if (!(sigma > 0)) return 0;
    sigma = std::min(sigma, 32768.0);
    return static_cast<int>(std::lround(std::sqrt(sigma * sigma + 0.25) - 0.5));
}

} // namespace

int AlphaBlur::reachFor(double sigma) { return 3 * radiusFor(sigma); }

// A step of 255 blurred three times leaves values that are not zero about
// 2.545 radii beyond it: never more than 1.75 pixels beyond 2.55 radii (at
// the radius 15) up to the radius 1,000, less beyond, and the whole reach
// for the radii 1 to 3 (AlphaBlurTest checks the bound against the blur).
int AlphaBlur::spreadFor(double sigma) {
    const int radius = radiusFor(sigma);
    return std::min(3 * radius, (51 * radius + 19) / 20 + 2);
}

AlphaBlur::AlphaBlur(double sigma) : radius_(radiusFor(sigma)) {
    const int window = 2 * radius_ + 1;
    mean_.resize(std::size_t(255 * window + 1));
    for (int sum = 0; sum <= 255 * window; ++sum)
        mean_[std::size_t(sum)] = static_cast<std::uint8_t>((sum + window / 2) / window);
}

void AlphaBlur::apply(std::uint8_t* plane, int width, int height, int stride) {
    if (radius_ == 0 || width <= 0 || height <= 0) return;
    for (int y = 0; y < height; ++y) blurRow(plane + std::size_t(y) * std::size_t(stride), width);
    for (int pass = 0; pass < 3; ++pass) blurColumns(plane, width, height, stride, 0, height);
}

void AlphaBlur::applyToPixels(std::uint32_t* pixels, int width, int height, int rowPixels, int firstRow, int rowCount) {
    if (radius_ == 0 || width <= 0 || height <= 0) return;
    // Down first: its passes run along whole rows of bytes, so they cost
    // less than the passes across, which then run on the rows asked for only.
    auto* bytes = reinterpret_cast<std::uint8_t*>(pixels);
    const int stride = rowPixels * 4;
    // Each pass down writes only the rows the next one reads.
    for (int pass = 0; pass < 3; ++pass) {
        const int extra = (2 - pass) * radius_;
        blurColumns(bytes, width * 4, height, stride, firstRow - extra, firstRow + rowCount + extra);
    }
    for (int y = std::max(0, firstRow); y < std::min(height, firstRow + rowCount); ++y)
        blurPixelRow(bytes + std::size_t(y) * std::size_t(stride), width);
}

// blurRow for four interleaved channels, their sums side by side.
void AlphaBlur::blurPixelRow(std::uint8_t* row, int width) {
    const int r = radius_;
    line_.resize(std::size_t(width) * 4);
    for (int pass = 0; pass < 3; ++pass) {
        std::copy(row, row + std::size_t(width) * 4, line_.begin());
        int sum[4] = {0, 0, 0, 0};
        for (int i = 0; i < std::min(r, width); ++i)
            for (int c = 0; c < 4; ++c) sum[c] += line_[std::size_t(i) * 4 + std::size_t(c)];
        for (int i = 0; i < width; ++i) {
            if (i + r < width)
                for (int c = 0; c < 4; ++c) sum[c] += line_[std::size_t(i + r) * 4 + std::size_t(c)];
            if (i - r - 1 >= 0)
                for (int c = 0; c < 4; ++c) sum[c] -= line_[std::size_t(i - r - 1) * 4 + std::size_t(c)];
            for (int c = 0; c < 4; ++c) row[std::size_t(i) * 4 + std::size_t(c)] = mean_[std::size_t(sum[c])];
        }
    }
}

// The three passes along one row while it is in the cache. A row with
// nothing in it stays empty.
void AlphaBlur::blurRow(std::uint8_t* row, int width) {
    if (std::all_of(row, row + width, [](std::uint8_t value) { return value == 0; })) return;
    const int r = radius_;
    line_.resize(std::size_t(width));
    for (int pass = 0; pass < 3; ++pass) {
        std::copy(row, row + width, line_.begin());
        int sum = 0;
        for (int i = 0; i < std::min(r, width); ++i) sum += line_[std::size_t(i)];
        for (int i = 0; i < width; ++i) {
            if (i + r < width) sum += line_[std::size_t(i + r)];
            if (i - r - 1 >= 0) sum -= line_[std::size_t(i - r - 1)];
            row[i] = mean_[std::size_t(sum)];
        }
    }
}

// One pass down every column at once, row by row (walking a column at a
// time misses the cache on every row of a wide plane).
void AlphaBlur::blurColumns(std::uint8_t* plane, int width, int height, int stride, int first, int end) {
    const int r = radius_;
    const std::size_t count = std::size_t(width);
    const auto row = [&](int y) { return plane + std::size_t(y) * std::size_t(stride); };
    first = std::max(0, first);
    end = std::min(height, end);
    ring_.resize(std::size_t(r + 1) * count);
    sums_.assign(count, 0);
    // With the row that leaves as the first row comes.
    for (int y = std::max(0, first - r - 1); y < std::min(first + r, height); ++y)
        for (std::size_t x = 0; x < count; ++x) sums_[x] += row(y)[x];
    for (int y = first; y < end; ++y) {
        if (y + r < height) {
            const std::uint8_t* entering = row(y + r);
            for (std::size_t x = 0; x < count; ++x) sums_[x] += entering[x];
        }
        // The slot of row y held row y − r − 1 until now, if this pass
        // wrote over that row; one above the rows it writes is as it was.
        std::uint8_t* saved = ring_.data() + std::size_t(y % (r + 1)) * count;
        if (y - r - 1 >= 0) {
            const std::uint8_t* leaving = y - r - 1 >= first ? saved : row(y - r - 1);
            for (std::size_t x = 0; x < count; ++x) sums_[x] -= leaving[x];
        }
        std::uint8_t* out = row(y);
        std::copy(out, out + count, saved);
        for (std::size_t x = 0; x < count; ++x) out[x] = mean_[std::size_t(sums_[x])];
    }
}

} // namespace graphics
