#include "Classes/MapSurface/OVSVGGroupPieces.h"

#include "Tests/Classes/MapSurface/FailingAllocations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

namespace {

using Step = OVSVGGroupPieces::Step;
constexpr int kSide = 512;
const graphics::Rect kTile{0, 0, double(kSide), double(kSide)};

// Every piece of `pieces` cut with these limits: its rectangle within the
// tile and what it hands Cairo.
struct Piece {
    graphics::Rect rect;
    double work = 0, elements = 0;
    std::vector<Step> steps;
    std::size_t elementsAfter = 0;
};

std::vector<Piece> cutAll(OVSVGGroupPieces& pieces, double work, double elements) {
    std::vector<Piece> all;
    while (pieces.cutNext({work, elements, work, elements}))
        all.push_back({pieces.rect().intersection(kTile), pieces.work(), pieces.elements(), pieces.steps(),
                       pieces.elementsAfterPiece()});
    return all;
}

// The elements a piece hands Cairo.
std::size_t elementsHanded(const Piece& piece) {
    std::size_t elements = 0;
    for (const Step& step : piece.steps) elements += step.kind == Step::Kind::elements ? step.count : 1;
    return elements;
}

} // namespace

// The pieces of a tile cover it once, in rectangles of whole pixels, each
// holding at most the work and elements asked for it (but a cell of 8
// pixels that holds more) and handing Cairo every subpath whose box meets
// it, once; what no piece has reached yet is counted as left out when the
// drawing ends there. Pieces asked to hold less are smaller.
TEST(OVSVGGroupPieces, PiecesCoverTheTileOnceEachHoldingItsShareAndTheSubpathsThatMeetIt) {
    // 400 squares of 10 pixels, 25 apart; a line across the tile; one
    // square far outside it.
    std::vector<graphics::Path> paths;
    std::vector<graphics::Rect> boxes;
    for (int square = 0; square < 400; ++square) {
        boxes.push_back({double(square % 20 * 25), double(square / 20 * 25), 10, 10});
        paths.push_back(graphics::Path::withRect(boxes.back()));
    }
    boxes.push_back({0, 300, double(kSide), 4});
    paths.push_back(graphics::Path::withRect(boxes.back()));
    boxes.push_back({600, 600, 10, 10});
    paths.push_back(graphics::Path::withRect(boxes.back()));
    std::vector<std::size_t> counts;
    for (const double share : {1.0, 0.25}) {
        SCOPED_TRACE(share);
        OVSVGGroupPieces pieces(kTile, graphics::AffineTransform::identity(), paths, false, 0, 0);
        for (std::uint32_t index = 0; index < paths.size(); ++index)
            pieces.add(index, 0, std::uint32_t(paths[index].elements().size()), boxes[index], boxes[index], {3, 2, 5});
        std::vector<int> covered(kSide * kSide);
        const std::vector<Piece> cut = cutAll(pieces, 1000 * share, 200 * share);
        for (const Piece& piece : cut) {
            ASSERT_EQ(piece.rect, piece.rect.integral()) << "whole pixels";
            for (int y = int(piece.rect.minY()); y < int(piece.rect.maxY()); ++y)
                for (int x = int(piece.rect.minX()); x < int(piece.rect.maxX()); ++x) ++covered[y * kSide + x];
            EXPECT_TRUE((piece.work <= 1000 * share && piece.elements <= 200 * share) ||
                        piece.rect.size.width * piece.rect.size.height <= 8 * 8)
                << piece.work << " " << piece.elements;
            for (std::uint32_t index = 0; index < paths.size(); ++index) {
                const auto handed = std::count_if(piece.steps.begin(), piece.steps.end(),
                                                  [&](const Step& step) { return step.path == index; });
                EXPECT_LE(handed, index + 1 < paths.size() ? 1 : 0) << "subpath " << index;
                if (boxes[index].intersects(piece.rect)) {
                    EXPECT_EQ(handed, 1) << "subpath " << index;
                }
            }
        }
        EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](int times) { return times == 1; }));
        // What a piece leaves for those after it: every square whose top
        // left corner no piece so far has covered.
        std::fill(covered.begin(), covered.end(), 0);
        for (const Piece& piece : cut) {
            for (int y = int(piece.rect.minY()); y < int(piece.rect.maxY()); ++y)
                for (int x = int(piece.rect.minX()); x < int(piece.rect.maxX()); ++x) covered[y * kSide + x] = 1;
            std::size_t after = 0;
            for (std::uint32_t index = 0; index + 1 < paths.size(); ++index)
                if (!covered[int(boxes[index].minY()) * kSide + int(boxes[index].minX())])
                    after += paths[index].elements().size();
            EXPECT_EQ(piece.elementsAfter, after);
        }
        counts.push_back(cut.size());
    }
    // 2,010 elements in pieces of at most 200: eleven or more.
    EXPECT_GE(counts[0], 11u);
    EXPECT_GE(counts[1], 4 * counts[0] - 4);
}

