#include "Classes/MapSurface/OVSVGTileWork.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Graphics/AlphaBlur.h"
#include "Platform/Graphics/Context.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Cells of a very large context grow so that their count stays below this.
constexpr std::size_t kMaximumCells = std::size_t(1) << 20;
// How far, in device pixels, the straight pieces Cairo flattens curves and
// the pen of round caps and joins into may stray from them: its default
// tolerance.
constexpr double kTolerance = 0.1;
// The most edges one subpath lays down a band in order (a room's sides, a
// column's pieces); more lie scattered.
constexpr double kEdgesOfASubpathInOrder = 8;
// A curve is cut into at most 2 to the power of this pieces.
constexpr int kMaximumCurveDepth = 16;

// Each coordinate on its own: the sum of two far ones runs out of range.
bool isFinite(graphics::Point point) { return std::isfinite(point.x) && std::isfinite(point.y); }

// The vertices of the polygon Cairo strokes round caps and joins with, for
// a pen of `radius` device pixels: at least four, more the wider it is.
double penVertices(double radius) {
    if (radius <= kTolerance) return 4;
    const double vertices = std::ceil(2 * std::numbers::pi / std::acos(1 - kTolerance / radius));
    return std::max(4.0, vertices + std::fmod(vertices, 2));
}

// The square of how far the control points of `curve` lie from its chord,
// as Cairo measures whether a piece of a curve is flat enough.
double flatness(const std::array<graphics::Point, 4>& curve) {
    const graphics::Point a = curve[0], d = curve[3];
    const double chordX = d.x - a.x, chordY = d.y - a.y, chord = chordX * chordX + chordY * chordY;
    const auto distance = [&](graphics::Point p) {
        double dx = p.x - a.x, dy = p.y - a.y;
        if (chord > 0) {
            const double along = std::clamp((dx * chordX + dy * chordY) / chord, 0.0, 1.0);
            dx -= along * chordX;
            dy -= along * chordY;
        }
        return dx * dx + dy * dy;
    };
    return std::max(distance(curve[1]), distance(curve[2]));
}

// The unit direction from one device point to another; none where both
// lie on one point of Cairo's grid of 1/256 pixel. Ends far apart in the
// doubles' range are halved and scaled before they are measured.
std::optional<graphics::Point> directionOf(graphics::Point from, graphics::Point to) {
    constexpr double grid = 1.0 / 256;
    if (std::abs(to.x - from.x) <= grid && std::abs(to.y - from.y) <= grid) {
        const auto onGrid = [](double value) { return std::nearbyint(value * 256); };
        if (onGrid(from.x) == onGrid(to.x) && onGrid(from.y) == onGrid(to.y)) return std::nullopt;
    }
    double dx = to.x - from.x, dy = to.y - from.y, squared = dx * dx + dy * dy;
    if (!(squared > grid * grid) || !std::isfinite(squared)) {
        dx = to.x / 2 - from.x / 2, dy = to.y / 2 - from.y / 2;
        const double longest = std::max(std::abs(dx), std::abs(dy));
        dx /= longest, dy /= longest, squared = dx * dx + dy * dy;
    }
    const double inverse = 1 / std::sqrt(squared);
    return graphics::Point{dx * inverse, dy * inverse};
}

} // namespace

OVSVGTileWork::OVSVGTileWork(const graphics::Context& context, std::uint64_t bound)
    : bound_(bound), toDevice_(context.currentTransform()), scale_(context.scale()),
      clock_(foundation::Clock::current()), threadTimeAtStart_(clock_->threadTime()) {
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
    slantedInCell_.assign(columns_ * rows_, 0);
    uprightInCell_.assign(columns_ * rows_, 0);
    const double tiles =
        std::clamp(clip.size.width * clip.size.height / (tilePixels * tilePixels), 1.0, double(maximumTiles));
    bound_ = double(bound) * tiles < 1.8e19 ? static_cast<std::uint64_t>(double(bound) * tiles)
                                            : std::numeric_limits<std::uint64_t>::max();
    beginPath();
}

double OVSVGTileWork::Cost::total(double passes, double scans) const {
    return canvas +
           (elements * double(elementWork) + subpaths * double(subpathWork) + fillSegments * double(fillSegmentWork) +
            strokeSegments * double(strokeSegmentWork)) *
               passes +
           (edges * double(edgeWork) + penEdges * double(penEdgeWork) + rows * rowWork + sampledRows * sampledRowWork +
            scatteredRows * scatteredRowWork + crowdedRows * crowdedRowWork + crossings * double(crossingWork) +
            pixels * pixelWork) *
               scans;
}

