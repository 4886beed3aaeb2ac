#include "Classes/MapSurface/OVSVGGroupPieces.h"

#include <algorithm>
#include <cmath>

namespace {

// The finest cell of the map, in device pixels, and the most cells along a
// side: a picture larger than 1,024 pixels has larger cells.
constexpr double kCellPixels = 8;
constexpr std::size_t kMostCells = 128;
// No surface reaches further, in device pixels.
constexpr double kDeviceLimit = 1 << 15;

// Adds `value` to entries [first, last] of the difference array `sums`.
void spread(std::vector<double>& sums, std::size_t first, std::size_t last, double value) {
    sums[first + 1] += value;
    sums[last + 2] -= value;
}

// A difference array turned into its entries, then into the sums of the
// entries up to each.
void sumUp(std::vector<double>& sums) {
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t index = 1; index < sums.size(); ++index) sums[index] += sums[index - 1];
}

} // namespace

OVSVGGroupPieces::OVSVGGroupPieces(const graphics::Rect& tile) : cell_(kCellPixels) {
    const auto held = [](double value) {
        return std::isnan(value) ? 0 : std::clamp(value, -kDeviceLimit, kDeviceLimit);
    };
    if (tile.isNull()) return;
    left_ = std::floor(held(tile.minX()));
    top_ = std::floor(held(tile.minY()));
    const double width = std::ceil(held(tile.maxX())) - left_, height = std::ceil(held(tile.maxY())) - top_;
    while (std::max(width, height) > cell_ * double(kMostCells)) cell_ *= 2;
    columns_ = std::max<std::size_t>(1, std::size_t(std::ceil(width / cell_)));
    rows_ = std::max<std::size_t>(1, std::size_t(std::ceil(height / cell_)));
}

void OVSVGGroupPieces::add(std::uint32_t path, std::uint32_t start, std::uint32_t size, const graphics::Rect& box,
                           double work) {
    if (box.isNull()) return;
    added_.push_back(
        {{path, start, size}, float(work), float(box.minX()), float(box.minY()), float(box.maxX()), float(box.maxY())});
}

graphics::Rect OVSVGGroupPieces::extent() const {
    const double right = left_ + double(columns_) * cell_, bottom = top_ + double(rows_) * cell_;
    double minX = right, minY = bottom, maxX = left_, maxY = top_;
    for (const Added& added : added_) {
        minX = std::min(minX, double(added.left));
        minY = std::min(minY, double(added.top));
        maxX = std::max(maxX, double(added.right));
        maxY = std::max(maxY, double(added.bottom));
    }
    minX = std::max(minX, left_), minY = std::max(minY, top_), maxX = std::min(maxX, right),
    maxY = std::min(maxY, bottom);
    if (!(minX <= maxX && minY <= maxY)) return graphics::Rect::null();
    return {minX, minY, maxX - minX, maxY - minY};
}

void OVSVGGroupPieces::mapWork() {
    const double right = left_ + double(columns_) * cell_, bottom = top_ + double(rows_) * cell_;
    const double perCell = 1 / cell_;
    const auto cellAlong = [&](double offset, std::size_t cells) {
        return std::uint16_t(std::clamp(offset * perCell, 0.0, double(cells - 1)));
    };
    for (std::uint32_t index = 0; index < added_.size(); ++index) {
        const Added& added = added_[index];
        if (!(added.right >= left_ && added.left <= right && added.bottom >= top_ && added.top <= bottom)) continue;
        inTile_.push_back(index);
        cells_.push_back({cellAlong(added.left - left_, columns_), cellAlong(added.top - top_, rows_),
                          cellAlong(added.right - left_, columns_), cellAlong(added.bottom - top_, rows_)});
    }
    // Each subpath's work and elements spread evenly over the rows of its
    // cells, through a difference array, summed up to each row.
    rowWork_.assign(rows_ + 2, 0);
    rowElements_.assign(rows_ + 2, 0);
    for (std::size_t at = 0; at < cells_.size(); ++at) {
        const Added& added = added_[inTile_[at]];
        const Cells& cells = cells_[at];
        const double rows = double(cells.bottom - cells.top + 1);
        spread(rowWork_, cells.top, cells.bottom, added.work / rows);
        spread(rowElements_, cells.top, cells.bottom, added.subpath.size / rows);
    }
    sumUp(rowWork_);
    sumUp(rowElements_);
    // By the row of cells they begin in.
    std::vector<std::size_t> next(rows_ + 1);
    for (const Cells& cells : cells_) ++next[cells.top + 1];
    for (std::size_t row = 1; row <= rows_; ++row) next[row] += next[row - 1];
    byTop_.resize(cells_.size());
    for (std::uint32_t at = 0; at < cells_.size(); ++at) byTop_[next[cells_[at].top]++] = at;
}

void OVSVGGroupPieces::reach(std::size_t top, std::size_t bottom) {
    while (reached_ < byTop_.size() && cells_[byTop_[reached_]].top <= bottom) reaching_.push_back(byTop_[reached_++]);
    std::erase_if(reaching_, [&](std::uint32_t at) { return cells_[at].bottom < top; });
}

