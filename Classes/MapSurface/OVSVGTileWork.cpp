#include "Classes/MapSurface/OVSVGTileWork.h"

#include "Platform/Graphics/Context.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Cells of a very large context grow so that their count stays below this.
constexpr std::size_t kMaximumCells = std::size_t(1) << 20;
// How far, in device pixels, the straight pieces a curve is costed as may
// stray from it: Cairo's default tolerance, with which it flattens curves.
constexpr double kFlatness = 0.1;
// A curve is cut into at most 2 to the power of this pieces.
constexpr int kMaximumCurveDepth = 16;

// Each coordinate on its own: the sum of two far ones runs out of range.
bool isFinite(graphics::Point point) { return std::isfinite(point.x) && std::isfinite(point.y); }

} // namespace

OVSVGTileWork::OVSVGTileWork(const graphics::Context& context, std::uint64_t bound)
    : bound_(bound), toDevice_(context.currentTransform()) {
    const graphics::Rect clip = toDevice_.apply(context.clipBoundingBox());
    // Without cells (no clip, or one past any surface), elements alone count.
    if (clip.isNull() || !(clip.size.width < 1e7) || !(clip.size.height < 1e7)) return;
    left_ = clip.minX();
    top_ = clip.minY();
    right_ = clip.maxX();
    bottom_ = clip.maxY();
    const auto count = [&](double side) { return static_cast<std::size_t>(std::ceil(side / cell_)) + 1; };
    while (count(clip.size.width) * count(clip.size.height) > kMaximumCells) cell_ *= 2;
    columns_ = count(clip.size.width);
    rows_ = count(clip.size.height);
    segmentsInCell_.assign(columns_ * rows_, 0);
    beginPath();
}

void OVSVGTileWork::beginPath(int passes, double strokeWidth) {
    passes_ = std::uint64_t(std::max(passes, 1));
    // Its joins may reach past half its width.
    reach_ = std::isfinite(strokeWidth) ? std::clamp(strokeWidth, 0.0, 1e7) : 0;
    rowWork_ = reach_ > 0 ? rowWork : rowWork / 8;
    areaLeft_ = (right_ - left_) * (bottom_ - top_);
}

bool OVSVGTileWork::admit(std::span<const graphics::PathElement> elements) {
    if (spent_) {
        elementsLeftOut_ += elements.size();
        return false;
    }
    std::uint64_t work = 0;
    if (!segmentsInCell_.empty()) {
        const double area = std::min(areaInTile(elements), areaLeft_);
        areaLeft_ -= area;
        work += static_cast<std::uint64_t>(area / pixelsPerWork);
    }
    graphics::Point current, start;
    for (const graphics::PathElement& element : elements) {
        ++work;
        const auto device = [&](int index) { return toDevice_.apply(element.points[index]); };
        switch (element.type) {
        case graphics::ElementType::MoveTo: current = start = device(0); break;
        case graphics::ElementType::LineTo: {
            const graphics::Point end = device(0);
            lineWork(current, end, work);
            current = end;
            break;
        }
        case graphics::ElementType::CloseSubpath:
            lineWork(current, start, work);
            current = start;
            break;
        case graphics::ElementType::QuadCurveTo: {
            // The cubic of the same curve.
            const graphics::Point control = device(0), end = device(1);
            curveWork({current,
                       {current.x + 2.0 / 3 * (control.x - current.x), current.y + 2.0 / 3 * (control.y - current.y)},
                       {end.x + 2.0 / 3 * (control.x - end.x), end.y + 2.0 / 3 * (control.y - end.y)},
                       end},
                      work);
            current = end;
            break;
        }
        case graphics::ElementType::CurveTo: {
            const graphics::Point end = device(2);
            curveWork({current, device(0), device(1), end}, work);
            current = end;
            break;
        }
        }
        if (work_ + work * passes_ > bound_) {
            spent_ = true;
            elementsLeftOut_ += elements.size();
            return false;
        }
    }
    work_ += work * passes_;
    return true;
}

double OVSVGTileWork::areaInTile(std::span<const graphics::PathElement> elements) const {
    constexpr double kFar = std::numeric_limits<double>::infinity();
    double minX = kFar, minY = kFar, maxX = -kFar, maxY = -kFar;
    for (const graphics::PathElement& element : elements) {
        const int points = element.type == graphics::ElementType::CurveTo        ? 3
                           : element.type == graphics::ElementType::QuadCurveTo  ? 2
                           : element.type == graphics::ElementType::CloseSubpath ? 0
                                                                                 : 1;
        for (int i = 0; i < points; ++i) {
            const graphics::Point point = toDevice_.apply(element.points[i]);
            if (!isFinite(point)) continue;
            minX = std::min(minX, point.x);
            minY = std::min(minY, point.y);
            maxX = std::max(maxX, point.x);
            maxY = std::max(maxY, point.y);
        }
    }
    const double width = std::min(maxX + reach_, right_) - std::max(minX - reach_, left_);
    const double height = std::min(maxY + reach_, bottom_) - std::max(minY - reach_, top_);
    return width > 0 && height > 0 ? width * height : 0;
}

