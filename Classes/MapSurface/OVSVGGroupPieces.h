#pragma once

#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Rect.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

// The pieces of a tile that a group too large for one batch is drawn in, so
// that the drawing's time can be read between them while the picture stays
// the one a single fill or stroke of the group gives: rectangles of whole
// device pixels, each holding at most the counted work and path elements
// asked for it (but where one cell of the map below holds more), and for
// each what of the group Cairo is handed to draw it.
//
// The same path clipped to a rectangle of whole pixels gives the same pixels
// inside it as the path unclipped: a hole stays a hole however far from its
// shape it comes in the group, and a translucent stroke is laid once. A
// subpath whose box misses the rectangle adds nothing there (its winding is
// zero beyond its box, and its stroke does not reach past it), so it is not
// handed to Cairo for that piece. Of a long subpath (more than a stretch's
// elements) a piece is handed only what reaches it, its stretches of
// elements that lie about the piece:
// - of a stroke, each run of them one segment longer at either end, so that
//   Cairo joins the run as it joins the whole subpath and its cut ends
//   (with their caps) lie where the stroke does not reach the piece;
// - of a fill, in its place every run of stretches between them that lies
//   wholly on one side beyond the piece is a line between the run's ends:
//   the run and that line back make a loop on that side, whose winding
//   inside the piece is zero.
//
// Where the work lies is known from a coarse map of the tile, after what
// Cairo does with a path clipped to a piece: each element it is handed
// costs its fixed work in every piece it meets; its segments and their
// edges cost their near work where they lie near the piece (Cairo strokes
// and fills in full what lies within the reach of its stroke, and passes
// over the rest); the rows and pixels of its box are drawn once, each row
// in its piece. The pieces are cut one after the other from the top: a
// band of whole rows of cells, or where one row holds more than a piece
// may, runs of cells across rows about as many as the runs are long, so
// that few subpaths cross a piece's sides to be handed to two; where one
// cell alone holds more, that cell (shapes piled up in one cost Cairo more
// for each unit of work than the count says, the more of them it is
// handed at once).
class OVSVGGroupPieces {
public:
    // What a piece hands Cairo, step by step: elements of one of the
    // group's paths as they are, or a move or a line to a point.
    struct Step {
        enum class Kind : std::uint8_t { elements, moveTo, lineTo };
        Kind kind = Kind::elements;
        std::uint32_t path = 0, first = 0, count = 0;
        graphics::Point point;
    };

    // Over `tile` (device pixels), for a group of `paths` drawn through
    // `toDevice`, whose pixels lie within `reach` device pixels of its
    // points (a stroke's half width, as far as its joins and caps may take
    // it; 0 for a fill), and whose segments Cairo strokes or fills in full
    // within `nearReach` of a piece. The paths are read while the pieces
    // are cut.
    OVSVGGroupPieces(const graphics::Rect& tile, const graphics::AffineTransform& toDevice,
                     const std::vector<graphics::Path>& paths, bool strokes, double reach, double nearReach);
    ~OVSVGGroupPieces();
    OVSVGGroupPieces(const OVSVGGroupPieces&) = delete;
    OVSVGGroupPieces& operator=(const OVSVGGroupPieces&) = delete;

    // The work of a subpath: see above.
    struct Work {
        double fixed = 0, near = 0, raster = 0;
    };
    // The subpath of `size` elements from element `start` of the group's
    // path `path`, its points within `points` and its pixels within `box`
    // (device pixels), counted as `work`. One outside the tile draws
    // nothing there: it is left aside.
    void add(std::uint32_t path, std::uint32_t start, std::uint32_t size, const graphics::Rect& points,
             const graphics::Rect& box, const Work& work);
    // The same where the count's boxes are not at hand: within the reach of
    // its points.
    void add(std::uint32_t path, std::uint32_t start, std::uint32_t size, const Work& work);
    // Where the subpaths added lie in the tile, in device pixels (whole
    // cells of the map).
    graphics::Rect extent();

