#pragma once

#include <cstdint>
#include <vector>

namespace graphics {

// Blurs planes of 8-bit alpha by about a Gaussian: three box blurs in each
// direction, as running sums, with a table of rounded means instead of a
// division per value. Beyond a plane's edges everything is transparent.
// It keeps only one row of scratch and a ring of (radius + 1) rows, never a
// copy of the plane, so a blur is as large as its plane and no larger.
// One blur object serves one thread; it may blur many planes.
class AlphaBlur {
public:
    // A blur of about standard deviation `sigma` pixels; none below half a
    // pixel.
    explicit AlphaBlur(double sigma);

    // How far the blur spreads a value to each side, in pixels: a value
    // comes out of those this near it and no others.
    int reach() const { return 3 * radius_; }
    // The reach of a blur of `sigma` pixels, without making one.
    static int reachFor(double sigma);
    // How far from the values that are not zero a blur of `sigma` pixels
    // leaves a value that is not zero, in pixels: less than its reach, as
    // the tails of the rounded means round to zero short of it (about
    // 2.55 times the radius). A change beyond the spread may still change
    // a value within the reach.
    static int spreadFor(double sigma);

    // Blurs `height` rows of `width` values, `stride` bytes apart, in place.
    void apply(std::uint8_t* plane, int width, int height, int stride);
    // Blurs `height` rows of `width` 32-bit pixels, `rowPixels` apart, in
    // place, each of the four channels alone; only the rows from `firstRow`
    // on, `rowCount` of them, are blurred across as well as down (the other
    // rows are read only by the blur down those).
    void applyToPixels(std::uint32_t* pixels, int width, int height, int rowPixels, int firstRow, int rowCount);

private:
    void blurRow(std::uint8_t* row, int width);
    void blurPixelRow(std::uint8_t* row, int width);
    // One pass down, writing the rows from `first` to before `end`.
    void blurColumns(std::uint8_t* plane, int width, int height, int stride, int first, int end);

    int radius_;
    // mean_[sum] is the rounded mean of a window of 2 × radius + 1 values.
    std::vector<std::uint8_t> mean_;
    std::vector<std::uint8_t> line_;
    // The original values of the last radius + 1 rows, which a column pass
    // still has to take out of its sums after it wrote over them.
    std::vector<std::uint8_t> ring_;
    std::vector<int> sums_;
};

} // namespace graphics
