#include "Classes/MapSurface/OVSVGGroupPieces.h"

#include <algorithm>
#include <cmath>
#include <limits>

using graphics::ElementType;
using graphics::PathElement;
using graphics::Point;
using graphics::Rect;

namespace {

// The finest cell of the map, in device pixels, and the most cells along a
// side: a picture larger than 1,024 pixels has larger cells.
constexpr double kCellPixels = 8;
constexpr std::size_t kMostCells = 128;
// No surface reaches further, in device pixels.
constexpr double kDeviceLimit = 1 << 15;
// How far past a box of points a fill's pixels may lie, in device pixels.
constexpr double kMargin = 1;
// A stretch within the tile lies within this many cells of the map, but
// where one element reaches further; a clump, within a box this many cells
// a side.
constexpr double kStretchCells = 2;
constexpr double kClumpCells = 1;
// The most storage a drawing thread keeps for its next group.
constexpr std::size_t kKeptBytes = std::size_t(8) << 20;

// The sides beyond a rectangle of cells, a bit each.
constexpr unsigned kLeft = 1, kAbove = 2, kRight = 4, kBelow = 8;

// The box of points, as it grows.
struct Box {
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    void add(Point p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        minX = std::min(minX, p.x), minY = std::min(minY, p.y), maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
    }
    void add(const Box& other) {
        minX = std::min(minX, other.minX), minY = std::min(minY, other.minY), maxX = std::max(maxX, other.maxX),
        maxY = std::max(maxY, other.maxY);
    }
    bool isEmpty() const { return !(minX <= maxX && minY <= maxY); }
    Rect grownBy(double by) const { return {minX - by, minY - by, maxX - minX + 2 * by, maxY - minY + 2 * by}; }
};

} // namespace

// ---- The map's sums

void OVSVGGroupPieces::Sums::reset(std::size_t size, std::size_t nearCells) {
    window = nearCells;
    activeWork.assign(size + 1, 0);
    activeElements.assign(size + 1, 0);
    beginWork.assign(size + 1, 0);
    beginElements.assign(size + 1, 0);
    near.assign(size + 2, 0);
    raster.assign(size + 2, 0);
}

namespace {

// Adds `value` spread evenly over entries [first, last] of the difference
// array `sums`.
void spread(std::vector<double>& sums, std::size_t first, std::size_t last, double value) {
    const double share = value / double(last - first + 1);
    sums[first + 1] += share;
    sums[last + 2] -= share;
}

} // namespace

void OVSVGGroupPieces::Sums::add(std::size_t first, std::size_t last, std::size_t firstPoint, std::size_t lastPoint,
                                 double fixed, double elements, double nearWork, double rasterWork) {
    activeWork[first] += fixed;
    activeWork[last + 1] -= fixed;
    activeElements[first] += elements;
    activeElements[last + 1] -= elements;
    beginWork[first + 1] += fixed;
    beginElements[first + 1] += elements;
    spread(near, firstPoint, lastPoint, nearWork);
    spread(raster, first, last, rasterWork);
}

void OVSVGGroupPieces::Sums::sumUp() {
    for (std::vector<double>* sums : {&activeWork, &activeElements, &beginWork, &beginElements, &near, &raster})
        for (std::size_t index = 1; index < sums->size(); ++index) (*sums)[index] += (*sums)[index - 1];
    // The work of each row or column, then summed up to each.
    for (std::vector<double>* sums : {&near, &raster})
        for (std::size_t index = 1; index < sums->size(); ++index) (*sums)[index] += (*sums)[index - 1];
}

// Each entry there is handed in full, the near work within the window of
// it done, and its rows' or columns' share of the raster work drawn.
double OVSVGGroupPieces::Sums::work(std::size_t first, std::size_t last) const {
    const std::size_t size = raster.size() - 2;
    const std::size_t nearFirst = first > window ? first - window : 0, nearLast = std::min(size - 1, last + window);
    return activeWork[first] + beginWork[last + 1] - beginWork[first + 1] + near[nearLast + 1] - near[nearFirst] +
           raster[last + 1] - raster[first];
}

double OVSVGGroupPieces::Sums::crossing(std::size_t row) const {
    return activeWork[row + 1] - (beginWork[row + 2] - beginWork[row + 1]);
}

double OVSVGGroupPieces::Sums::elements(std::size_t first, std::size_t last) const {
    return activeElements[first] + beginElements[last + 1] - beginElements[first + 1];
}

