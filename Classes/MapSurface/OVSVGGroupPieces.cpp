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

void OVSVGGroupPieces::cut() {
    // The work and elements of each cell: each subpath's spread evenly over
    // its cells, summed from a difference array of the map.
    const std::size_t stride = columns_ + 1;
    std::vector<double> work((rows_ + 1) * stride), elements((rows_ + 1) * stride);
    for (const Added& added : added_) {
        const double cells = double(added.right - added.left + 1) * double(added.bottom - added.top + 1);
        for (const auto& [values, amount] :
             {std::pair{&work, double(added.work)}, std::pair{&elements, double(added.subpath.size)}}) {
            const double share = amount / cells;
            (*values)[added.top * stride + added.left] += share;
            (*values)[added.top * stride + added.right + 1] -= share;
            (*values)[(added.bottom + 1) * stride + added.left] -= share;
            (*values)[(added.bottom + 1) * stride + added.right + 1] += share;
        }
    }
    // Summed over the cells above and left of each, twice: a cell's own
    // work, then that of the cells above and left of it and its own.
    for (std::vector<double>* values : {&work, &elements, &work, &elements}) {
        for (std::size_t row = 0; row < rows_; ++row)
            for (std::size_t column = 0; column < columns_; ++column) {
                double& value = (*values)[row * stride + column];
                if (column > 0) value += (*values)[row * stride + column - 1];
                if (row > 0) value += (*values)[(row - 1) * stride + column];
                if (row > 0 && column > 0) value -= (*values)[(row - 1) * stride + column - 1];
            }
    }
    const auto sum = [&](const std::vector<double>& values, std::size_t left, std::size_t top, std::size_t right,
                         std::size_t bottom) {
        double total = values[bottom * stride + right];
        if (left > 0) total -= values[bottom * stride + left - 1];
        if (top > 0) total -= values[(top - 1) * stride + right];
        if (left > 0 && top > 0) total += values[(top - 1) * stride + left - 1];
        return total;
    };
    const auto fits = [&](std::size_t left, std::size_t top, std::size_t right, std::size_t bottom) {
        return sum(work, left, top, right, bottom) <= work_ && sum(elements, left, top, right, bottom) <= elements_;
    };
    // Bands of rows as deep as fit, a row that does not fit alone in runs
    // of its cells as long as fit (a cell that does not, alone).
    const auto piece = [](std::size_t left, std::size_t top, std::size_t right, std::size_t bottom) {
        return Piece{std::uint16_t(left), std::uint16_t(top), std::uint16_t(right), std::uint16_t(bottom)};
    };
    firstPieceOfRow_.assign(rows_, 0);
    for (std::size_t row = 0; row < rows_;) {
        firstPieceOfRow_[row] = pieces_.size();
        const std::size_t last = columns_ - 1;
        if (!fits(0, row, last, row)) {
            for (std::size_t column = 0; column < columns_;) {
                std::size_t end = column + 1;
                while (end < columns_ && fits(column, row, end, row)) ++end;
                pieces_.push_back(piece(column, row, end - 1, row));
                column = end;
            }
            ++row;
            continue;
        }
        std::size_t end = row + 1;
        while (end < rows_ && fits(0, row, last, end)) {
            firstPieceOfRow_[end] = pieces_.size();
            ++end;
        }
        pieces_.push_back(piece(0, row, last, end - 1));
        row = end;
    }
    subpathsOfPiece_.assign(pieces_.size(), {});
    for (std::uint32_t index = 0; index < added_.size(); ++index) {
        const Added& added = added_[index];
        for (std::size_t at = firstPieceOfRow_[added.top]; at < pieces_.size() && pieces_[at].top <= added.bottom; ++at)
            if (pieces_[at].left <= added.right && pieces_[at].right >= added.left)
                subpathsOfPiece_[at].push_back(index);
    }
}

graphics::Rect OVSVGGroupPieces::rect(std::size_t index) const {
    const Piece& piece = pieces_[index];
    // Out to the surface's end beside the map: where the clip ends part way
    // across a pixel, the piece leaves it as it is.
    const double left = piece.left == 0 ? -kDeviceLimit : left_ + piece.left * cell_;
    const double top = piece.top == 0 ? -kDeviceLimit : top_ + piece.top * cell_;
    const double right = piece.right + 1u == columns_ ? kDeviceLimit : left_ + (piece.right + 1) * cell_;
    const double bottom = piece.bottom + 1u == rows_ ? kDeviceLimit : top_ + (piece.bottom + 1) * cell_;
    return {left, top, right - left, bottom - top};
}

std::vector<OVSVGGroupPieces::Subpath> OVSVGGroupPieces::subpathsIn(std::size_t index) const {
    std::vector<Subpath> subpaths;
    subpaths.reserve(subpathsOfPiece_[index].size());
    for (const std::uint32_t added : subpathsOfPiece_[index]) subpaths.push_back(added_[added].subpath);
    return subpaths;
}

std::size_t OVSVGGroupPieces::pieceAt(std::size_t column, std::size_t row) const {
    std::size_t at = firstPieceOfRow_[row];
    while (pieces_[at].right < column) ++at;
    return at;
}

std::size_t OVSVGGroupPieces::elementsAfter(std::size_t index) const {
    std::size_t elements = 0;
    // The last piece a subpath meets holds its bottom right cell.
    for (const Added& added : added_)
        if (pieceAt(added.right, added.bottom) > index) elements += added.subpath.size;
    return elements;
}
