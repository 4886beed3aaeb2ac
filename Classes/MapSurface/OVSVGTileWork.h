#pragma once

#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace foundation {
class Clock;
}
namespace graphics {
class Context;
enum class LineCap;
enum class LineJoin;
} // namespace graphics

// What drawing one tile of a floor plan costs Cairo, counted subpath by
// subpath as the tile's groups add them, so that no plan the reader accepts
// makes a tile take long. A unit of work is about a nanosecond of Cairo's
// time (the render benchmark's --calibrate table sets each cost below
// against the clock), and a tile spends at most maximumWork, about a
// second of it.
//
// The count follows what Cairo does with each fill or stroke:
// - it takes every subpath and element into its path and goes through the
//   path once for each of its passes (Context::pathPasses): a segment costs
//   fillSegmentWork or strokeSegmentWork a pass (the stroker's faces and
//   joins), a curve as the pieces Cairo flattens it into where its control
//   points' box meets the tile, and as its chord elsewhere;
// - it makes a polygon of the path, clipped to the tile: a fill's segment is
//   an edge, a stroke's has two sides, each corner of a stroke adds its
//   join's edges and each open end its cap's, a round cap or join the pen's
//   vertices it turns through (more the wider the pen), each dearer than a
//   side, a miter two edges out to its tip (an acute corner's up to
//   miterLimit half widths away, widening the subpath's box) that run down
//   the rows they span. An edge above or below the tile is dropped, one
//   beside it runs down its side;
// - its scan converter steps every edge down each row of the tile it
//   spans: the whole row at once (rowWork), or each of its sub-rows where an
//   edge starts or ends in the row, for every edge in it (sampledRowWork),
//   dearer where the edges came scattered along the row, many subpaths
//   beginning left of the one before (scatteredRowWork: Cairo merges them
//   into its sorted list of edges, sub-row after sub-row). The rows are
//   counted in bands a cell high. A band crossed by more than crowdedEdges
//   slanted edges (circles drawn on one another, rows of seats closer than
//   their width) costs crowdedRowWork more a row for each of them: Cairo
//   steps each along the row and reorders its list of edges as it goes,
//   and a list that long no longer stays in the processor's cache (the
//   upright walls of rooms it steps without either);
// - edges that cross are reordered: a slanted segment costs crossingWork for
//   each segment already counted in the cells of 2 by 2 device pixels it
//   runs through, where all it may cross lie, an upright one for each
//   slanted one there;
// - it paints the area its subpaths' boxes cover, up to the tile's, at
//   pixelWork a pixel; a shadow (band by band) or a group scans the rows
//   and paints the pixels once more;
// - a path drawn through a group has Cairo clear and composite a canvas as
//   large as the path's extent in the tile, at groupPixelWork a pixel
//   (largeGroupPixelWork for a canvas past largeGroupPixels), and
//   one that casts a shadow draw, blur and paint through planes where the
//   shadow lands, band by band of shadowRows rows, each with the blur's
//   reach about it, at shadowPixelWork: however little of them its shapes
//   cover (two tiny squares at opposite corners of the plan, or empty
//   ones, span the whole tile). Each subpath that widens the extent pays
//   for the pixels it adds.
//
// The slowest tile of every hostile plan tried (tiny strokes with round or
// butt caps, tiny triangles, stars crossing about one centre, circles drawn
// on one another, rows of seats closer than their width, a scribble,
// thousands of shadowed or half-opaque groups of two tiny or empty squares
// at opposite corners of the plan, acute carets with miter joins) takes
// about 0.2 to 1 ns of Cairo's time a unit, and is cut within a second;
// ordinary plans take 0.1 to 1.2 ns a unit (a building of rooms about 0.3),
// so that one Cairo draws in well under a second is drawn whole: the
// synthetic building of 100,000 rooms on the map view's first screen, or
// 4,000 rooms in one picture 4,096 pixels wide.
class OVSVGTileWork {
public:
    static constexpr std::uint64_t maximumWork = 1'000'000'000;
    static constexpr std::uint64_t elementWork = 20;
    static constexpr std::uint64_t subpathWork = 2000;
    static constexpr std::uint64_t fillSegmentWork = 25;
    static constexpr std::uint64_t strokeSegmentWork = 400;
    static constexpr std::uint64_t edgeWork = 150;
    static constexpr std::uint64_t penEdgeWork = 700;
    static constexpr double rowWork = 10;
    static constexpr double sampledRowWork = 60;
    static constexpr double scatteredRowWork = 500;
    static constexpr double crowdedRowWork = 250;
    static constexpr double crowdedEdges = 2048;
    static constexpr std::uint64_t crossingWork = 60;
    static constexpr double pixelWork = 14;
    static constexpr double groupPixelWork = 2;
    // A group of more than largeGroupPixels (32 MiB of pixels) is mapped
    // afresh, page by page, and composited from far beyond the processor's
    // caches: Cairo takes about a hundred times longer a pixel than with a
    // smaller one.
    static constexpr double largeGroupPixels = 8 * 1024 * 1024;
    static constexpr double largeGroupPixelWork = 50;
    static constexpr double shadowPixelWork = 14;
    // The miter limit of the context, which floor plans keep, and the rows
    // of device pixels its shadow planes are made for at once.
    static constexpr double miterLimit = 10;
    static constexpr double shadowRows = 256;
    static constexpr double cellPixels = 2;
    // A picture larger than a tile of tilePixels a side spends maximumWork
    // for each such tile it covers, up to maximumTiles of them, as its tiles
    // drawn one by one would. A subpath costs no more in a picture of the
    // same part of a plan k times larger in area than k times what it costs
    // in the smaller one (its elements and segments the same, its rows
    // growing with the side, its pixels and canvases with the area, its
    // cells never larger on the plan), so that between one tile and
    // maximumTiles tiles (a square of 2,048 pixels) a larger picture of a
    // plan draws no less of it than a smaller one. Below one tile and past
    // maximumTiles the work a picture may spend stays the same while its
    // subpaths cost more: there a larger picture of a plan the count cuts
    // may draw less of it (1,000 chains of curves leave out more at 4,096
    // pixels than at 2,048).
    static constexpr double tilePixels = 512;
    static constexpr int maximumTiles = 16;
    // Whatever it counted, a drawing ends once the thread that draws it has
    // spent this many seconds for each unit of its bound: twice the time the
    // bound stands for, 2 s of processor time for a tile (the slowest tile
    // of an ordinary plan takes about a quarter of a second), so that on a
    // slow or busy machine the count alone decides what an ordinary plan
    // draws, while a plan it misses still ends.
    static constexpr double secondsPerBoundWork = 2e-9;

