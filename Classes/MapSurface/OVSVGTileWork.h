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
// tile take long. Cairo's time grows with the device pixels a segment runs
// through and, above all, with the other segments it crosses, and every
// segment of a tile may cross every other (a scribble across the plan): a
// segment costs one for each cell of 2 by 2 device pixels it runs through
// in the tile, plus one for each segment already counted in those cells
// (all it may cross are among them). A curve costs as the segments Cairo
// flattens it into would. A tile spends at most maximumWork: about a second
// for long crossing lines, a few for crossing segments of a few pixels,
// straight or curved. A building of 100,000 rooms drawn whole into one tile
// of 512 pixels spends three quarters of it, and real plans far less.
class OVSVGTileWork {
public:
    static constexpr std::uint64_t maximumWork = 30'000'000;
    static constexpr double cellPixels = 2;

    // For a tile drawn into `context` (its clip and transformation).
    explicit OVSVGTileWork(const graphics::Context& context);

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

    // Add to `work` the cost of a line between two device points (the
    // cells it runs through), or of a cubic curve (that of the lines it is
    // flattened into), and count it in those cells.
    void lineWork(graphics::Point from, graphics::Point to, std::uint64_t& work);
    void curveWork(const Cubic& curve, std::uint64_t& work, int depth = 0);

    // The cell `offset` device pixels from the first, of `cells`, clamped.
    std::size_t cellAlong(double offset, std::size_t cells) const;

    graphics::AffineTransform toDevice_;
    double left_ = 0, top_ = 0, cell_ = cellPixels;
    std::size_t columns_ = 0, rows_ = 0;
    std::vector<std::uint32_t> segmentsInCell_;
    std::uint64_t work_ = 0;
    bool spent_ = false;
    std::size_t elementsLeftOut_ = 0;
};