OVSVGTileWork::Share OVSVGTileWork::Cost::share(double passes, double scans, double total) const {
    Share share;
    share.fixed = (elements * double(elementWork) + subpaths * double(subpathWork) +
                   fillSegments * double(fillSegmentWork) + strokeSegments * double(strokeSegmentWork)) *
                  passes;
    share.near = penEdges * double(penEdgeWork) * scans;
    share.raster = total - share.fixed - share.near;
    return share;
}

void OVSVGTileWork::beginPath(int passes, double strokeWidth, graphics::LineCap cap, graphics::LineJoin join,
                              double shadowBlur) {
    passes_ = std::uint64_t(std::max(passes, 1));
    // Rows are scanned, and pixels painted, once more for a shadow (band by
    // band) or a group.
    scans_ = std::min<std::uint64_t>(passes_, 2);
    // Its joins may reach past half its width.
    reach_ = std::isfinite(strokeWidth) ? std::clamp(strokeWidth, 0.0, 1e7) : 0;
    strokes_ = reach_ > 0;
    penVertices_ = strokes_ && (cap == graphics::LineCap::Round || join == graphics::LineJoin::Round)
                       ? penVertices(reach_ / 2)
                       : 0;
    capEdges_ = !strokes_                          ? 0
                : cap == graphics::LineCap::Round  ? penVertices_ / 2 + 1
                : cap == graphics::LineCap::Square ? 3
                                                   : 1;
    roundJoins_ = strokes_ && join == graphics::LineJoin::Round;
    miterJoins_ = strokes_ && join == graphics::LineJoin::Miter;
    roundCaps_ = strokes_ && cap == graphics::LineCap::Round;
    squareCaps_ = strokes_ && cap == graphics::LineCap::Square;
    heading_.reset();
    firstHeading_.reset();
    areaLeft_ = (right_ - left_) * (bottom_ - top_);
    bands_.assign(rows_, Band{});
    group_ = passes_ == 2;
    shadow_ = passes_ > 2;
    // As Context::drawShadow makes the blur, and reaches one pixel more.
    const double sigma = std::isfinite(shadowBlur) && shadowBlur > 0 ? std::min(shadowBlur * scale_ / 2, 1e4) : 0;
    shadowMargin_ = shadow_ ? graphics::AlphaBlur::reachFor(sigma) + 1 : 0;
    ink_ = graphics::Rect::null();
}

// Cairo clears and composites a group as large as the ink in the tile; it
// draws a shadow's planes, blurs and paints through them where the shadow
// lands (the ink in the tile and the blur's reach about it), band by band
// of rows, each band's plane with the reach above and below it.
double OVSVGTileWork::canvasPixels(const graphics::Rect& ink) const {
    const graphics::Rect tile{left_, top_, right_ - left_, bottom_ - top_};
    const graphics::Rect source = ink.intersection(tile).integral();
    if (source.isEmpty()) return 0;
    if (!shadow_) return source.size.width * source.size.height;
    const double margin = shadowMargin_;
    const graphics::Rect landing = source.insetBy(-margin, -margin).intersection(tile).integral();
    if (landing.isEmpty()) return 0;
    const double bands = std::ceil(landing.size.height / shadowRows);
    return (landing.size.width + 2 * margin) * (landing.size.height + bands * 2 * margin);
}

// However little of the canvas the shapes cover.
double OVSVGTileWork::canvasWork(const graphics::Rect& ink) const {
    if (!group_ && !shadow_) return 0;
    const auto work = [&](double pixels) {
        if (shadow_) return pixels * shadowPixelWork;
        return pixels * (pixels > largeGroupPixels ? largeGroupPixelWork : groupPixelWork);
    };
    return work(canvasPixels(ink)) - work(canvasPixels(ink_));
}

void OVSVGTileWork::readTime() { timeSpent_ = clock_->threadTime() - threadTimeAtStart_; }

bool OVSVGTileWork::endsForTime() {
    // Read after the count is spent too: what it admitted may take long.
    if (endedForTime_) return true;
    readTime();
    if (timeSpent_ >= timeLimit()) spent_ = endedForTime_ = true;
    return endedForTime_;
}