    // For a tile drawn into `context` (its clip and transformation), which
    // spends at most `bound` for each tile it covers (a benchmark lifts it
    // to measure what Cairo would take). Made on the thread that draws: its
    // processor time from now on is what endsForTime reads.
    explicit OVSVGTileWork(const graphics::Context& context, std::uint64_t bound = maximumWork);

    // A fill (`strokeWidth` 0) or a stroke `strokeWidth` device pixels wide
    // with these caps and joins of the subpaths admitted from now on, which
    // Cairo goes through `passes` times (Context::pathPasses).
    // A path drawn through a group (2 passes) or casting a shadow (more)
    // has Cairo clear, draw into and composite a canvas as large as the
    // path's ink in the tile, counted by its pixels as the ink grows
    // subpath by subpath; a shadow's planes, blurred by `shadowBlur`
    // points (Context::setShadow), are made band by band of shadowRows.
    void beginPath(int passes = 1, double strokeWidth = 0, graphics::LineCap cap = {}, graphics::LineJoin join = {},
                   double shadowBlur = 0);
    // Counts the subpath `elements` (the first a move) when it fits in the
    // work left, and says so; once one does not fit, no other does: it and
    // every subpath after it are counted as left out.
    bool admit(std::span<const graphics::PathElement> elements);
    // The device box of the subpath last admitted: a stroke's reach about
    // its points, and its miters' tips as counted (with a curve, as far as
    // any miter may reach: Cairo joins a curve along its tangent, the count
    // along its first or last flattened piece).
    graphics::Rect admittedBox() const;
    // The device box of its points alone.
    graphics::Rect admittedPoints() const { return subpathPoints_; }
    // The device box of a stroke's pixels, where the context stretches
    // lengths alike along both its axes (the stroke as wide as the count
    // takes it): half its width about its points (a square cap's corners a
    // little further) and its miters' tips as counted; of a fill, its
    // points. Elsewhere, and where a curve is joined with miters, the
    // admitted box.
    graphics::Rect admittedInk() const;
    // The work of the subpath last admitted, as Cairo spends it where the
    // subpath is drawn in pieces of the tile, each clipped to its own: what
    // it does with every element and segment handed to it, each time (a
    // curve flattened whole where it meets the piece: fixed); what it does
    // with round joins and caps only near a piece, passing over the others
    // (near: the pen's vertices); and what it does with the edges, rows and
    // pixels of the box, once whatever the pieces (raster).
    struct Share {
        double fixed = 0, near = 0, raster = 0;
    };
    Share admittedWork() const { return admittedWork_; }
    // Counts path elements left out without looking at them.
    void leaveOut(std::size_t elements) { elementsLeftOut_ += elements; }
    bool isSpent() const { return spent_; }
    // Reads the drawing thread's processor time and, once it is past what
    // the bound allows (secondsPerBoundWork), spends the work as a count
    // past its bound does: every subpath after is left out. Whether the
    // drawing has ended for its time.
    bool endsForTime();
    bool endedForTime() const { return endedForTime_; }
    // Reads the drawing thread's processor time (timeSpent) without ending
    // the drawing, to time what comes next.
    void readTime();
    // The drawing thread's processor time spent when endsForTime last read
    // it, in seconds.
    double timeSpent() const { return timeSpent_; }
    // The processor time past which the drawing ends, in seconds.
    double timeLimit() const { return double(bound_) * secondsPerBoundWork; }
    // Ends the drawing for its time now, as endsForTime does once the time
    // is spent: where what comes next would end past it.
    void endForTime() { spent_ = endedForTime_ = true; }
    // How long Cairo took for each unit of work counted, as it drew the
    // last path of the drawing handed to it, and the longest over every
    // path of the drawing; 0 before any.
    double secondsPerWork() const { return secondsPerWork_; }
    double mostSecondsPerWork() const { return mostSecondsPerWork_; }
    void cairoDrew(double work, double seconds);
    // The most work this drawing may spend.
    std::uint64_t bound() const { return bound_; }
    // The work counted so far.
    std::uint64_t work() const { return work_; }
    std::size_t elementsLeftOut() const { return elementsLeftOut_; }

private:
    using Cubic = std::array<graphics::Point, 4>;

