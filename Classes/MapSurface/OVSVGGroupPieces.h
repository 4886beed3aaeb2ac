#pragma once

#include "Platform/Graphics/Rect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The pieces of a tile that a group too large for one batch is drawn in, so
// that the drawing's time can be read between them while the picture stays
// the one a single fill or stroke of the group gives: rectangles of whole
// device pixels, each holding at most the counted work and path elements
// asked for it (but where one cell of the map below holds more), and for
// each the group's subpaths whose device box meets it.
//
// The same path clipped to a rectangle of whole pixels gives the same pixels
// inside it as the path unclipped: a hole stays a hole however far from its
// shape it comes in the group, and a translucent stroke is laid once. A
// subpath whose box misses the rectangle adds nothing there (its winding is
// zero beyond its box, and its stroke does not reach past it), so it is not
// handed to Cairo for that piece; Cairo leaves out most of the work of the
// parts of the others outside the clip (an edge beside or above it is
// dropped, a curve there drawn as its chord).
//
// Where the work lies is known from a coarse map of the tile: each
// subpath's work and elements spread evenly over the cells its box covers.
// The pieces are cut one after the other from the top: a band of whole rows
// of cells, or where one row holds more than a piece may, runs of its cells.
class OVSVGGroupPieces {
public:
    // Over `tile`, in device pixels.
    explicit OVSVGGroupPieces(const graphics::Rect& tile);

    // The subpath of `size` elements from element `start` of the group's
    // path `path`, within `box` (device pixels, its stroke's reach
    // included), counted as `work`. One outside the tile draws nothing
    // there: it is left aside.
    void add(std::uint32_t path, std::uint32_t start, std::uint32_t size, const graphics::Rect& box, double work);
    // Where the subpaths added lie in the tile, in device pixels.
    graphics::Rect extent() const;

    // Cuts the next piece, below or right of the last, holding at most
    // `work` and `elements` (but a cell that holds more); false once the
    // tile is cut whole. Subpaths are added before the first.
    bool cutNext(double work, double elements);
    // The piece last cut, in device pixels, and the work and elements it
    // holds.
    graphics::Rect rect() const;
    double work() const { return work_; }
    double elements() const { return elements_; }
    struct Subpath {
        std::uint32_t path = 0, start = 0, size = 0;
    };
    // The subpaths that meet it (in any order: the pixels of a fill or
    // stroke do not depend on it).
    const std::vector<Subpath>& subpaths() const { return subpaths_; }
    // The path elements of the subpaths that meet a piece after it: drawn
    // in part or not at all when the drawing ends there.
    std::size_t elementsAfter() const;

private:
    struct Added {
        Subpath subpath;
        float work = 0;
        float left = 0, top = 0, right = 0, bottom = 0;
    };
    // The cells a subpath's box covers, first and last, or of a piece.
    struct Cells {
        std::uint16_t left = 0, top = 0, right = 0, bottom = 0;
    };

    // The cells of each subpath in the tile, and the work and elements of
    // the rows, summed up to each (each subpath's spread evenly over its
    // cells).
    void mapWork();
    // The subpaths that reach rows [top, bottom], of those that begin
    // above them and end in them or below.
    void reach(std::size_t top, std::size_t bottom);
    // The work and elements of the columns of the row that reaching_
    // reaches, summed up to each.
    void mapColumns();
    // Orders reaching_ by the first column of each.
    void sortByLeft();

    // The map's origin and cell side, in device pixels, and its cells.
    double left_ = 0, top_ = 0, cell_ = 1;
    std::size_t columns_ = 0, rows_ = 0;
    std::vector<Added> added_;
    // Of the subpaths in the tile, by their index in added_.
    std::vector<std::uint32_t> inTile_;
    std::vector<Cells> cells_;
    std::vector<double> rowWork_, rowElements_, columnWork_, columnElements_;
    // Where the next piece begins; the piece last cut.
    std::size_t row_ = 0, column_ = 0;
    Cells piece_;
    double work_ = 0, elements_ = 0;
    // The subpaths in the tile (their index in inTile_) by the row of cells
    // they begin in, those of them that reach the piece's rows, and those
    // that meet it.
    std::vector<std::uint32_t> byTop_;
    std::size_t reached_ = 0;
    std::vector<std::uint32_t> reaching_;
    // In a row cut into runs: how many of those (by their first column)
    // have been taken in, and those that reach the run last cut.
    std::size_t takenIn_ = 0;
    std::vector<std::uint32_t> inRun_, sorted_;
    std::vector<Subpath> subpaths_;
};