void OVSVGTileWork::cairoDrew(double work, double seconds) {
    if (!(work > 0 && seconds >= 0)) return;
    secondsPerWork_ = seconds / work;
    mostSecondsPerWork_ = std::max(mostSecondsPerWork_, secondsPerWork_);
}

bool OVSVGTileWork::fits(const Cost& cost) const {
    return double(work_) + cost.total(double(passes_), double(scans_)) <= double(bound_);
}

graphics::Rect OVSVGTileWork::admittedBox() const {
    if (!miterJoins_ || !curvedSubpath_) return subpathBox_;
    const double reach = miterLimit * reach_ / 2;
    return subpathBox_.insetBy(-reach, -reach);
}

graphics::Rect OVSVGTileWork::admittedInk() const {
    const bool alike = toDevice_.b == 0 && toDevice_.c == 0 && toDevice_.a == toDevice_.d;
    if (!strokes_) return subpathPoints_;
    if (!alike || (miterJoins_ && curvedSubpath_) || subpathPoints_.isNull()) return admittedBox();
    // A hair more than half the width: Cairo rounds the stroke's outline to
    // its grid of 1/256 pixel.
    const double reach = reach_ / 2 * (squareCaps_ ? std::numbers::sqrt2 : 1) + 1.0 / 64;
    // The points' box (standardized) grown by the reach, with the tips'.
    const graphics::Rect& points = subpathPoints_;
    const graphics::Rect ink{points.origin.x - reach, points.origin.y - reach, points.size.width + 2 * reach,
                             points.size.height + 2 * reach};
    return subpathTips_.isNull() ? ink : ink.unionWith(subpathTips_);
}

bool OVSVGTileWork::admit(std::span<const graphics::PathElement> elements) {
    if (spent_) {
        elementsLeftOut_ += elements.size();
        return false;
    }
    Cost cost;
    subpathBox_ = boxOf(elements, subpathPoints_);
    subpathTips_ = graphics::Rect::null();
    curvedSubpath_ =
        miterJoins_ && std::any_of(elements.begin(), elements.end(), [](const graphics::PathElement& element) {
            return element.type == graphics::ElementType::CurveTo || element.type == graphics::ElementType::QuadCurveTo;
        });
    bool fitted = counted(elements, cost);
    double area = 0;
    graphics::Rect ink = ink_;
    if (fitted && !slantedInCell_.empty()) {
        area = std::min(areaInTile(subpathBox_), areaLeft_);
        cost.pixels += area;
        // A lone move inks nothing.
        if (elements.size() > 1) ink = ink_.unionWith(subpathBox_);
        cost.canvas += canvasWork(ink);
        fitted = fits(cost);
    }
    // Where the subpath began in each band it ran down, for the next.
    for (const std::size_t index : bandsOfSubpath_) {
        bands_[index].lastX = bands_[index].x;
        bands_[index].x = std::numeric_limits<double>::infinity();
        bands_[index].subpathEdges = 0;
    }
    bandsOfSubpath_.clear();
    if (!fitted) {
        spent_ = true;
        elementsLeftOut_ += elements.size();
        return false;
    }
    areaLeft_ -= area;
    ink_ = ink;
    const double total = cost.total(double(passes_), double(scans_));
    admittedWork_ = cost.share(double(passes_), double(scans_), total);
    work_ += static_cast<std::uint64_t>(total);
    return true;
}