    // What Cairo does with a subpath: for each pass through the path, and
    // for each scan of its rows.
    struct Cost {
        double elements = 0, subpaths = 0, fillSegments = 0, strokeSegments = 0;
        double edges = 0, penEdges = 0, rows = 0, sampledRows = 0, scatteredRows = 0, crowdedRows = 0, crossings = 0,
               pixels = 0;
        // The work of the pass's canvases, once.
        double canvas = 0;
        double total(double passes, double scans) const;
        // Of `total`, its total work.
        Share share(double passes, double scans, double total) const;
    };

    // Adds to `cost` what Cairo does with the subpath `elements`; whether
    // it fits in the work left.
    bool counted(std::span<const graphics::PathElement> elements, Cost& cost);

    // Adds to `cost` a segment between two device points (its edges, their
    // rows and the cells it runs through, where it crosses what is already
    // there, and the join at its start when `joined`), or a cubic curve
    // (the segments it is flattened into, or its chord). Whether the
    // segment has a direction: Cairo joins the segments about one that
    // does not, and skips it.
    bool lineWork(graphics::Point from, graphics::Point to, Cost& cost, bool joined = true);
    void curveWork(const Cubic& curve, Cost& cost);
    void flattenedWork(const Cubic& curve, Cost& cost, int depth);
    // The join at `at` between the segment just counted (along the unit
    // direction `u`) and the next (along `v`), and the caps of an open
    // subpath's ends.
    void joinWork(graphics::Point at, graphics::Point u, graphics::Point v, Cost& cost);
    void capsWork(graphics::Point start, graphics::Point end, Cost& cost);
    // The rows of the tile between two device heights.
    double rowsBetween(double y0, double y1) const;
    // `count` edges from one device height to another, at `x`: the rows
    // they run down, sampled where an edge starts or ends in them (theirs,
    // and those of the edges already there), scattered where they came out
    // of order along the band, and crowded where `slanted` ones are too
    // many in it. A join's edges follow the subpath's own in the band and
    // leave its order as it was.
    void edgeRows(double y0, double y1, double x, double count, Cost& cost, bool slanted = false, bool join = false);
    // The crossings with the segments already in the cells a segment runs
    // through.
    std::uint64_t crossings(graphics::Point from, graphics::Point to);
    // The device box of `elements`, a stroke's reach about it, and of their
    // points alone.
    graphics::Rect boxOf(std::span<const graphics::PathElement> elements, graphics::Rect& points) const;
    // The area of `box` inside the tile, in device pixels.
    double areaInTile(const graphics::Rect& box) const;
    // The pixels of the pass's canvas for ink within `ink`, and what it
    // costs more once the path's ink grows to `ink`.
    double canvasPixels(const graphics::Rect& ink) const;
    double canvasWork(const graphics::Rect& ink) const;
    bool fits(const Cost& cost) const;