void OVSVGGroupPieces::mapColumns() {
    // The share of each subpath reaching the row, spread over its cells.
    columnWork_.assign(columns_ + 2, 0);
    columnElements_.assign(columns_ + 2, 0);
    for (const std::uint32_t at : reaching_) {
        const Added& added = added_[inTile_[at]];
        const Cells& cells = cells_[at];
        const double count = double(cells.bottom - cells.top + 1) * double(cells.right - cells.left + 1);
        spread(columnWork_, cells.left, cells.right, added.work / count);
        spread(columnElements_, cells.left, cells.right, added.subpath.size / count);
    }
    sumUp(columnWork_);
    sumUp(columnElements_);
}

void OVSVGGroupPieces::sortByLeft() {
    std::vector<std::size_t> next(columns_ + 1);
    for (const std::uint32_t at : reaching_) ++next[cells_[at].left + 1];
    for (std::size_t column = 1; column <= columns_; ++column) next[column] += next[column - 1];
    sorted_.resize(reaching_.size());
    for (const std::uint32_t at : reaching_) sorted_[next[cells_[at].left]++] = at;
    reaching_.swap(sorted_);
}

bool OVSVGGroupPieces::cutNext(double work, double elements) {
    if (row_ >= rows_) return false;
    if (rowWork_.empty()) mapWork();
    // The work and elements of rows or columns [first, last], from their
    // sums up to each.
    const auto between = [](const std::vector<double>& sums, std::size_t first, std::size_t last) {
        return sums[last + 1] - sums[first];
    };
    const auto rowsFit = [&](std::size_t first, std::size_t last) {
        return between(rowWork_, first, last) <= work && between(rowElements_, first, last) <= elements;
    };
    const auto columnsFit = [&](std::size_t first, std::size_t last) {
        return between(columnWork_, first, last) <= work && between(columnElements_, first, last) <= elements;
    };
    // A band of rows as deep as fits; a row that does not fit whole, in runs
    // of its cells as long as fit.
    const auto cells = [](std::size_t left, std::size_t top, std::size_t right, std::size_t bottom) {
        return Cells{std::uint16_t(left), std::uint16_t(top), std::uint16_t(right), std::uint16_t(bottom)};
    };
    if (column_ == 0 && rowsFit(row_, row_)) {
        piece_ = cells(0, row_, columns_ - 1, row_);
        while (piece_.bottom + 1u < rows_ && rowsFit(row_, piece_.bottom + 1)) ++piece_.bottom;
        reach(piece_.top, piece_.bottom);
        work_ = between(rowWork_, piece_.top, piece_.bottom);
        elements_ = between(rowElements_, piece_.top, piece_.bottom);
        row_ = piece_.bottom + 1;
        subpaths_.clear();
        for (const std::uint32_t at : reaching_) subpaths_.push_back(added_[inTile_[at]].subpath);
        return true;
    }
    if (column_ == 0) {
        reach(row_, row_);
        mapColumns();
        // The row's runs are cut from the left: its subpaths by their first
        // column, each taken in once it reaches a run and let go once a run
        // lies past it.
        sortByLeft();
        takenIn_ = 0;
        inRun_.clear();
    }
    piece_ = cells(column_, row_, column_, row_);
    while (piece_.right + 1u < columns_ && columnsFit(column_, piece_.right + 1)) ++piece_.right;
    work_ = between(columnWork_, piece_.left, piece_.right);
    elements_ = between(columnElements_, piece_.left, piece_.right);
    column_ = piece_.right + 1;
    if (column_ == columns_) column_ = 0, ++row_;
    while (takenIn_ < reaching_.size() && cells_[reaching_[takenIn_]].left <= piece_.right)
        inRun_.push_back(reaching_[takenIn_++]);
    std::erase_if(inRun_, [&](std::uint32_t at) { return cells_[at].right < piece_.left; });
    subpaths_.clear();
    for (const std::uint32_t at : inRun_) subpaths_.push_back(added_[inTile_[at]].subpath);
    return true;
}

graphics::Rect OVSVGGroupPieces::rect() const {
    // Out to the surface's end beside the map: where the clip ends part way
    // across a pixel, the piece leaves it as it is.
    const double left = piece_.left == 0 ? -kDeviceLimit : left_ + double(piece_.left) * cell_;
    const double top = piece_.top == 0 ? -kDeviceLimit : top_ + double(piece_.top) * cell_;
    const double right = piece_.right + 1u == columns_ ? kDeviceLimit : left_ + double(piece_.right + 1) * cell_;
    const double bottom = piece_.bottom + 1u == rows_ ? kDeviceLimit : top_ + double(piece_.bottom + 1) * cell_;
    return {left, top, right - left, bottom - top};
}

std::size_t OVSVGGroupPieces::elementsAfter() const {
    // A subpath meets a piece after this one where its last cell lies at
    // or after where the next piece begins.
    std::size_t elements = 0;
    for (std::size_t at = 0; at < cells_.size(); ++at)
        if (cells_[at].bottom > row_ || (cells_[at].bottom == row_ && cells_[at].right >= column_))
            elements += added_[inTile_[at]].subpath.size;
    return elements;
}