double OVSVGGroupPieces::Sums::elementsBegun(std::size_t first, std::size_t last) const {
    return beginElements[last + 1] - beginElements[first];
}

// ---- The storage

struct OVSVGGroupPieces::Storage {
    std::vector<Entry> entries;
    std::vector<Stretch> stretches;
    std::vector<LongSubpath> longSubpaths;
    std::vector<std::uint32_t> byTop, reaching, inRun, sorted, met;
    std::vector<Step> steps;

    void clear() {
        entries.clear(), stretches.clear(), longSubpaths.clear(), steps.clear();
        for (auto* indices : {&byTop, &reaching, &inRun, &sorted, &met}) indices->clear();
    }
};

OVSVGGroupPieces::Storage& OVSVGGroupPieces::threadStorage() {
    thread_local Storage storage;
    return storage;
}

void OVSVGGroupPieces::swapStorage(Storage& storage) {
    entries_.swap(storage.entries);
    stretches_.swap(storage.stretches);
    longSubpaths_.swap(storage.longSubpaths);
    byTop_.swap(storage.byTop);
    reaching_.swap(storage.reaching);
    inRun_.swap(storage.inRun);
    sorted_.swap(storage.sorted);
    met_.swap(storage.met);
    steps_.swap(storage.steps);
}

std::size_t OVSVGGroupPieces::storageBytes() const {
    const auto bytes = [](const auto& vector) { return vector.capacity() * sizeof(vector[0]); };
    return bytes(entries_) + bytes(stretches_) + bytes(longSubpaths_) + bytes(byTop_) + bytes(reaching_) +
           bytes(inRun_) + bytes(sorted_) + bytes(met_) + bytes(steps_);
}

// The pieces took the thread's storage (those of a group drawn within
// another's drawing find it taken and start with none) and leave it,
// emptied, to the next.
OVSVGGroupPieces::~OVSVGGroupPieces() {
    if (storageBytes() > kKeptBytes) return;
    Storage& storage = threadStorage();
    swapStorage(storage);
    storage.clear();
}

// ---- Adding the group

OVSVGGroupPieces::OVSVGGroupPieces(const Rect& tile, const graphics::AffineTransform& toDevice,
                                   const std::vector<graphics::Path>& paths, bool strokes, double reach,
                                   double nearReach)
    : paths_(paths), toDevice_(toDevice), strokes_(strokes),
      reach_((std::isfinite(reach) ? std::clamp(reach, 0.0, kDeviceLimit) : 0) + kMargin), cell_(kCellPixels) {
    swapStorage(threadStorage());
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
    endRow_ = rows_;
    perCell_ = 1 / cell_;
    right_ = left_ + double(columns_) * cell_;
    bottom_ = top_ + double(rows_) * cell_;
    const double nearCells = std::isfinite(nearReach) ? std::ceil(std::max(0.0, nearReach) / cell_) : 0;
    nearCells_ = std::size_t(std::min(nearCells, double(std::max(columns_, rows_))));
}

OVSVGGroupPieces::Cells OVSVGGroupPieces::cellsOf(const Rect& box, bool clamped) const {
    // The cell of each side, held within the map (or a cell past it): held
    // first, so that the whole number taken of it is its floor in range.
    const double low = clamped ? 0 : -1, past = clamped ? 1 : 0;
    const double lastColumn = double(std::ptrdiff_t(columns_)) - past, lastRow = double(std::ptrdiff_t(rows_)) - past;
    const auto along = [&](double offset, double high) {
        const double cell = std::max(low, std::min(high, offset * perCell_));
        const auto whole = std::int16_t(cell);
        return std::int16_t(cell < whole ? whole - 1 : whole);
    };
    return {along(box.minX() - left_, lastColumn), along(box.minY() - top_, lastRow),
            along(box.maxX() - left_, lastColumn), along(box.maxY() - top_, lastRow)};
}