bool OVSVGTileWork::counted(std::span<const graphics::PathElement> elements, Cost& cost) {
    heading_.reset();
    firstHeading_.reset();
    ++cost.subpaths;
    bool segments = false, closed = false;
    graphics::Point current, start;
    for (const graphics::PathElement& element : elements) {
        ++cost.elements;
        const auto device = [&](int index) { return toDevice_.apply(element.points[index]); };
        switch (element.type) {
        case graphics::ElementType::MoveTo: current = start = device(0); break;
        case graphics::ElementType::LineTo: {
            const graphics::Point end = device(0);
            lineWork(current, end, cost);
            current = end;
            segments = true;
            break;
        }
        case graphics::ElementType::CloseSubpath:
            lineWork(current, start, cost);
            // Cairo joins the last segment to the first where it closes the
            // run; a segment after it begins another run at its start.
            if (strokes_ && heading_ && firstHeading_) joinWork(start, *heading_, *firstHeading_, cost);
            heading_.reset();
            firstHeading_.reset();
            current = start;
            closed = true;
            break;
        case graphics::ElementType::QuadCurveTo: {
            // The cubic of the same curve.
            const graphics::Point control = device(0), end = device(1);
            curveWork({current,
                       {current.x + 2.0 / 3 * (control.x - current.x), current.y + 2.0 / 3 * (control.y - current.y)},
                       {end.x + 2.0 / 3 * (control.x - end.x), end.y + 2.0 / 3 * (control.y - end.y)},
                       end},
                      cost);
            current = end;
            segments = true;
            break;
        }
        case graphics::ElementType::CurveTo: {
            const graphics::Point end = device(2);
            curveWork({current, device(0), device(1), end}, cost);
            current = end;
            segments = true;
            break;
        }
        }
        if (!fits(cost)) return false;
    }
    if (strokes_ && segments && !closed) capsWork(start, current, cost);
    return fits(cost);
}

graphics::Rect OVSVGTileWork::boxOf(std::span<const graphics::PathElement> elements, graphics::Rect& points) const {
    constexpr double kFar = std::numeric_limits<double>::infinity();
    double minX = kFar, minY = kFar, maxX = -kFar, maxY = -kFar;
    for (const graphics::PathElement& element : elements) {
        for (int i = 0; i < element.pointCount(); ++i) {
            const graphics::Point point = toDevice_.apply(element.points[i]);
            if (!isFinite(point)) continue;
            minX = std::min(minX, point.x);
            minY = std::min(minY, point.y);
            maxX = std::max(maxX, point.x);
            maxY = std::max(maxY, point.y);
        }
    }
    if (!(minX <= maxX) || !(minY <= maxY)) return points = graphics::Rect::null();
    points = {minX, minY, maxX - minX, maxY - minY};
    return {minX - reach_, minY - reach_, maxX - minX + 2 * reach_, maxY - minY + 2 * reach_};
}

double OVSVGTileWork::areaInTile(const graphics::Rect& box) const {
    if (box.isNull()) return 0;
    const double width = std::min(box.maxX(), right_) - std::max(box.minX(), left_);
    const double height = std::min(box.maxY(), bottom_) - std::max(box.minY(), top_);
    return width > 0 && height > 0 ? width * height : 0;
}

double OVSVGTileWork::rowsBetween(double y0, double y1) const {
    const double rows = std::min(std::max(y0, y1), bottom_) - std::max(std::min(y0, y1), top_);
    return rows > 0 ? rows : 0;
}

void OVSVGTileWork::edgeRows(double y0, double y1, double x, double count, Cost& cost, bool slanted, bool join) {
    const double top = std::max(std::min(y0, y1), top_), bottom = std::min(std::max(y0, y1), bottom_);
    if (!(top <= bottom)) return;
    cost.edges += count;
    const std::size_t first = cellAlong(top - top_, rows_), last = cellAlong(bottom - top_, rows_);
    // The rows of a band that `edges` run down, at what Cairo spends on
    // them: the whole row at once, or each of its sub-rows where an edge
    // starts or ends, dearer where the band's edges came out of order
    // (Cairo merges them into its list of edges sorted along the row).
    const auto rows = [&](const Band& band, double edges) {
        (band.scattered ? cost.scatteredRows : band.sampled ? cost.sampledRows : cost.rows) += edges * cell_;
    };
    for (const std::size_t index : {first, last}) {
        Band& band = bands_[index];
        if (count > 0 && band.x == std::numeric_limits<double>::infinity()) {
            bandsOfSubpath_.push_back(index);
            ++band.subpaths;
            if (x < band.lastX) ++band.backwards;
        }
        if (count > 0) band.x = std::min(band.x, x);
        if (!join) band.subpathEdges += count;
        const bool scattered = band.scattered || (band.subpaths >= 4 && 4 * band.backwards > band.subpaths) ||
                               band.subpathEdges > kEdgesOfASubpathInOrder;
        if (band.sampled && band.scattered == scattered) continue;
        rows(band, -band.edges);
        band.sampled = true;
        band.scattered = scattered;
        rows(band, band.edges);
    }
    if (count == 0) return;
    for (std::size_t index = first; index <= last; ++index) {
        Band& band = bands_[index];
        rows(band, count);
        band.edges += count;
        if (!slanted) continue;
        // Once the band is crowded, the slanted edges already in it count
        // as crowded too.
        const bool crowded = band.slantedEdges > crowdedEdges;
        band.slantedEdges += count;
        if (band.slantedEdges > crowdedEdges) cost.crowdedRows += (crowded ? count : band.slantedEdges) * cell_;
    }
}