    // The cell `offset` device pixels from the first, of `cells`, clamped.
    std::size_t cellAlong(double offset, std::size_t cells) const;

    std::uint64_t bound_;
    graphics::AffineTransform toDevice_;
    // The tile in device pixels.
    double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    double cell_ = cellPixels;
    std::size_t columns_ = 0, rows_ = 0;
    // The slanted segments, and the upright ones, counted in each cell.
    std::vector<std::uint32_t> slantedInCell_, uprightInCell_;
    // Of the path being counted, for each band of rows a cell high: the
    // edges that run down it, where the last subpath in it began and where
    // the one being counted begins, and how Cairo steps down its rows.
    struct Band {
        double edges = 0, slantedEdges = 0, lastX = -std::numeric_limits<double>::infinity(),
               x = std::numeric_limits<double>::infinity();
        // Subpaths that ran down it, and those that began left of the one
        // before: where one in four does, its edges lie scattered, as they
        // do where one subpath runs down it more than a few times (a
        // spiral's turns); the edges of the subpath being counted.
        std::uint32_t subpaths = 0, backwards = 0;
        double subpathEdges = 0;
        bool sampled = false, scattered = false;
    };
    std::vector<Band> bands_;
    // The bands the subpath being counted runs down.
    std::vector<std::size_t> bandsOfSubpath_;
    // Of the path being counted.
    std::uint64_t passes_ = 1, scans_ = 1;
    double reach_ = 0, areaLeft_ = 0;
    bool strokes_ = false, roundCaps_ = false, squareCaps_ = false, roundJoins_ = false, miterJoins_ = false;
    // The context's pixels per point.
    double scale_ = 1;
    // Whether the path is drawn through a group or casts a shadow, whose
    // planes reach this far about where it lands, in device pixels; the
    // device box of its ink so far (the subpaths admitted).
    bool group_ = false, shadow_ = false;
    double shadowMargin_ = 0;
    graphics::Rect ink_ = graphics::Rect::null();
    // The device box of the subpath being counted, its miters' tips
    // included; and of its points, and of its miters' tips.
    graphics::Rect subpathBox_ = graphics::Rect::null(), subpathPoints_ = graphics::Rect::null(),
                   subpathTips_ = graphics::Rect::null();
    bool curvedSubpath_ = false;
    // A stroke's edges at an open end, and the pen's vertices for a round
    // cap or join of a whole turn.
    double capEdges_ = 0, penVertices_ = 0;
    // The unit directions of the last segment counted, for the join after
    // it, and of the first of its run, for the join that closes the run.
    std::optional<graphics::Point> heading_, firstHeading_;
    bool firstPiece_ = false;

    std::uint64_t work_ = 0;
    Share admittedWork_;
    bool spent_ = false;
    std::size_t elementsLeftOut_ = 0;
    // The installed clock, and the drawing thread's processor time on it
    // when the count was made.
    std::shared_ptr<foundation::Clock> clock_;
    double threadTimeAtStart_ = 0, timeSpent_ = 0, secondsPerWork_ = 0, mostSecondsPerWork_ = 0;
    bool endedForTime_ = false;
};
