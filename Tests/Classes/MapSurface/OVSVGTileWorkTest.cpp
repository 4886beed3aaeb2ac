#include "Classes/MapSurface/OVSVGTileWork.h"

#include "Platform/Graphics/ImageContext.h"
#include "Platform/Graphics/Path.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

namespace {

std::uint64_t workOf(OVSVGTileWork& work, const graphics::Path& path) {
    const std::uint64_t before = work.work();
    EXPECT_TRUE(work.admit(path.elements()));
    return work.work() - before;
}

} // namespace

// A curve costs what it runs through, as a line does: a circle across most
// of a tile of 512 pixels costs about the cells of its outline and the rows
// it runs down, not the cells of its box; the same circle again costs those
// cells twice over, as it may cross the first wherever it runs; a curve
// outside the tile costs its element and its chord.
TEST(OVSVGTileWork, ACurveCostsTheCellsItRunsThroughAndTheSegmentsAlreadyThere) {
    graphics::ImageContext canvas({512, 512}, false, 1);
    OVSVGTileWork work(canvas.context());
    const graphics::Path circle = graphics::Path::withEllipseInRect({56, 56, 400, 400});
    const double outlineCells = 2 * std::numbers::pi * 200 / OVSVGTileWork::cellPixels;
    // Each half runs down 400 rows, at an eighth of a stroke's cost for a
    // fill, and it paints the area of its box.
    const double outline = outlineCells + 2 * 400 * OVSVGTileWork::rowWork / 8;
    const double area = 400 * 400 / OVSVGTileWork::pixelsPerWork;

    const std::uint64_t first = workOf(work, circle);
    EXPECT_GT(first, outline + area);
    EXPECT_LT(first, 2 * outline + area) << "its box holds " << 200 * 200 << " cells";

    // Filled again.
    work.beginPath();
    const std::uint64_t second = workOf(work, circle);
    const double crossings = OVSVGTileWork::crossingWork * outlineCells;
    EXPECT_GT(second, first + crossings) << "the cells, and the first circle's segments in them";
    EXPECT_LT(second, 2 * (first + crossings));

    graphics::Path outside;
    outside.moveTo({600, 600});
    outside.curveTo({900, 600}, {600, 900}, {900, 900});
    EXPECT_EQ(workOf(work, outside), 2 + OVSVGTileWork::segmentWork) << "its move and its curve, as its chord";
    EXPECT_EQ(work.elementsLeftOut(), 0u);
}

// Cairo steps an outline down every row of the tile it spans, whether it
// runs through the tile or beside it, and flattens every curve that may
// meet the tile whole: a path beside the tile costs its rows (a stroke's
// two sides and joins eight times a fill's one), one above or below it only
// its segments; a
// curve whose control points lie about the tile costs all its pieces.
TEST(OVSVGTileWork, AnOutlineCostsTheRowsOfTheTileItRunsDownInsideOrBesideIt) {
    const auto line = [](graphics::Point from, graphics::Point to) {
        graphics::Path path;
        path.moveTo(from);
        path.lineTo(to);
        return path;
    };
    // A quarter circle of radius 2,000 about the tile's far corner, which
    // runs beside the tile and never through it.
    graphics::Path arc;
    arc.moveTo({-1500, 512});
    arc.curveTo({-1500, 512 - 0.5523 * 2000}, {500 - 0.5523 * 2000, -1488}, {500, -1488});
    struct Case {
        const char* name;
        graphics::Path path;
        double strokeWidth;
        std::uint64_t least, most;
    };
    constexpr std::uint64_t rows = 512, segment = OVSVGTileWork::segmentWork, row = OVSVGTileWork::rowWork;
    // The box of its control points covers the tile but for 12 columns.
    constexpr auto area = static_cast<std::uint64_t>(500 * 512 / OVSVGTileWork::pixelsPerWork);
    const Case cases[] = {
        {"a stroke beside the tile", line({-100, -50}, {-100, 600}), 1, 2 + rows * row, 2 + segment + (rows + 1) * row},
        {"a fill beside the tile", line({-100, -50}, {-100, 600}), 0, 2 + rows * row / 8,
         2 + segment + (rows + 1) * row / 8},
        {"a stroke above the tile", line({-100, -50}, {600, -50}), 1, 2 + segment, 2 + segment},
        // Flattened at 0.1 pixels into a hundred pieces or more, each a
        // segment, of which those beside the tile step down its rows.
        {"a curve about the tile", arc, 0, 2 + 100 * segment + rows * row / 8 + area,
         2 + 400 * segment + 2 * rows * row + area},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graphics::ImageContext canvas({512, 512}, false, 1);
        OVSVGTileWork work(canvas.context());
        work.beginPath(1, c.strokeWidth);
        const std::uint64_t cost = workOf(work, c.path);
        EXPECT_GE(cost, c.least);
        EXPECT_LE(cost, c.most);
    }
}

// Each fill or stroke paints the area its subpaths cover, up to the tile's:
// painted over within one fill it counts once, by fills one after another
// each time; a path Cairo goes through three times costs three times.
TEST(OVSVGTileWork, EachFillCostsTheAreaItPaintsAndEachPassItsPath) {
    graphics::ImageContext canvas({512, 512}, false, 1);
    // Its sides lie beyond the tile.
    const graphics::Path square = graphics::Path::withRect({-10, -10, 600, 600});
    OVSVGTileWork work(canvas.context());
    work.beginPath();
    const std::uint64_t painted = workOf(work, square);
    const std::uint64_t paintedOver = workOf(work, square);
    EXPECT_EQ(painted - paintedOver, static_cast<std::uint64_t>(512 * 512 / OVSVGTileWork::pixelsPerWork));
    for (int fill = 0; fill < 10; ++fill) {
        work.beginPath();
        EXPECT_EQ(workOf(work, square), painted) << "fill " << fill;
    }
    work.beginPath(3);
    EXPECT_EQ(workOf(work, square), 3 * painted);
}

// Coordinates at the ends of what a double holds, whose differences and
// sums run out of range though the points do not: each path is counted
// (not walked for ever), costing at least its elements and a segment, as a
// curve too (not cut into pieces that cost nothing).
TEST(OVSVGTileWork, PathsAtTheEndsOfTheDoublesRangeAreCountedAsAnyOther) {
    constexpr double far = std::numeric_limits<double>::max() / 1.5;
    const auto line = [](graphics::Point from, graphics::Point to) {
        graphics::Path path;
        path.moveTo(from);
        path.lineTo(to);
        return path;
    };
    graphics::Path curve;
    curve.moveTo({far, 10});
    curve.curveTo({far, 20}, {-far, 30}, {-far, 40});
    const struct {
        const char* name;
        graphics::Path path;
    } cases[] = {
        {"a line across the range", line({far, 10}, {-far, 10})},
        {"a line across the range, slanted", line({far, far}, {-far, -far})},
        {"a line down the range", line({10, far}, {10, -far})},
        {"a line from the end of the range into the tile", line({far, 10}, {100, 100})},
        {"a curve across the range", curve},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const double width : {0.0, 2.0}) {
            graphics::ImageContext canvas({512, 512}, false, 1);
            OVSVGTileWork work(canvas.context());
            work.beginPath(1, width);
            EXPECT_GE(workOf(work, c.path), c.path.elements().size() + OVSVGTileWork::segmentWork);
        }
    }
}
