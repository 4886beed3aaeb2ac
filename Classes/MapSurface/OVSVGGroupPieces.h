#pragma once

#include "Platform/Graphics/Rect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The pieces of a tile that a group too large for one batch is drawn in, so
// that the drawing's time can be read between them while the picture stays
// the one a single fill or stroke of the group gives: rectangles of whole
// device pixels, each holding at most a batch of the group's counted work
// and of its path elements (but where one cell of the map below holds more),
// and for each the group's subpaths whose device box meets it.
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
    // Over `tile` (device pixels), for pieces of at most `work` and
    // `elements`.
    OVSVGGroupPieces(const graphics::Rect& tile, double work, double elements);

    // The subpath of `size` elements from element `start` of the group's
    // path `path`, within `box` (device pixels, its stroke's reach
    // included), counted as `work`. One outside the tile is left aside: it
    // draws nothing there.
    void add(std::uint32_t path, std::uint32_t start, std::uint32_t size, const graphics::Rect& box, double work);

    // Cuts the next piece, below or right of the last, holding at most
    // `share` of the work and elements a piece may hold (but a cell that
    // holds more); false once the tile is cut whole. Subpaths are added
    // before the first.
    bool cutNext(double share = 1);
    // The piece last cut, in device pixels.
    graphics::Rect rect() const;
    // The share of the work or elements a piece may hold that it holds,
    // whichever is more.
    double load() const { return load_; }
    struct Subpath {
        std::uint32_t path = 0, start = 0, size = 0;
    };
    // The subpaths that meet it, in the order they were added.
    const std::vector<Subpath>& subpaths() const { return subpaths_; }
    // The path elements of the subpaths that meet a piece after it: drawn
    // in part or not at all when the drawing ends there.
    std::size_t elementsAfter() const;

private:
    struct Added {
        Subpath subpath;
        float work = 0;
        // The cells its box covers, first and last.
        std::uint16_t left = 0, top = 0, right = 0, bottom = 0;
    };

    // The work and elements of the cells, summed over those above and left
    // of each.
    void mapWork();
    double sum(const std::vector<double>& values, std::size_t left, std::size_t top, std::size_t right,
               std::size_t bottom) const;

    double work_, elements_;
    // The map's origin and cell side, in device pixels, and its cells.
    double left_ = 0, top_ = 0, cell_ = 1;
    std::size_t columns_ = 0, rows_ = 0;
    std::vector<Added> added_;
    std::vector<double> workMap_, elementsMap_;
    // Where the next piece begins; the piece last cut (cells [left, right]
    // of rows [top, bottom]) and its load.
    std::size_t row_ = 0, column_ = 0;
    struct Cells {
        std::size_t left = 0, top = 0, right = 0, bottom = 0;
    } piece_;
    double load_ = 0;
    // The subpaths by the row of cells they begin in, those of them that
    // reach the piece's rows, and those that meet it.
    std::vector<std::uint32_t> byTop_;
    std::size_t reached_ = 0;
    std::vector<std::uint32_t> reaching_;
    std::vector<Subpath> subpaths_;
};