std::size_t OVSVGTileWork::cellAlong(double offset, std::size_t cells) const {
    return static_cast<std::size_t>(std::clamp(std::floor(offset / cell_), 0.0, double(cells - 1)));
}

bool OVSVGTileWork::lineWork(graphics::Point from, graphics::Point to, Cost& cost, bool joined) {
    if (slantedInCell_.empty() || !isFinite(from) || !isFinite(to)) return false;
    // Only a stroke joins its segments.
    const std::optional<graphics::Point> heading = strokes_ ? directionOf(from, to) : std::nullopt;
    if (heading) {
        if (joined && heading_) joinWork(from, *heading_, *heading, cost);
        heading_ = heading;
        if (!firstHeading_) firstHeading_ = heading;
    }
    ++(strokes_ ? cost.strokeSegments : cost.fillSegments);
    // Its edges (a stroke's two sides) step down the rows of the tile they
    // span, inside the tile or beside it, and cross what lies in its cells.
    const double sides = strokes_ ? 2 : 1, rows = rowsBetween(from.y, to.y);
    if (rows > 0) edgeRows(from.y, to.y, std::min(from.x, to.x), sides, cost, from.x != to.x);
    cost.crossings += sides * double(crossings(from, to));
    return !strokes_ || heading.has_value();
}

// The segments already counted in the cells the segment runs through, and
// the segment counted in them.
std::uint64_t OVSVGTileWork::crossings(graphics::Point from, graphics::Point to) {
    // The part of the line inside the cells (Liang and Barsky), walked in
    // steps of half a cell.
    const double right = left_ + double(columns_) * cell_, bottom = top_ + double(rows_) * cell_;
    const double dx = to.x - from.x, dy = to.y - from.y;
    // Ends at the ends of the doubles' range, too far apart to be walked.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return 0;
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
    const double length = std::hypot(dx * (leave - enter), dy * (leave - enter));
    const std::size_t steps = static_cast<std::size_t>(std::ceil(length / (cell_ / 2))) + 1;
    // Upright segments cross only slanted ones; level ones are no edges.
    if (dy == 0) return 0;
    const bool upright = dx == 0;
    std::vector<std::uint32_t>& counted = upright ? uprightInCell_ : slantedInCell_;
    // A count past the work left stops the walk: the segment does not fit.
    const std::uint64_t most = bound_ / crossingWork + 1;
    std::uint64_t crossed = 0;
    std::size_t last = slantedInCell_.size();
    for (std::size_t step = 0; step <= steps && crossed < most; ++step) {
        const double t = enter + (leave - enter) * double(step) / double(steps);
        const std::size_t cell =
            cellAlong(from.y + dy * t - top_, rows_) * columns_ + cellAlong(from.x + dx * t - left_, columns_);
        if (cell == last) continue;
        last = cell;
        crossed += slantedInCell_[cell] + (upright ? 0 : uprightInCell_[cell]);
        if (counted[cell] < std::numeric_limits<std::uint32_t>::max()) ++counted[cell];
    }
    return crossed;
}