void OVSVGGroupPieces::add(std::uint32_t path, std::uint32_t start, std::uint32_t size, const Rect& points,
                           const Rect& box, const Work& work) {
    // The count's boxes are standardized (a null one is at infinity).
    const double minX = box.origin.x, minY = box.origin.y, maxX = minX + box.size.width, maxY = minY + box.size.height;
    if (!(maxX >= left_ && minX <= right_ && maxY >= top_ && minY <= bottom_)) return;
    // A close before the last element starts another run of Cairo's at the
    // subpath's start: such a subpath is handed whole.
    if (size > stretchElements) {
        const auto elements = std::span(paths_[path].elements()).subspan(start, size);
        if (std::none_of(elements.begin() + 1, elements.end() - 1,
                         [](const PathElement& e) { return e.type == ElementType::CloseSubpath; }))
            return addLong(path, start, size, work);
    }
    if (!entries_.empty() && joins(entries_.back(), path, start, size, box)) {
        Entry& clump = entries_.back();
        clump_.add(box, points);
        clump.fixed += float(work.fixed), clump.near += float(work.near), clump.raster += float(work.raster);
        clump.lastPath = path, clump.end = start + size, clump.count += size;
        return;
    }
    finishClump();
    entries_.push_back({{},
                        {},
                        float(work.fixed),
                        float(work.near),
                        float(work.raster),
                        path,
                        start,
                        path,
                        start + size,
                        size,
                        kWhole});
    clump_ = {box, reach_ <= kMargin || !std::isfinite(points.origin.x) ? box : points};
    clumpOpen_ = true;
}

void OVSVGGroupPieces::Clump::add(const Rect& more, const Rect& morePoints) {
    const auto join = [](Rect& into, const Rect& other) {
        const double minX = std::min(into.origin.x, other.origin.x), minY = std::min(into.origin.y, other.origin.y);
        into = {minX, minY, std::max(into.origin.x + into.size.width, other.origin.x + other.size.width) - minX,
                std::max(into.origin.y + into.size.height, other.origin.y + other.size.height) - minY};
    };
    join(box, more);
    join(points, std::isfinite(morePoints.origin.x) ? morePoints : more);
}

void OVSVGGroupPieces::finishClump() {
    if (!clumpOpen_) return;
    clumpOpen_ = false;
    Entry& clump = entries_.back();
    clump.cells = cellsOf(clump_.box, true);
    // A fill's points are its pixels' box.
    const Rect &box = clump_.box, &points = clump_.points;
    const bool same = points.origin.x == box.origin.x && points.origin.y == box.origin.y &&
                      points.size.width == box.size.width && points.size.height == box.size.height;
    clump.points = same ? clump.cells : cellsOf(points, true);
}

void OVSVGGroupPieces::add(std::uint32_t path, std::uint32_t start, std::uint32_t size, const Work& work) {
    Box points;
    for (const PathElement& element : std::span(paths_[path].elements()).subspan(start, size))
        for (int point = 0; point < element.pointCount(); ++point) points.add(toDevice_.apply(element.points[point]));
    if (points.isEmpty()) return;
    add(path, start, size, points.grownBy(0), points.grownBy(reach_), work);
}

bool OVSVGGroupPieces::joins(const Entry& entry, std::uint32_t path, std::uint32_t start, std::uint32_t size,
                             const Rect& box) const {
    if (!clumpOpen_ || entry.count + size > stretchElements) return false;
    // The next elements of the group: of the same path, or the first of the
    // next where the clump holds the whole of its last.
    const bool follows =
        (path == entry.lastPath && start == entry.end) ||
        (path == entry.lastPath + 1 && start == 0 && entry.end == paths_[entry.lastPath].elements().size());
    if (!follows || box.size.width < 0 || box.size.height < 0) return false;
    const Rect& clump = clump_.box;
    const double most = kClumpCells * cell_;
    return std::max(clump.origin.x + clump.size.width, box.origin.x + box.size.width) -
                   std::min(clump.origin.x, box.origin.x) <=
               most &&
           std::max(clump.origin.y + clump.size.height, box.origin.y + box.size.height) -
                   std::min(clump.origin.y, box.origin.y) <=
               most;
}

