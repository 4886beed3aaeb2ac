#include "Classes/MapSurface/OVSVGTileWork.h"

#include "Platform/Graphics/ImageContext.h"
#include "Platform/Graphics/Path.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

std::uint64_t workOf(OVSVGTileWork& work, const graphics::Path& path) {
    const std::uint64_t before = work.work();
    EXPECT_TRUE(work.admit(path.elements()));
    return work.work() - before;
}

} // namespace

// A curve costs what it runs through, as a line does: a circle across most
// of a tile of 512 pixels costs about the cells of its outline, not those
// of its box; the same circle again costs those cells twice over, as it
// may cross the first wherever it runs; a curve outside the tile costs only
// its element.
TEST(OVSVGTileWork, ACurveCostsTheCellsItRunsThroughAndTheSegmentsAlreadyThere) {
    graphics::ImageContext canvas({512, 512}, false, 1);
    OVSVGTileWork work(canvas.context());
    const graphics::Path circle = graphics::Path::withEllipseInRect({56, 56, 400, 400});
    const double outlineCells = 2 * std::numbers::pi * 200 / OVSVGTileWork::cellPixels;

    const std::uint64_t first = workOf(work, circle);
    EXPECT_GT(first, outlineCells);
    EXPECT_LT(first, 2 * outlineCells) << "its box holds " << 200 * 200 << " cells";

    const std::uint64_t second = workOf(work, circle);
    EXPECT_GT(second, first + outlineCells) << "the cells, and the first circle's segments in them";
    EXPECT_LT(second, 2 * (first + outlineCells));

    graphics::Path outside;
    outside.moveTo({600, 600});
    outside.curveTo({900, 600}, {600, 900}, {900, 900});
    EXPECT_EQ(workOf(work, outside), 2u) << "its move and its curve";
    EXPECT_EQ(work.elementsLeftOut(), 0u);
}