// Where a cell of a row holds more than a piece may, a piece is that cell
// alone: shapes piled up within one cost Cairo more for each unit of work
// than the count says, the more of them it is handed at once.
TEST(OVSVGGroupPieces, WhereACellHoldsMoreThanAPieceMayAPieceIsThatCell) {
    // In each cell of the top row, 60 squares of 2 pixels (300 elements).
    std::vector<graphics::Path> paths;
    for (int square = 0; square < 64 * 60; ++square)
        paths.push_back(graphics::Path::withRect({double(square / 60 * 8 + square % 3 * 2), 2, 2, 2}));
    OVSVGGroupPieces pieces(kTile, graphics::AffineTransform::identity(), paths, false, 0, 0);
    for (std::uint32_t index = 0; index < paths.size(); ++index) {
        const graphics::Rect box = paths[index].boundingBox();
        pieces.add(index, 0, std::uint32_t(paths[index].elements().size()), box, box, {3, 2, 5});
    }
    const std::vector<Piece> cut = cutAll(pieces, 1000, 200);
    ASSERT_GE(cut.size(), 64u);
    for (std::size_t at = 0; at < 64; ++at) {
        EXPECT_EQ(cut[at].rect, (graphics::Rect{double(at * 8), 0, 8, 8})) << "piece " << at;
        EXPECT_EQ(cut[at].elements, 300) << "piece " << at;
    }
}

// A piece holds at most a batch of the elements no piece before it held
// (Cairo keeps the edges of all it is handed at once, and memory larger
// than a batch's is handed back to the system between pieces and faulted
// in afresh), while the subpaths reaching into it from the pieces above
// count only towards the most it may hold: lines across the whole tile do
// not cut each band below them down to a batch.
TEST(OVSVGGroupPieces, APieceHoldsABatchOfWhatNoPieceBeforeItHeld) {
    // 1,024 squares of 2 pixels spread over the tile, then 100 lines from
    // its top to its bottom.
    std::vector<graphics::Path> paths;
    for (int square = 0; square < 32 * 32; ++square)
        paths.push_back(graphics::Path::withRect({double(square % 32 * 16), double(square / 32 * 16), 2, 2}));
    for (int line = 0; line < 100; ++line) {
        graphics::Path path;
        path.moveTo({double(line * 5), 0});
        path.lineTo({double(line * 5 + 2), double(kSide)});
        paths.push_back(path);
    }
    OVSVGGroupPieces pieces(kTile, graphics::AffineTransform::identity(), paths, false, 0, 0);
    for (std::uint32_t index = 0; index < paths.size(); ++index) {
        const graphics::Rect box = paths[index].boundingBox();
        pieces.add(index, 0, std::uint32_t(paths[index].elements().size()), box, box, {3, 2, 5});
    }
    std::vector<bool> held(paths.size());
    double most = 0;
    std::size_t count = 0;
    while (pieces.cutNext({1e9, 4000, 1e9, 1000, 1000})) {
        ++count;
        std::size_t fresh = 0;
        for (const Step& step : pieces.steps())
            if (!held[step.path]) held[step.path] = true, fresh += step.count;
        EXPECT_LE(fresh, 1000u) << "piece " << count << " at " << pieces.rect().minY();
        most = std::max(most, pieces.elements());
    }
    EXPECT_GT(most, 1000) << "the lines counted against each band's batch";
    EXPECT_TRUE(std::all_of(held.begin(), held.end(), [](bool is) { return is; }));
}

// Rows that hold more than a batch are cut in runs of cells about as deep
// as they are long, rather than runs of one row, so that few subpaths
// cross their sides to be handed to two pieces.
TEST(OVSVGGroupPieces, RowsOverABatchAreCutInRunsAsDeepAsTheyAreLong) {
    // In every cell a rectangle reaching 3 pixels into the row below.
    std::vector<graphics::Path> paths;
    for (int cell = 0; cell < 64 * 63; ++cell)
        paths.push_back(graphics::Path::withRect({double(cell % 64 * 8 + 1), double(cell / 64 * 8 + 4), 4, 7}));
    OVSVGGroupPieces pieces(kTile, graphics::AffineTransform::identity(), paths, false, 0, 0);
    for (std::uint32_t index = 0; index < paths.size(); ++index) {
        const graphics::Rect box = paths[index].boundingBox();
        pieces.add(index, 0, std::uint32_t(paths[index].elements().size()), box, box, {3, 2, 5});
    }
    std::size_t handed = 0, total = 0;
    for (const Piece& piece : cutAll(pieces, 1e9, 100)) {
        EXPECT_LE(piece.elements, 100);
        if (piece.rect.maxY() < kSide - 8) {
            EXPECT_GE(piece.rect.size.height, 16) << "a run at " << piece.rect.minX() << ", " << piece.rect.minY();
        }
        handed += elementsHanded(piece);
    }
    for (const graphics::Path& path : paths) total += path.elements().size();
    EXPECT_LE(double(handed), 1.5 * double(total)) << "handed to two pieces: most of the rectangles";
}