// The subpath's elements in runs: those whose pixels may reach the tile,
// in stretches of at most stretchElements within a cell or two; the others
// in runs as long as they lie on one side beyond the tile.
void OVSVGGroupPieces::addLong(std::uint32_t path, std::uint32_t start, std::uint32_t size, const Work& work) {
    finishClump();
    const std::vector<PathElement>& elements = paths_[path].elements();
    const Cells tile{0, 0, std::int16_t(columns_ - 1), std::int16_t(rows_ - 1)};
    const double most = kStretchCells * cell_;
    const auto firstStretch = std::uint32_t(stretches_.size());
    const auto subpath = std::uint32_t(longSubpaths_.size());
    const Point origin = toDevice_.apply(elements[start].points[0]);
    Point current = origin;
    // The stretch being made: its first element, its points' box, and
    // whether it lies in the tile, else the sides beyond the tile it lies on.
    std::uint32_t first = start;
    Box points;
    bool inTile = true;
    unsigned sides = 0;
    std::size_t inTileElements = 0;
    // A stretch without a finite point is taken as lying over the tile.
    const auto cellsWithin = [&](const Box& box, double by) {
        return box.isEmpty() ? tile : cellsOf(box.grownBy(by), false);
    };
    const auto close = [&](std::uint32_t end) {
        stretches_.push_back({first, end - first, cellsWithin(points, reach_), cellsWithin(points, 0), subpath});
        if (inTile) inTileElements += end - first;
        first = end;
        points = Box{};
    };
    points.add(origin);
    for (std::uint32_t index = start + 1; index < start + size; ++index) {
        const PathElement& element = elements[index];
        Box box;
        box.add(current);
        for (int point = 0; point < element.pointCount(); ++point) box.add(toDevice_.apply(element.points[point]));
        current = element.type == ElementType::CloseSubpath ? origin : toDevice_.apply(element.endPoint());
        box.add(current);
        // An element without a finite point is taken as reaching the tile.
        const unsigned beyond = box.isEmpty() ? 0
                                              : (box.maxX + reach_ < left_ ? kLeft : 0u) |
                                                    (box.maxY + reach_ < top_ ? kAbove : 0u) |
                                                    (box.minX - reach_ >= right_ ? kRight : 0u) |
                                                    (box.minY - reach_ >= bottom_ ? kBelow : 0u);
        const bool meets = beyond == 0;
        if (index > start + 1) {
            Box grown = points;
            grown.add(box);
            const bool fits = meets ? inTile && index - first < stretchElements && grown.maxX - grown.minX <= most &&
                                          grown.maxY - grown.minY <= most
                                    : !inTile && (sides & beyond) != 0;
            if (fits) {
                sides &= beyond;
                points.add(box);
                continue;
            }
            close(index);
        }
        inTile = meets;
        sides = beyond;
        points.add(box);
    }
    close(start + size);
    longSubpaths_.push_back({path, start, size, firstStretch, std::uint32_t(stretches_.size()) - firstStretch,
                             elements[start + size - 1].type == ElementType::CloseSubpath});
    // Cairo is handed the stretches in the tile, each its share of the
    // subpath's work.
    if (inTileElements == 0) return;
    const double perElement = 1.0 / double(inTileElements);
    const auto clamped = [&](Cells cells) {
        const auto clamp = [](std::int16_t cell, std::size_t count) {
            return std::int16_t(std::clamp<int>(cell, 0, int(count) - 1));
        };
        return Cells{clamp(cells.left, columns_), clamp(cells.top, rows_), clamp(cells.right, columns_),
                     clamp(cells.bottom, rows_)};
    };
    for (std::uint32_t index = firstStretch; index < stretches_.size(); ++index) {
        const Stretch& stretch = stretches_[index];
        if (sidesBeyond(stretch.cells, tile) != 0) continue;
        const double share = double(stretch.count) * perElement;
        entries_.push_back({clamped(stretch.cells), clamped(stretch.points), float(work.fixed * share),
                            float(work.near * share), float(work.raster * share), path, stretch.first, path,
                            stretch.first + stretch.count, stretch.count, index});
    }
}

Rect OVSVGGroupPieces::extent() {
    finishClump();
    if (entries_.empty()) return Rect::null();
    Cells extent = entries_.front().cells;
    for (const Entry& entry : entries_) {
        extent.left = std::min(extent.left, entry.cells.left), extent.top = std::min(extent.top, entry.cells.top);
        extent.right = std::max(extent.right, entry.cells.right);
        extent.bottom = std::max(extent.bottom, entry.cells.bottom);
    }
    return {left_ + extent.left * cell_, top_ + extent.top * cell_, (extent.right - extent.left + 1) * cell_,
            (extent.bottom - extent.top + 1) * cell_};
}

// ---- Cutting

void OVSVGGroupPieces::mapWork() {
    mapped_ = true;
    finishClump();
    rowSums_.reset(rows_, nearCells_);
    for (const Entry& entry : entries_)
        rowSums_.add(std::size_t(entry.cells.top), std::size_t(entry.cells.bottom), std::size_t(entry.points.top),
                     std::size_t(entry.points.bottom), entry.fixed, double(entry.count), entry.near, entry.raster);
    rowSums_.sumUp();
    // By the row of cells they begin in.
    std::vector<std::size_t> next(rows_ + 1);
    for (const Entry& entry : entries_) ++next[std::size_t(entry.cells.top) + 1];
    for (std::size_t row = 1; row <= rows_; ++row) next[row] += next[row - 1];
    byTop_.resize(entries_.size());
    for (std::uint32_t at = 0; at < entries_.size(); ++at) byTop_[next[std::size_t(entries_[at].cells.top)]++] = at;
}