    // What a piece may hold: at most `work` and `elements`, and a band past
    // its first row at most `newElements` that no piece before it held
    // (the subpaths reaching into it from those above count only towards
    // `elements`: Cairo keeps the edges of all it is handed at once, and a
    // band cut shallower would be handed them all the same), but one row
    // of cells, whole, where it
    // holds no more than a batch; past a batch, runs of cells across rows,
    // each holding at most a batch or where its first column alone holds
    // more, that column alone (a cell, where one row holds more than a
    // batch in a cell). Only rows past a batch are cut into runs: Cairo
    // draws a path clipped to a band of whole rows of pixels as it draws it
    // unclipped there, but may draw the rows of a run a little differently
    // (a sixteenth of a pixel's coverage at most), as it samples a row in
    // finer steps where an edge the run's sides cut starts or ends in it.
    // A row's runs are cut at one depth: about as deep as runs of what the
    // first may hold are long, or up to as deep as runs of `mostElements`
    // (the most any piece of the group may come to hold, as what a piece
    // may hold grows while the group is drawn) where far fewer subpaths
    // reach on into the row below.
    struct Limits {
        double work = 0, elements = 0, batchWork = 0, batchElements = 0;
        double newElements = std::numeric_limits<double>::infinity();
        double mostElements = 0;
    };
    // Cuts the next piece, below or right of the last, holding what
    // `limits` allows; false once the tile is cut whole. Subpaths are added
    // before the first.
    bool cutNext(const Limits& limits);
    // Cuts the pieces afresh from the top of the rows of cells that hold
    // the device rows from `top` to `bottom`, and no further.
    void restrictRows(double top, double bottom);
    // The piece last cut, in device pixels, and the work and elements it
    // holds.
    graphics::Rect rect() const;
    double work() const { return work_; }
    double elements() const { return elements_; }
    // What it hands Cairo, in any order of subpaths (the pixels of a fill
    // or stroke do not depend on it).
    const std::vector<Step>& steps() const { return steps_; }
    // The path elements of which no piece before the one last cut, or up
    // to it, has drawn anything: what is left out when the drawing ends
    // there. A subpath drawn in part counts the elements of its stretches
    // no piece reached.
    std::size_t elementsFromPiece() const;
    std::size_t elementsAfterPiece() const;
    // The path elements of the subpaths added that reach the tile.
    std::size_t elementsInTile() const;
    // The side of a cell of the map, in device pixels.
    double cellSide() const { return cell_; }

    // A subpath past this many elements is handed to pieces by stretches
    // of at most this many, each within a cell or two; shorter subpaths
    // that follow one another in the group, in clumps of up to as many
    // elements within a cell or two. (A subpath in a clump a piece reached
    // counts as drawn in part.)
    static constexpr std::uint32_t stretchElements = 32;

private:
    // Cells of the map, first and last; of a stretch outside the tile, one
    // cell past the tile's side.
    struct Cells {
        std::int16_t left = 0, top = 0, right = 0, bottom = 0;
    };
    // Subpaths that follow one another in the group, within a cell or two
    // (a clump), or a stretch of a long one, in the tile: where their pixels
    // and their points lie, what they cost and which elements Cairo is
    // handed: from element `first` of path `path` to before element `end`
    // of path `lastPath`, `count` in all.
    struct Entry {
        Cells cells, points;
        float fixed = 0, near = 0, raster = 0;
        std::uint32_t path = 0, first = 0, lastPath = 0, end = 0, count = 0;
        // kWhole, or the stretch it is.
        std::uint32_t stretch = 0;
    };
    // Whether the subpath at element `start` of path `path`, within `box`,
    // joins the clump `entry`, the last; the cells of the last clump, once
    // no other subpath joins it.
    bool joins(const Entry& entry, std::uint32_t path, std::uint32_t start, std::uint32_t size,
               const graphics::Rect& box) const;
    void finishClump();
    // Where the pixels and points of the last clump lie, while it may grow.
    struct Clump {
        graphics::Rect box, points;
        void add(const graphics::Rect& more, const graphics::Rect& morePoints);
    };
    Clump clump_;
    bool clumpOpen_ = false;
    static constexpr std::uint32_t kWhole = UINT32_MAX;
    // A stretch of a long subpath: elements in the tile, or a run of them
    // that lies on one side beyond it.
    struct Stretch {
        std::uint32_t first = 0, count = 0;
        Cells cells, points;
        std::uint32_t subpath = 0;
    };
    struct LongSubpath {
        std::uint32_t path = 0, start = 0, size = 0;
        std::uint32_t firstStretch = 0, stretches = 0;
        bool closed = false;
    };