// A row's runs are all as deep as its first, which a group's first piece,
// asked to hold little, cuts: they are made as deep as the runs a later
// piece may hold are long where fewer shapes reach on below them. A strip
// of four lines of small rectangles three rows tall, two of them across
// the rows' sides, is cut in runs down to its end.
TEST(OVSVGGroupPieces, RunsReachDownToWhereFewerShapesGoOnThoughTheFirstPieceHoldsLittle) {
    std::vector<graphics::Path> paths;
    for (const double top : {1.0, 6.0, 14.0, 19.0})
        for (int x = 0; x < kSide; ++x) paths.push_back(graphics::Path::withRect({double(x), top, 0.5, 4}));
    OVSVGGroupPieces pieces(kTile, graphics::AffineTransform::identity(), paths, false, 0, 0);
    for (std::uint32_t index = 0; index < paths.size(); ++index) {
        const graphics::Rect box = paths[index].boundingBox();
        pieces.add(index, 0, std::uint32_t(paths[index].elements().size()), box, box, {3, 2, 5});
    }
    std::size_t runs = 0;
    while (pieces.cutNext({1e9, 50, 1e9, 200, std::numeric_limits<double>::infinity(), 800})) {
        const graphics::Rect piece = pieces.rect().intersection(kTile);
        if (piece.minY() >= 24) continue;
        ++runs;
        EXPECT_EQ(piece.maxY(), 24) << "a run at " << piece.minX() << ", " << piece.minY();
    }
    EXPECT_GT(runs, 1u) << "the strip cut in runs";
}

// A tile's groups are drawn one after another on its thread, and the
// thread's tiles too: a group's pieces leave the storage of their
// bookkeeping to the next on the thread, which would otherwise ask for it
// afresh, the allocator having handed it back to the system between them.
// Cut again on the thread, the same squares ask for a small part of it.
TEST(OVSVGGroupPieces, TheNextGroupsPiecesOnAThreadTakeTheStorageOfTheLast) {
    // 4,096 squares of 2 pixels, a cell apart: 4,096 subpaths on their own.
    std::vector<graphics::Path> paths;
    for (int square = 0; square < 64 * 64; ++square)
        paths.push_back(graphics::Path::withRect({double(square % 64 * 8), double(square / 64 * 8), 2, 2}));
    std::size_t asked[2] = {};
    std::thread([&] {
        for (std::size_t& bytes : asked) {
            const testsupport::FailingAllocations counting(std::numeric_limits<std::size_t>::max());
            OVSVGGroupPieces pieces(kTile, graphics::AffineTransform::identity(), paths, false, 0, 0);
            for (std::uint32_t index = 0; index < paths.size(); ++index) {
                const graphics::Rect box = paths[index].boundingBox();
                pieces.add(index, 0, std::uint32_t(paths[index].elements().size()), box, box, {3, 2, 5});
            }
            while (pieces.cutNext({1000, 200, 1000, 200})) {}
            bytes = counting.bytesAsked();
        }
    }).join();
    EXPECT_LT(asked[1], asked[0] / 8) << "the pieces asked for " << asked[0] << " bytes, then " << asked[1];
}