void OVSVGGroupPieces::reach(std::size_t top, std::size_t bottom) {
    while (reached_ < byTop_.size() && std::size_t(entries_[byTop_[reached_]].cells.top) <= bottom)
        reaching_.push_back(byTop_[reached_++]);
    std::erase_if(reaching_, [&](std::uint32_t at) { return std::size_t(entries_[at].cells.bottom) < top; });
}

void OVSVGGroupPieces::mapColumns(std::size_t bottom) {
    // Each entry reaching the rows is handed in full to each run it meets;
    // the near work of its points within the window of the rows, and the
    // rows' share of its raster work, are spread over its columns.
    columnSums_.reset(columns_, nearCells_);
    const auto first = std::ptrdiff_t(row_), last = std::ptrdiff_t(bottom), window = std::ptrdiff_t(nearCells_);
    for (const std::uint32_t at : reaching_) {
        const Entry& entry = entries_[at];
        const std::ptrdiff_t top = entry.points.top, pointsBottom = entry.points.bottom;
        const std::ptrdiff_t near = std::min(pointsBottom, last + window) - std::max(top, first - window) + 1;
        const std::ptrdiff_t rows = entry.cells.bottom - entry.cells.top + 1,
                             inRows = std::min<std::ptrdiff_t>(entry.cells.bottom, last) -
                                      std::max<std::ptrdiff_t>(entry.cells.top, first) + 1;
        columnSums_.add(std::size_t(entry.cells.left), std::size_t(entry.cells.right), std::size_t(entry.points.left),
                        std::size_t(entry.points.right), entry.fixed, double(entry.count),
                        near > 0 ? entry.near * double(near) / double(pointsBottom - top + 1) : 0,
                        entry.raster * double(inRows) / double(rows));
    }
    columnSums_.sumUp();
}

// Runs about as deep as runs of `elements` are long, by what the first
// row holds, or up to as deep as runs of `mostElements` where less than
// half as many subpaths reach on into the row below (none past the rows
// cut: the last rows of a strip of shapes are cut in runs down to its
// end), but fewer where a column of them would hold more than a run may.
// Where as many subpaths cross every row (lines across the tile), deeper
// runs only hand each to more of them.
void OVSVGGroupPieces::mapRuns(double work, double elements, double mostElements) {
    const auto depth = [&](double most) {
        const double share = std::min(work / std::max(rowSums_.work(row_, row_), 1e-9),
                                      most / std::max(rowSums_.elements(row_, row_), 1e-9));
        return std::size_t(std::clamp(std::sqrt(double(columns_) * share), 1.0, double(endRow_ - row_)));
    };
    const auto crossingBelow = [&](std::size_t rows) {
        const std::size_t last = row_ + rows - 1;
        return last + 1 < endRow_ ? rowSums_.crossing(last) : 0;
    };
    const std::size_t least = depth(elements);
    std::size_t rows = least;
    for (std::size_t deeper = rows + 1, most = depth(mostElements); deeper <= most; ++deeper)
        if (crossingBelow(deeper) < crossingBelow(rows) / 2) rows = deeper;
    reach(row_, row_ + rows - 1);
    for (;;) {
        runBottom_ = row_ + rows - 1;
        mapColumns(runBottom_);
        bool fits = true;
        for (std::size_t column = 0; fits && column < columns_ && rows > 1; ++column)
            fits = columnSums_.work(column, column) <= work &&
                   columnSums_.elements(column, column) <= (rows > least ? mostElements : elements);
        if (fits) return;
        rows /= 2;
        // Those reached last begin in the rows let go.
        while (!reaching_.empty() && std::size_t(entries_[reaching_.back()].cells.top) >= row_ + rows)
            reaching_.pop_back(), --reached_;
    }
}

void OVSVGGroupPieces::sortByLeft() {
    std::vector<std::size_t> next(columns_ + 1);
    for (const std::uint32_t at : reaching_) ++next[std::size_t(entries_[at].cells.left) + 1];
    for (std::size_t column = 1; column <= columns_; ++column) next[column] += next[column - 1];
    sorted_.resize(reaching_.size());
    for (const std::uint32_t at : reaching_) sorted_[next[std::size_t(entries_[at].cells.left)]++] = at;
    reaching_.swap(sorted_);
}

