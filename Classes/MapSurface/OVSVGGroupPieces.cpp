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

} // namespace

OVSVGGroupPieces::OVSVGGroupPieces(const graphics::Rect& tile, double work, double elements)
    : work_(work), elements_(elements), cell_(kCellPixels) {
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
    const double right = left_ + double(columns_) * cell_, bottom = top_ + double(rows_) * cell_;
    if (columns_ == 0 || box.isNull() ||
        !(box.maxX() >= left_ && box.minX() <= right && box.maxY() >= top_ && box.minY() <= bottom))
        return;
    const auto cellAlong = [&](double offset, std::size_t cells) {
        return std::uint16_t(std::clamp(std::floor(offset / cell_), 0.0, double(cells - 1)));
    };
    added_.push_back({{path, start, size},
                      float(work),
                      cellAlong(box.minX() - left_, columns_),
                      cellAlong(box.minY() - top_, rows_),
                      cellAlong(box.maxX() - left_, columns_),
                      cellAlong(box.maxY() - top_, rows_)});
}

void OVSVGGroupPieces::mapWork() {
    // Each subpath's work and elements spread evenly over its cells, through
    // a difference array of the map.
    const std::size_t stride = columns_ + 1;
    workMap_.assign((rows_ + 1) * stride, 0);
    elementsMap_.assign((rows_ + 1) * stride, 0);
    for (const Added& added : added_) {
        const double cells = double(added.right - added.left + 1) * double(added.bottom - added.top + 1);
        for (const auto& [values, amount] :
             {std::pair{&workMap_, double(added.work)}, std::pair{&elementsMap_, double(added.subpath.size)}}) {
            const double share = amount / cells;
            (*values)[added.top * stride + added.left] += share;
            (*values)[added.top * stride + added.right + 1] -= share;
            (*values)[(added.bottom + 1) * stride + added.left] -= share;
            (*values)[(added.bottom + 1) * stride + added.right + 1] += share;
        }
    }
    // Summed over the cells above and left of each, twice: a cell's own
    // work, then that of the cells above and left of it and its own.
    for (std::vector<double>* values : {&workMap_, &elementsMap_, &workMap_, &elementsMap_}) {
        for (std::size_t row = 0; row < rows_; ++row)
            for (std::size_t column = 0; column < columns_; ++column) {
                double& value = (*values)[row * stride + column];
                if (column > 0) value += (*values)[row * stride + column - 1];
                if (row > 0) value += (*values)[(row - 1) * stride + column];
                if (row > 0 && column > 0) value -= (*values)[(row - 1) * stride + column - 1];
            }
    }
    byTop_.resize(added_.size());
    for (std::uint32_t index = 0; index < byTop_.size(); ++index) byTop_[index] = index;
    std::stable_sort(byTop_.begin(), byTop_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return added_[a].top < added_[b].top; });
}

double OVSVGGroupPieces::sum(const std::vector<double>& values, std::size_t left, std::size_t top, std::size_t right,
                             std::size_t bottom) const {
    const std::size_t stride = columns_ + 1;
    double total = values[bottom * stride + right];
    if (left > 0) total -= values[bottom * stride + left - 1];
    if (top > 0) total -= values[(top - 1) * stride + right];
    if (left > 0 && top > 0) total += values[(top - 1) * stride + left - 1];
    return total;
}

bool OVSVGGroupPieces::cutNext(double share) {
    if (row_ >= rows_) return false;
    if (workMap_.empty()) mapWork();
    const auto loadOf = [&](const Cells& cells) {
        return std::max(sum(workMap_, cells.left, cells.top, cells.right, cells.bottom) / work_,
                        sum(elementsMap_, cells.left, cells.top, cells.right, cells.bottom) / elements_);
    };
    // A band of rows as deep as fits; a row that does not fit whole, in runs
    // of its cells as long as fit.
    const std::size_t last = columns_ - 1;
    if (column_ == 0 && loadOf({0, row_, last, row_}) <= share) {
        piece_ = {0, row_, last, row_};
        while (piece_.bottom + 1 < rows_ && loadOf({0, row_, last, piece_.bottom + 1}) <= share) ++piece_.bottom;
        row_ = piece_.bottom + 1;
    } else {
        piece_ = {column_, row_, column_, row_};
        while (piece_.right + 1 < columns_ && loadOf({column_, row_, piece_.right + 1, row_}) <= share) ++piece_.right;
        column_ = piece_.right + 1;
        if (column_ == columns_) column_ = 0, ++row_;
    }
    load_ = loadOf(piece_);

    // The subpaths that reach its rows, of those that begin above them and
    // end in them or below, and of those the ones that meet its cells.
    while (reached_ < byTop_.size() && added_[byTop_[reached_]].top <= piece_.bottom)
        reaching_.push_back(byTop_[reached_++]);
    std::erase_if(reaching_, [&](std::uint32_t index) { return added_[index].bottom < piece_.top; });
    std::vector<std::uint32_t> meeting;
    for (const std::uint32_t index : reaching_)
        if (added_[index].left <= piece_.right && added_[index].right >= piece_.left) meeting.push_back(index);
    std::sort(meeting.begin(), meeting.end());
    subpaths_.clear();
    for (const std::uint32_t index : meeting) subpaths_.push_back(added_[index].subpath);
    return true;
}

graphics::Rect OVSVGGroupPieces::rect() const {
    // Out to the surface's end beside the map: where the clip ends part way
    // across a pixel, the piece leaves it as it is.
    const double left = piece_.left == 0 ? -kDeviceLimit : left_ + double(piece_.left) * cell_;
    const double top = piece_.top == 0 ? -kDeviceLimit : top_ + double(piece_.top) * cell_;
    const double right = piece_.right + 1 == columns_ ? kDeviceLimit : left_ + double(piece_.right + 1) * cell_;
    const double bottom = piece_.bottom + 1 == rows_ ? kDeviceLimit : top_ + double(piece_.bottom + 1) * cell_;
    return {left, top, right - left, bottom - top};
}

std::size_t OVSVGGroupPieces::elementsAfter() const {
    // A subpath meets a piece after this one where its last cell lies at
    // or after where the next piece begins.
    std::size_t elements = 0;
    for (const Added& added : added_)
        if (added.bottom > row_ || (added.bottom == row_ && added.right >= column_)) elements += added.subpath.size;
    return elements;
}