    void addLong(std::uint32_t path, std::uint32_t start, std::uint32_t size, const Work& work);
    Cells cellsOf(const graphics::Rect& box, bool clamped) const;
    void mapWork();
    void reach(std::size_t top, std::size_t bottom);
    // The elements of entries whose first cell lies in the rows from `row`
    // to `bottom` at or right of `column`, or below them.
    std::size_t elementsFrom(std::size_t row, std::size_t bottom, std::size_t column) const;
    // The work of the rows from row_ to `bottom` by column.
    void mapColumns(std::size_t bottom);
    // The rows from row_ that runs are cut across, mapped by column.
    void mapRuns(double work, double elements, double mostElements);
    void sortByLeft();
    // The steps of the piece whose entries are `entries` (indices in
    // entries_).
    void handOut(const std::vector<std::uint32_t>& entries);
    void handOutFill(const LongSubpath& subpath, std::span<const std::uint32_t> met);
    void handOutStroke(const LongSubpath& subpath, std::span<const std::uint32_t> met);
    // Steps of the elements of a stretch, or of one element (a close as the
    // line it draws).
    void handElements(const LongSubpath& subpath, std::uint32_t first, std::uint32_t count, bool closes);
    graphics::Point endOf(const LongSubpath& subpath, std::uint32_t element) const;
    // The sides of `range` beyond which `cells` lie wholly, a bit each
    // (left, above, right, below): none where they meet.
    static unsigned sidesBeyond(const Cells& cells, const Cells& range);

    const std::vector<graphics::Path>& paths_;
    graphics::AffineTransform toDevice_;
    bool strokes_ = false;
    double reach_ = 0;
    // The map's origin and cell side, in device pixels, and its cells.
    double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0, cell_ = 1, perCell_ = 1;
    std::size_t columns_ = 0, rows_ = 0;
    std::vector<Entry> entries_;
    std::vector<Stretch> stretches_;
    std::vector<LongSubpath> longSubpaths_;
    // Of the rows, and of the columns of rows cut into runs: the fixed
    // work and the elements of the entries there (active) and of those that
    // begin there, summed up to each; the near work spread over where the
    // entries' points lie, and the raster work over where their pixels lie,
    // each summed up to each. A piece holds the near work within `window`
    // cells of it.
    struct Sums {
        std::vector<double> activeWork, activeElements, beginWork, beginElements, near, raster;
        std::size_t window = 0;
        void reset(std::size_t size, std::size_t nearCells);
        void add(std::size_t first, std::size_t last, std::size_t firstPoint, std::size_t lastPoint, double fixed,
                 double elements, double nearWork, double rasterWork);
        void sumUp();
        double work(std::size_t first, std::size_t last) const;
        double elements(std::size_t first, std::size_t last) const;
        // The elements of the entries that begin there.
        double elementsBegun(std::size_t first, std::size_t last) const;
        // The fixed work of the entries there at `row` and the next.
        double crossing(std::size_t row) const;
    };
    Sums rowSums_, columnSums_;
    std::size_t nearCells_ = 0;
    bool mapped_ = false;
    // Where the next piece begins, and the last row of the runs being cut.
    std::size_t row_ = 0, column_ = 0, runBottom_ = 0;
    // The row past the last that pieces are cut in.
    std::size_t endRow_ = 0;
    Cells piece_;
    bool pieceIsBand_ = true;
    double work_ = 0, elements_ = 0;
    // The entries by the row of cells they begin in, those of them that
    // reach the piece's rows, and in a row cut into runs, how many of those
    // (by their first column) have been taken in, and those that reach the
    // run last cut.
    std::vector<std::uint32_t> byTop_;
    std::size_t reached_ = 0;
    std::vector<std::uint32_t> reaching_;
    std::size_t takenIn_ = 0;
    std::vector<std::uint32_t> inRun_, sorted_;
    // The stretches of long subpaths that meet the piece, by subpath.
    std::vector<std::uint32_t> met_;
    std::vector<Step> steps_;

    // The storage of the vectors above, which a group's pieces take from
    // the drawing thread's last group and give back to its next, up to
    // kKeptBytes: a tile draws group after group, and storage freed by one
    // and asked for again by the next would be handed back to the system
    // and faulted in afresh each time.
    struct Storage;
    static Storage& threadStorage();
    void swapStorage(Storage& storage);
    std::size_t storageBytes() const;
};