bool OVSVGGroupPieces::cutNext(const Limits& limits) {
    if (row_ >= endRow_) return false;
    if (!mapped_) mapWork();
    const auto fit = [](const Sums& sums, std::size_t first, std::size_t last, double most, double mostElements) {
        return sums.work(first, last) <= most && sums.elements(first, last) <= mostElements;
    };
    const double work = limits.work, elements = limits.elements;
    // A band of rows as deep as fits, or one row that holds no more than a
    // batch; rows that do, in runs of their cells as long as fit.
    const double rowWork = std::max(work, limits.batchWork), rowElements = std::max(elements, limits.batchElements);
    const auto cells = [](std::size_t left, std::size_t top, std::size_t right, std::size_t bottom) {
        return Cells{std::int16_t(left), std::int16_t(top), std::int16_t(right), std::int16_t(bottom)};
    };
    if (column_ == 0 && fit(rowSums_, row_, row_, rowWork, rowElements)) {
        piece_ = cells(0, row_, columns_ - 1, row_);
        while (std::size_t(piece_.bottom) + 1 < endRow_ &&
               fit(rowSums_, row_, std::size_t(piece_.bottom) + 1, work, elements) &&
               rowSums_.elementsBegun(row_, std::size_t(piece_.bottom) + 1) <= limits.newElements)
            ++piece_.bottom;
        // A band cut short ends, of its last quarter, where the fewest
        // subpaths reach on into the next: those are handed to both.
        if (std::size_t(piece_.bottom) + 1 < endRow_) {
            const std::size_t last = std::size_t(piece_.bottom), least = last - (last - row_) / 4;
            double fewest = rowSums_.crossing(last);
            for (std::size_t row = last; row-- > least;)
                if (const double crossing = rowSums_.crossing(row); crossing < fewest) {
                    fewest = crossing;
                    piece_.bottom = std::int16_t(row);
                }
        }
        pieceIsBand_ = true;
        reach(row_, std::size_t(piece_.bottom));
        work_ = rowSums_.work(row_, std::size_t(piece_.bottom));
        elements_ = rowSums_.elements(row_, std::size_t(piece_.bottom));
        row_ = std::size_t(piece_.bottom) + 1;
        handOut(reaching_);
        return true;
    }
    if (column_ == 0) {
        mapRuns(rowWork, rowElements, std::max(rowElements, limits.mostElements));
        // The rows' runs are cut from the left: its entries by their first
        // column, each taken in once it reaches a run and let go once a run
        // lies past it.
        sortByLeft();
        takenIn_ = 0;
        inRun_.clear();
    }
    // Where the run's first column alone holds more than a batch, the run
    // is that column (and any after it that hold nothing).
    const double most = std::max(rowWork, columnSums_.work(column_, column_));
    const double mostElements = std::max(rowElements, columnSums_.elements(column_, column_));
    piece_ = cells(column_, row_, column_, runBottom_);
    while (std::size_t(piece_.right) + 1 < columns_ &&
           fit(columnSums_, column_, std::size_t(piece_.right) + 1, most, mostElements))
        ++piece_.right;
    pieceIsBand_ = column_ == 0 && std::size_t(piece_.right) + 1 == columns_;
    work_ = columnSums_.work(column_, std::size_t(piece_.right));
    elements_ = columnSums_.elements(column_, std::size_t(piece_.right));
    column_ = std::size_t(piece_.right) + 1;
    if (column_ == columns_) column_ = 0, row_ = runBottom_ + 1;
    while (takenIn_ < reaching_.size() && entries_[reaching_[takenIn_]].cells.left <= piece_.right)
        inRun_.push_back(reaching_[takenIn_++]);
    std::erase_if(inRun_, [&](std::uint32_t at) { return entries_[at].cells.right < piece_.left; });
    handOut(inRun_);
    return true;
}

void OVSVGGroupPieces::restrictRows(double top, double bottom) {
    if (!mapped_) mapWork();
    const auto rowOf = [&](double y) {
        return std::size_t(std::clamp(std::floor((y - top_) * perCell_), 0.0, double(rows_)));
    };
    row_ = std::min(rowOf(top), rows_);
    endRow_ = std::max(row_, std::min(rows_, rowOf(std::ceil(bottom) - 1) + 1));
    column_ = 0;
    reached_ = 0;
    reaching_.clear();
}

