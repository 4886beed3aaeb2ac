#pragma once

#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Path.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace graphics {
class Context;
}

// What drawing one tile of a floor plan costs, counted subpath by subpath as
// the tile's groups add them, so that no plan the reader accepts makes a
// tile take long. A unit of work is about what Cairo spends in 30 to 40 ns
// where it works hardest (stroked rows closer than their width).
//
// Cairo flattens each curve that may meet the tile into segments (one that
// cannot becomes its chord), and steps the outline of every segment down
// each row of the tile it spans, whether the segment runs through the tile
// or beside it: a segment costs segmentWork, and for each device row of the
// tile its outline spans, rowWork if stroked (two sides and the joins
// between, however often drawn over: circles drawn on one another cost
// each), an eighth of it if filled. Segments cross each other, and every
// segment of a tile may cross every other (a scribble across the plan): a
// segment also costs one for each cell of 2 by 2 device pixels it runs
// through in the tile, plus crossingWork for each segment already counted
// in those cells (all it may cross are among them, and Cairo reorders its
// outline's edges for each crossing). Each fill or stroke paints the
// area its subpaths' boxes cover, up to the tile's: one for each
// pixelsPerWork device pixels. A path that casts a shadow or is drawn
// through a group costs as many times as Cairo goes through it
// (Context::pathPasses).
//
// A tile spends at most maximumWork, about a second of Cairo's time
// however its paths lie. The synthetic building of 4,000 rooms drawn whole
// into one tile of 512 pixels spends a sixth of it, an arena of 400 rows
// of seats at most two thirds; a building of 100,000 rooms drawn whole into
// one tile (its walls' short strokes, a few pixels each) is cut.
class OVSVGTileWork {
public:
    static constexpr std::uint64_t maximumWork = 30'000'000;
    static constexpr double cellPixels = 2;
    static constexpr std::uint64_t segmentWork = 4;
    static constexpr std::uint64_t rowWork = 40;
    static constexpr double pixelsPerWork = 8;
    static constexpr std::uint64_t crossingWork = 4;

    // For a tile drawn into `context` (its clip and transformation), which
    // spends at most `bound` (a benchmark lifts it to measure what Cairo
    // would take).
    explicit OVSVGTileWork(const graphics::Context& context, std::uint64_t bound = maximumWork);

    // A fill (`strokeWidth` 0) or a stroke `strokeWidth` device pixels wide
    // of the subpaths admitted from now on, which Cairo goes through
    // `passes` times. A stroke's outline has two sides, each stepped down
    // the rows, and turns at its joins: its rows cost rowWork, a fill's an
    // eighth of it.
    void beginPath(int passes = 1, double strokeWidth = 0);
    // Counts the subpath `elements` (the first a move) when it fits in the
    // work left, and says so; once one does not fit, no other does: it and
    // every subpath after it are counted as left out.
    bool admit(std::span<const graphics::PathElement> elements);
    // Counts path elements left out without looking at them.
    void leaveOut(std::size_t elements) { elementsLeftOut_ += elements; }
    bool isSpent() const { return spent_; }
    // The work counted so far.
    std::uint64_t work() const { return work_; }
    std::size_t elementsLeftOut() const { return elementsLeftOut_; }

private:
    using Cubic = std::array<graphics::Point, 4>;

    // Add to `work` the cost of a segment between two device points (its
    // rows and the cells it runs through), or of a cubic curve (that of
    // the segments it is flattened into, or of its chord), and count it in
    // those cells.
    void lineWork(graphics::Point from, graphics::Point to, std::uint64_t& work);
    void curveWork(const Cubic& curve, std::uint64_t& work);
    void flattenedWork(const Cubic& curve, std::uint64_t& work, int depth);
    // The area of the box of `elements` inside the tile, in device pixels.
    double areaInTile(std::span<const graphics::PathElement> elements) const;

    // The cell `offset` device pixels from the first, of `cells`, clamped.
    std::size_t cellAlong(double offset, std::size_t cells) const;

    std::uint64_t bound_;
    graphics::AffineTransform toDevice_;
    // The tile in device pixels.
    double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    double cell_ = cellPixels;
    std::size_t columns_ = 0, rows_ = 0;
    std::vector<std::uint32_t> segmentsInCell_;
    // Of the path being counted.
    std::uint64_t passes_ = 1, rowWork_ = rowWork / 8;
    double reach_ = 0, areaLeft_ = 0;
    std::uint64_t work_ = 0;
    bool spent_ = false;
    std::size_t elementsLeftOut_ = 0;
};