// A subpath is handed to Cairo in every piece it meets: a piece holds the
// whole work of handing each, and only the raster work of its own cells. A
// subpath as wide as the tile and as tall, which costs more to hand than a
// piece may hold, is handed to pieces of one cell; where both, to as many
// pieces as its raster work takes at what handing it leaves of each.
TEST(OVSVGGroupPieces, APieceHoldsTheWorkOfHandingEverySubpathItMeets) {
    const std::vector<graphics::Path> paths{graphics::Path::withRect(kTile)};
    const struct {
        const char* name;
        OVSVGGroupPieces::Work work;
        std::size_t pieces;
    } cases[] = {
        {"dear to hand", {2000, 0, 0}, 64},
        {"dear to draw", {0, 0, 64000}, 64},
        {"both", {500, 0, 64000}, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OVSVGGroupPieces pieces(kTile, graphics::AffineTransform::identity(), paths, false, 0, 0);
        pieces.add(0, 0, std::uint32_t(paths[0].elements().size()), kTile, kTile, c.work);
        const std::vector<Piece> cut = cutAll(pieces, 1000, 1e9);
        EXPECT_GE(cut.size(), c.pieces);
        EXPECT_LE(cut.size(), c.pieces * 9 / 8);
        for (const Piece& piece : cut) ASSERT_GE(piece.work, c.work.fixed) << "handed whole in each";
    }
}

// Of a long subpath each piece is handed what reaches it: a thin ring about
// the tile's middle of 4,000 segments, cut into bands, is handed to each
// band as the stretches of segments that lie about it (and, filled, the
// lines that take the place of the rest): a small share of the ring in
// each. The elements left out when a drawing ends are those of the
// stretches no piece has reached.
TEST(OVSVGGroupPieces, ALongSubpathIsHandedToEachPieceAsWhatReachesIt) {
    constexpr int kSegments = 4000;
    graphics::Path ring;
    for (int point = 0; point < kSegments; ++point) {
        const double angle = 2 * std::numbers::pi * point / kSegments;
        const graphics::Point at{256 + 200 * std::cos(angle), 256 + 200 * std::sin(angle)};
        if (point == 0) ring.moveTo(at);
        else ring.lineTo(at);
    }
    ring.closeSubpath();
    const std::vector<graphics::Path> paths{ring};
    const auto size = std::uint32_t(ring.elements().size());
    for (const bool strokes : {false, true}) {
        SCOPED_TRACE(strokes ? "stroked" : "filled");
        OVSVGGroupPieces pieces(kTile, graphics::AffineTransform::identity(), paths, strokes, strokes ? 1 : 0,
                                strokes ? 1 : 0);
        pieces.add(0, 0, size, ring.boundingBox(), ring.boundingBox().insetBy(-2, -2), {100.0 * size, 0, 0});
        const std::vector<Piece> cut = cutAll(pieces, 1000 * OVSVGGroupPieces::stretchElements, 1e9);
        ASSERT_GT(cut.size(), 10u);
        std::size_t handed = 0;
        for (const Piece& piece : cut) handed += elementsHanded(piece);
        EXPECT_LT(handed, 2 * size) << "handed to " << cut.size() << " pieces";
        const auto first =
            std::find_if(cut.begin(), cut.end(), [&](const Piece& piece) { return piece.elementsAfter < size; });
        ASSERT_NE(first, cut.end());
        EXPECT_GT(first->elementsAfter, size / 2) << "the first piece to draw some of the ring draws a little of it";
        for (std::size_t piece = 1; piece < cut.size(); ++piece)
            EXPECT_LE(cut[piece].elementsAfter, cut[piece - 1].elementsAfter);
        EXPECT_EQ(cut.back().elementsAfter, 0u);
    }
}

// The work of a long subpath lies where its elements lie, not spread over
// its box: a line from the tile's corner to 2,000 tiny loops crowded in 16
// pixels at the middle, its work shared by its elements, is cut into pieces
// about the loops that each hold the work of what they hand Cairo, and no
// more than a piece may hold but where one cell alone holds more.
TEST(OVSVGGroupPieces, ASubpathsWorkLiesWhereItsElementsLie) {
    graphics::Path crowded;
    crowded.moveTo({0, 0});
    for (int loop = 0; loop < 2000; ++loop) {
        const graphics::Point at{248 + loop % 45 * 0.35, 248 + loop / 45 * 0.35};
        crowded.lineTo(at);
        crowded.curveTo({at.x + 0.3, at.y - 0.3}, {at.x - 0.3, at.y - 0.3}, at);
    }
    const std::vector<graphics::Path> paths{crowded};
    const auto size = std::uint32_t(crowded.elements().size());
    constexpr double kWorkAnElement = 100;
    OVSVGGroupPieces pieces(kTile, graphics::AffineTransform::identity(), paths, true, 2, 2);
    pieces.add(0, 0, size, crowded.boundingBox(), crowded.boundingBox().insetBy(-3, -3), {kWorkAnElement * size, 0, 0});
    const double most = kWorkAnElement * size / 16;
    const std::vector<Piece> cut = cutAll(pieces, most, 1e9);
    std::size_t handed = 0;
    for (const Piece& piece : cut) {
        handed += elementsHanded(piece);
        EXPECT_GE(piece.work, 0.9 * kWorkAnElement * double(elementsHanded(piece)) - 4 * kWorkAnElement)
            << "the work of what the piece hands, of " << piece.rect.minY() << " to " << piece.rect.maxY();
        EXPECT_TRUE(piece.work <= most || piece.rect.size.height <= 8) << piece.work;
    }
    EXPECT_LT(handed, 3 * size) << "each loop handed to a few pieces at most";
}