Rect OVSVGGroupPieces::rect() const {
    // Out to the surface's end beside the map: where the clip ends part way
    // across a pixel, the piece leaves it as it is.
    const double left = piece_.left == 0 ? -kDeviceLimit : left_ + double(piece_.left) * cell_;
    const double top = piece_.top == 0 ? -kDeviceLimit : top_ + double(piece_.top) * cell_;
    const double right =
        std::size_t(piece_.right) + 1 == columns_ ? kDeviceLimit : left_ + double(piece_.right + 1) * cell_;
    const double bottom =
        std::size_t(piece_.bottom) + 1 == rows_ ? kDeviceLimit : top_ + double(piece_.bottom + 1) * cell_;
    return {left, top, right - left, bottom - top};
}

std::size_t OVSVGGroupPieces::elementsFrom(std::size_t row, std::size_t bottom, std::size_t column) const {
    // Nothing of an entry is drawn until a piece holds the first cell of
    // its points (a stroke's reach about them may meet pieces before it
    // where it draws nothing).
    std::size_t elements = 0;
    for (const Entry& entry : entries_) {
        const auto top = std::size_t(entry.points.top), left = std::size_t(entry.points.left);
        if (top > bottom || (top >= row && left >= column)) elements += entry.count;
    }
    return elements;
}

std::size_t OVSVGGroupPieces::elementsFromPiece() const {
    return elementsFrom(std::size_t(piece_.top), std::size_t(piece_.bottom), std::size_t(piece_.left));
}

std::size_t OVSVGGroupPieces::elementsInTile() const { return elementsFrom(0, 0, 0); }

std::size_t OVSVGGroupPieces::elementsAfterPiece() const {
    return elementsFrom(row_, column_ == 0 ? row_ : runBottom_, column_);
}

// ---- What a piece hands Cairo

unsigned OVSVGGroupPieces::sidesBeyond(const Cells& cells, const Cells& range) {
    return (cells.right < range.left ? kLeft : 0u) | (cells.bottom < range.top ? kAbove : 0u) |
           (cells.left > range.right ? kRight : 0u) | (cells.top > range.bottom ? kBelow : 0u);
}

Point OVSVGGroupPieces::endOf(const LongSubpath& subpath, std::uint32_t element) const {
    const std::vector<PathElement>& elements = paths_[subpath.path].elements();
    const PathElement& at = elements[element];
    return at.type == ElementType::CloseSubpath ? elements[subpath.start].points[0] : at.endPoint();
}

void OVSVGGroupPieces::handElements(const LongSubpath& subpath, std::uint32_t first, std::uint32_t count, bool closes) {
    // The subpath's move is the piece's own.
    if (first == subpath.start) ++first, --count;
    if (count == 0) return;
    const std::uint32_t last = first + count - 1;
    const bool closeAsLine = closes && last == subpath.start + subpath.size - 1 && subpath.closed;
    if (count > 1 || !closeAsLine)
        steps_.push_back({Step::Kind::elements, subpath.path, first, count - closeAsLine, {}});
    if (closeAsLine) steps_.push_back({Step::Kind::lineTo, 0, 0, 0, endOf(subpath, last)});
}

void OVSVGGroupPieces::handOut(const std::vector<std::uint32_t>& entries) {
    steps_.clear();
    met_.clear();
    for (const std::uint32_t at : entries) {
        const Entry& entry = entries_[at];
        if (entry.stretch != kWhole) {
            met_.push_back(entry.stretch);
            continue;
        }
        for (std::uint32_t path = entry.path; path <= entry.lastPath; ++path) {
            const std::uint32_t first = path == entry.path ? entry.first : 0;
            const auto end = path == entry.lastPath ? entry.end : std::uint32_t(paths_[path].elements().size());
            steps_.push_back({Step::Kind::elements, path, first, end - first, {}});
        }
    }
    // By subpath, and in each in order along it.
    std::sort(met_.begin(), met_.end());
    for (std::size_t at = 0; at < met_.size();) {
        const LongSubpath& subpath = longSubpaths_[stretches_[met_[at]].subpath];
        std::size_t end = at + 1;
        while (end < met_.size() && stretches_[met_[end]].subpath == stretches_[met_[at]].subpath) ++end;
        const auto met = std::span(met_).subspan(at, end - at);
        if (strokes_) handOutStroke(subpath, met);
        else handOutFill(subpath, met);
        at = end;
    }
}

