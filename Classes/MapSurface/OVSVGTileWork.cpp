#include "Classes/MapSurface/OVSVGTileWork.h"

#include "Platform/Graphics/Context.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Cells of a very large context grow so that their count stays below this.
constexpr std::size_t kMaximumCells = std::size_t(1) << 20;

} // namespace

OVSVGTileWork::OVSVGTileWork(const graphics::Context& context) : toDevice_(context.currentTransform()) {
    const graphics::Rect clip = toDevice_.apply(context.clipBoundingBox());
    // Without cells (no clip, or one past any surface), elements alone count.
    if (clip.isNull() || !(clip.size.width < 1e7) || !(clip.size.height < 1e7)) return;
    left_ = clip.minX();
    top_ = clip.minY();
    const auto count = [&](double side) { return static_cast<std::size_t>(std::ceil(side / cell_)) + 1; };
    while (count(clip.size.width) * count(clip.size.height) > kMaximumCells) cell_ *= 2;
    columns_ = count(clip.size.width);
    rows_ = count(clip.size.height);
    segmentsInCell_.assign(columns_ * rows_, 0);
}

bool OVSVGTileWork::admit(std::span<const graphics::PathElement> elements) {
    if (spent_) {
        elementsLeftOut_ += elements.size();
        return false;
    }
    std::uint64_t work = 0;
    graphics::Point current, start;
    for (const graphics::PathElement& element : elements) {
        ++work;
        if (element.type == graphics::ElementType::MoveTo) {
            current = start = toDevice_.apply(element.points[0]);
            continue;
        }
        double minX = current.x, maxX = current.x, minY = current.y, maxY = current.y;
        const auto extend = [&](graphics::Point p) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        };
        if (element.type == graphics::ElementType::CloseSubpath || element.type == graphics::ElementType::LineTo) {
            const graphics::Point end =
                element.type == graphics::ElementType::LineTo ? toDevice_.apply(element.points[0]) : start;
            work += lineWork(current, end);
            current = end;
        } else {
            for (int i = 0; i < element.pointCount(); ++i) extend(toDevice_.apply(element.points[i]));
            current = toDevice_.apply(element.endPoint());
            work += segmentWork(minX, minY, maxX, maxY);
        }
        if (work_ + work > maximumWork) {
            spent_ = true;
            elementsLeftOut_ += elements.size();
            return false;
        }
    }
    work_ += work;
    return true;
}

std::size_t OVSVGTileWork::cellAlong(double offset, std::size_t cells) const {
    return static_cast<std::size_t>(std::clamp(std::floor(offset / cell_), 0.0, double(cells - 1)));
}

std::uint64_t OVSVGTileWork::lineWork(graphics::Point from, graphics::Point to) {
    if (segmentsInCell_.empty() || !std::isfinite(from.x + from.y + to.x + to.y)) return 0;
    // The part of the line inside the cells (Liang and Barsky), walked in
    // steps of half a cell.
    const double right = left_ + double(columns_) * cell_, bottom = top_ + double(rows_) * cell_;
    const double dx = to.x - from.x, dy = to.y - from.y;
    double enter = 0, leave = 1;
    const auto clip = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0) enter = std::max(enter, t);
        else leave = std::min(leave, t);
        return enter <= leave;
    };
    if (!clip(-dx, from.x - left_) || !clip(dx, right - from.x) || !clip(-dy, from.y - top_) ||
        !clip(dy, bottom - from.y))
        return 0;
    const double length = std::hypot(dx, dy) * (leave - enter);
    const std::size_t steps = static_cast<std::size_t>(std::ceil(length / (cell_ / 2))) + 1;
    std::uint64_t work = 0;
    std::size_t last = segmentsInCell_.size();
    for (std::size_t step = 0; step <= steps && work_ + work <= maximumWork; ++step) {
        const double t = enter + (leave - enter) * double(step) / double(steps);
        const std::size_t cell =
            cellAlong(from.y + dy * t - top_, rows_) * columns_ + cellAlong(from.x + dx * t - left_, columns_);
        if (cell == last) continue;
        last = cell;
        std::uint32_t& segments = segmentsInCell_[cell];
        work += 1 + std::uint64_t(segments);
        if (segments < std::numeric_limits<std::uint32_t>::max()) ++segments;
    }
    return work;
}

std::uint64_t OVSVGTileWork::segmentWork(double minX, double minY, double maxX, double maxY) {
    if (segmentsInCell_.empty() || !std::isfinite(minX + minY + maxX + maxY) || maxX < left_ || maxY < top_) return 0;
    const std::size_t column0 = cellAlong(minX - left_, columns_), column1 = cellAlong(maxX - left_, columns_);
    const std::size_t row0 = cellAlong(minY - top_, rows_), row1 = cellAlong(maxY - top_, rows_);
    // Past the clip on the far side: the clamped cells are the last ones.
    if (minX - left_ > double(columns_) * cell_ || minY - top_ > double(rows_) * cell_) return 0;
    std::uint64_t work = 0;
    for (std::size_t row = row0; row <= row1; ++row) {
        for (std::size_t column = column0; column <= column1; ++column) {
            std::uint32_t& segments = segmentsInCell_[row * columns_ + column];
            work += 1 + std::uint64_t(segments);
            if (segments < std::numeric_limits<std::uint32_t>::max()) ++segments;
        }
        if (work_ + work > maximumWork) break;
    }
    return work;
}