// A stroke's corner: a bevel adds an edge to each side, a round join the
// pen's vertices it turns through, where it lies about the tile. A miter
// adds two edges out to its tip, which an acute corner sends up to
// miterLimit half widths away: they run down the rows they span, as in the
// polygon Cairo makes of the stroke, and the tip widens the subpath's box.
void OVSVGTileWork::joinWork(graphics::Point at, graphics::Point u, graphics::Point v, Cost& cost) {
    const double half = reach_ / 2, rows = rowsBetween(at.y - half, at.y + half);
    const double cross = u.x * v.y - u.y * v.x, dot = u.x * v.x + u.y * v.y;
    // Cairo draws a miter where its tip lies within the limit: the half
    // width over the sine of half the corner's angle.
    const double bisectorX = u.x - v.x, bisectorY = u.y - v.y, bisector = std::hypot(bisectorX, bisectorY);
    if (miterJoins_ && miterLimit * miterLimit * (1 + dot) >= 2 && bisector > 0 && std::isfinite(bisector)) {
        const double tipDistance = half / std::sqrt((1 + dot) / 2);
        const graphics::Point tip{at.x + bisectorX / bisector * tipDistance, at.y + bisectorY / bisector * tipDistance};
        // The sides' ends outside the corner.
        const double side = cross > 0 ? -half : half;
        const graphics::Point from{at.x - u.y * side, at.y + u.x * side}, to{at.x - v.y * side, at.y + v.x * side};
        edgeRows(from.y, tip.y, std::min(from.x, tip.x), 1, cost, from.x != tip.x, true);
        edgeRows(tip.y, to.y, std::min(tip.x, to.x), 1, cost, tip.x != to.x, true);
        subpathBox_ = subpathBox_.unionWith({tip.x, tip.y, 0, 0});
        subpathTips_ = subpathTips_.unionWith({tip.x, tip.y, 0, 0});
    }
    if (rows <= 0) return;
    double edges = 2;
    if (roundJoins_ && at.x >= left_ - reach_ && at.x <= right_ + reach_) {
        const double turn = std::abs(std::atan2(cross, dot));
        const double fan = std::ceil(penVertices_ * turn / (2 * std::numbers::pi));
        edges += fan;
        cost.penEdges += fan;
    }
    cost.edges += edges;
    edgeRows(at.y - half, at.y + half, at.x, 0, cost);
}

// An open stroke's two ends: a butt cap is an edge, a square one three, a
// round one the pen's half turn where it lies about the tile (Cairo leaves
// it out elsewhere).
void OVSVGTileWork::capsWork(graphics::Point start, graphics::Point end, Cost& cost) {
    const double half = reach_ / 2;
    for (const graphics::Point at : {start, end}) {
        const double rows = rowsBetween(at.y - half, at.y + half);
        if (rows <= 0) continue;
        const bool near = at.x >= left_ - reach_ && at.x <= right_ + reach_;
        const double edges = near ? capEdges_ : 1;
        cost.fillSegments += edges;
        cost.edges += edges - 1;
        if (near && roundCaps_) cost.penEdges += edges;
        edgeRows(at.y - half, at.y + half, at.x, 1, cost);
    }
}

// A curve whose control points' box meets the tile, its outline's reach
// about it, is flattened whole, as Cairo does; another is drawn as its
// chord.
void OVSVGTileWork::curveWork(const Cubic& curve, Cost& cost) {
    if (slantedInCell_.empty()) return;
    const auto [minX, maxX] = std::minmax({curve[0].x, curve[1].x, curve[2].x, curve[3].x});
    const auto [minY, maxY] = std::minmax({curve[0].y, curve[1].y, curve[2].y, curve[3].y});
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY)) return;
    // One too large to be cut in halves is drawn as its chord.
    if (!std::isfinite(maxX - minX + maxY - minY) || maxX + reach_ < left_ || maxY + reach_ < top_ ||
        minX - reach_ > right_ || minY - reach_ > bottom_) {
        lineWork(curve[0], curve[3], cost);
        return;
    }
    firstPiece_ = true;
    flattenedWork(curve, cost, 0);
}

// The curve cut in halves (de Casteljau) until its control points lie
// within the tolerance of each piece's chord, as Cairo flattens it; each
// piece is costed as a line.
void OVSVGTileWork::flattenedWork(const Cubic& curve, Cost& cost, int depth) {
    if (!fits(cost)) return;
    if (depth == kMaximumCurveDepth || flatness(curve) < kTolerance * kTolerance) {
        // Cairo joins a curve to what comes before it, not its pieces to
        // one another.
        if (lineWork(curve[0], curve[3], cost, firstPiece_)) firstPiece_ = false;
        return;
    }
    const auto middle = [](graphics::Point a, graphics::Point b) {
        return graphics::Point{(a.x + b.x) / 2, (a.y + b.y) / 2};
    };
    const graphics::Point a = middle(curve[0], curve[1]), b = middle(curve[1], curve[2]),
                          c = middle(curve[2], curve[3]);
    const graphics::Point ab = middle(a, b), bc = middle(b, c), split = middle(ab, bc);
    flattenedWork({curve[0], a, ab, split}, cost, depth + 1);
    flattenedWork({split, bc, c, curve[3]}, cost, depth + 1);
}