void OVSVGGroupPieces::handOutFill(const LongSubpath& subpath, std::span<const std::uint32_t> met) {
    steps_.push_back({Step::Kind::moveTo, 0, 0, 0, paths_[subpath.path].elements()[subpath.start].points[0]});
    // The stretches in [first, last] meet nothing of the piece: each run of
    // them on one side of it goes as the line to its end. In a band of whole
    // rows they all lie on one side (the path between two sides crosses the
    // band).
    const auto gap = [&](std::uint32_t first, std::uint32_t last) {
        const auto lineToEndOf = [&](std::uint32_t stretch) {
            const Stretch& s = stretches_[stretch];
            steps_.push_back({Step::Kind::lineTo, 0, 0, 0, endOf(subpath, s.first + s.count - 1)});
        };
        if (pieceIsBand_) return lineToEndOf(last);
        unsigned sides = 0;
        for (std::uint32_t stretch = first; stretch <= last; ++stretch) {
            const unsigned beyond = sidesBeyond(stretches_[stretch].cells, piece_);
            if ((sides & beyond) != 0) {
                sides &= beyond;
                continue;
            }
            if (stretch > first) lineToEndOf(stretch - 1);
            sides = beyond;
        }
        lineToEndOf(last);
    };
    std::uint32_t next = subpath.firstStretch;
    for (const std::uint32_t stretch : met) {
        if (stretch > next) gap(next, stretch - 1);
        const Stretch& s = stretches_[stretch];
        handElements(subpath, s.first, s.count, false);
        next = stretch + 1;
    }
    const std::uint32_t end = subpath.firstStretch + subpath.stretches;
    if (next < end) gap(next, end - 1);
}

void OVSVGGroupPieces::handOutStroke(const LongSubpath& subpath, std::span<const std::uint32_t> met) {
    const std::uint32_t first = subpath.firstStretch, last = first + subpath.stretches - 1;
    if (met.size() == subpath.stretches)
        return steps_.push_back({Step::Kind::elements, subpath.path, subpath.start, subpath.size, {}});
    const std::uint32_t lastElement = subpath.start + subpath.size - 1;
    // Runs of stretches that meet the piece; of a closed subpath, one that
    // reaches its end goes on into the one at its start.
    std::size_t begin = 0, count = met.size();
    if (subpath.closed && met.front() == first && met.back() == last) {
        while (begin < met.size() && met[begin] == first + begin) ++begin;
        // The run at the start is handed after the run at the end.
    }
    const auto handStretch = [&](std::uint32_t stretch) {
        const Stretch& s = stretches_[stretch];
        handElements(subpath, s.first, s.count, true);
    };
    // Each element just outside a run, a move to its start and itself.
    const auto handElementBefore = [&](std::uint32_t stretch) {
        const std::uint32_t element = stretch == first ? lastElement : stretches_[stretch].first - 1;
        const Point from = element == subpath.start + 1 ? paths_[subpath.path].elements()[subpath.start].points[0]
                                                        : endOf(subpath, element - 1);
        steps_.push_back({Step::Kind::moveTo, 0, 0, 0, from});
        handElements(subpath, element, 1, true);
    };
    const auto handElementAfter = [&](std::uint32_t stretch) {
        const std::uint32_t element = stretch == last ? subpath.start + 1 : stretches_[stretch + 1].first;
        handElements(subpath, element, 1, true);
    };
    for (std::size_t at = begin; at < count;) {
        std::size_t end = at + 1;
        while (end < count && met[end] == met[end - 1] + 1) ++end;
        const std::uint32_t runFirst = met[at], runLast = met[end - 1];
        if (!subpath.closed && runFirst == first)
            steps_.push_back({Step::Kind::moveTo, 0, 0, 0, paths_[subpath.path].elements()[subpath.start].points[0]});
        else handElementBefore(runFirst);
        for (std::size_t index = at; index < end; ++index) handStretch(met[index]);
        // The run reaching the end of a closed subpath goes on through the
        // run at its start.
        const bool wraps = subpath.closed && runLast == last && begin > 0;
        if (wraps)
            for (std::size_t index = 0; index < begin; ++index) handStretch(met[index]);
        const std::uint32_t ends = wraps ? met[begin - 1] : runLast;
        if (subpath.closed || ends != last) handElementAfter(ends);
        at = end;
    }
}
