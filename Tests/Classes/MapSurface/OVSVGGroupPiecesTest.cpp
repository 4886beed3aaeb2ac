#include "Classes/MapSurface/OVSVGGroupPieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// The pieces of a tile cover it once, in rectangles of whole pixels, each
// holding at most the work and elements asked for it (but a cell of 8
// pixels that holds more) and listing every subpath whose box meets it;
// what meets a piece after it is counted as left out when the drawing ends
// there. Pieces asked to hold less are smaller.
TEST(OVSVGGroupPieces, PiecesCoverTheTileOnceEachHoldingItsShareAndTheSubpathsThatMeetIt) {
    const int side = 512;
    struct Subpath {
        graphics::Rect box;
        double work;
        std::uint32_t elements;
    };
    // 400 squares of 10 pixels, 25 apart; a line across the tile; one
    // square far outside it.
    std::vector<Subpath> subpaths;
    for (int square = 0; square < 400; ++square)
        subpaths.push_back({{double(square % 20 * 25), double(square / 20 * 25), 10, 10}, 10, 5});
    subpaths.push_back({{0, 300, double(side), 4}, 500, 60});
    subpaths.push_back({{600, 600, 10, 10}, 10, 5});
    std::vector<std::size_t> counts;
    for (const double share : {1.0, 0.25}) {
        SCOPED_TRACE(share);
        OVSVGGroupPieces pieces({0, 0, double(side), double(side)});
        for (std::uint32_t index = 0; index < subpaths.size(); ++index)
            pieces.add(index, 0, subpaths[index].elements, subpaths[index].box, subpaths[index].work);
        std::vector<int> covered(side * side);
        std::size_t count = 0;
        while (pieces.cutNext(1000 * share, 200 * share)) {
            ++count;
            const graphics::Rect rect = pieces.rect().intersection({0, 0, double(side), double(side)});
            ASSERT_EQ(rect, rect.integral()) << "whole pixels";
            for (int y = int(rect.minY()); y < int(rect.maxY()); ++y)
                for (int x = int(rect.minX()); x < int(rect.maxX()); ++x) ++covered[y * side + x];
            EXPECT_TRUE((pieces.work() <= 1000 * share && pieces.elements() <= 200 * share) ||
                        rect.size.width * rect.size.height <= 8 * 8)
                << pieces.work() << " " << pieces.elements();
            std::vector<std::uint32_t> listed;
            for (const auto& subpath : pieces.subpaths()) listed.push_back(subpath.path);
            std::size_t after = 0;
            for (std::uint32_t index = 0; index < subpaths.size(); ++index) {
                const graphics::Rect& box = subpaths[index].box;
                if (box.minX() >= side) {
                    EXPECT_EQ(std::count(listed.begin(), listed.end(), index), 0) << "outside the tile";
                    continue;
                }
                EXPECT_TRUE(!box.intersects(rect) || std::count(listed.begin(), listed.end(), index) == 1)
                    << "subpath " << index;
                const int x = std::min(int(box.maxX()), side - 1), y = std::min(int(box.maxY()), side - 1);
                if (covered[y * side + x] == 0) after += subpaths[index].elements;
            }
            EXPECT_EQ(pieces.elementsAfter(), after);
        }
        EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](int times) { return times == 1; }));
        counts.push_back(count);
    }
    // 2,060 elements in pieces of at most 200: eleven or more.
    EXPECT_GE(counts[0], 11u);
    EXPECT_GE(counts[1], 4 * counts[0] - 4);
}