std::size_t OVSVGTileWork::cellAlong(double offset, std::size_t cells) const {
    return static_cast<std::size_t>(std::clamp(std::floor(offset / cell_), 0.0, double(cells - 1)));
}

void OVSVGTileWork::lineWork(graphics::Point from, graphics::Point to, std::uint64_t& work) {
    if (segmentsInCell_.empty() || !isFinite(from) || !isFinite(to)) return;
    // The rows of the tile its outline runs down, inside the tile or beside it.
    const double rows =
        std::min(std::max(from.y, to.y) + reach_ / 2, bottom_) - std::max(std::min(from.y, to.y) - reach_ / 2, top_);
    work += segmentWork + (rows > 0 ? static_cast<std::uint64_t>(std::ceil(double(rowWork_) * rows)) : 0);
    // The part of the line inside the cells (Liang and Barsky), walked in
    // steps of half a cell.
    const double right = left_ + double(columns_) * cell_, bottom = top_ + double(rows_) * cell_;
    const double dx = to.x - from.x, dy = to.y - from.y;
    // Ends at the ends of the doubles' range, too far apart to be walked.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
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
        return;
    const double length = std::hypot(dx * (leave - enter), dy * (leave - enter));
    const std::size_t steps = static_cast<std::size_t>(std::ceil(length / (cell_ / 2))) + 1;
    std::size_t last = segmentsInCell_.size();
    for (std::size_t step = 0; step <= steps && work_ + work * passes_ <= bound_; ++step) {
        const double t = enter + (leave - enter) * double(step) / double(steps);
        const std::size_t cell =
            cellAlong(from.y + dy * t - top_, rows_) * columns_ + cellAlong(from.x + dx * t - left_, columns_);
        if (cell == last) continue;
        last = cell;
        std::uint32_t& segments = segmentsInCell_[cell];
        work += 1 + crossingWork * std::uint64_t(segments);
        if (segments < std::numeric_limits<std::uint32_t>::max()) ++segments;
    }
}

// A curve whose control points' box meets the tile, its outline's reach
// about it, is flattened whole, as Cairo does; another is drawn as its
// chord.
void OVSVGTileWork::curveWork(const Cubic& curve, std::uint64_t& work) {
    if (segmentsInCell_.empty()) return;
    const auto [minX, maxX] = std::minmax({curve[0].x, curve[1].x, curve[2].x, curve[3].x});
    const auto [minY, maxY] = std::minmax({curve[0].y, curve[1].y, curve[2].y, curve[3].y});
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY)) return;
    // One too large to be cut in halves is drawn as its chord.
    if (!std::isfinite(maxX - minX + maxY - minY)) return lineWork(curve[0], curve[3], work);
    if (maxX + reach_ < left_ || maxY + reach_ < top_ || minX - reach_ > right_ || minY - reach_ > bottom_)
        return lineWork(curve[0], curve[3], work);
    flattenedWork(curve, work, 0);
}

// The curve cut in halves (de Casteljau) until each piece strays from its
// chord by no more than kFlatness, as Cairo flattens it; each piece is
// costed as a line.
void OVSVGTileWork::flattenedWork(const Cubic& curve, std::uint64_t& work, int depth) {
    if (work_ + work * passes_ > bound_) return;
    // Three quarters of the larger second difference bound how far the
    // curve strays from its chord.
    const auto secondDifference = [&](int i) {
        return std::hypot(curve[i].x - 2 * curve[i + 1].x + curve[i + 2].x,
                          curve[i].y - 2 * curve[i + 1].y + curve[i + 2].y);
    };
    if (depth == kMaximumCurveDepth || 0.75 * std::max(secondDifference(0), secondDifference(1)) <= kFlatness)
        return lineWork(curve[0], curve[3], work);
    const auto middle = [](graphics::Point a, graphics::Point b) {
        return graphics::Point{(a.x + b.x) / 2, (a.y + b.y) / 2};
    };
    const graphics::Point a = middle(curve[0], curve[1]), b = middle(curve[1], curve[2]),
                          c = middle(curve[2], curve[3]);
    const graphics::Point ab = middle(a, b), bc = middle(b, c), split = middle(ab, bc);
    flattenedWork({curve[0], a, ab, split}, work, depth + 1);
    flattenedWork({split, bc, c, curve[3]}, work, depth + 1);
}
