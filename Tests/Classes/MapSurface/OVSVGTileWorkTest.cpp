#include "Classes/MapSurface/OVSVGTileWork.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/ImageContext.h"
#include "Platform/Graphics/Path.h"

#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <mutex>
#include <numbers>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::uint64_t workOf(OVSVGTileWork& work, const graphics::Path& path) {
    const std::uint64_t before = work.work();
    EXPECT_TRUE(work.admit(path.elements()));
    return work.work() - before;
}

graphics::Path line(graphics::Point from, graphics::Point to) {
    graphics::Path path;
    path.moveTo(from);
    path.lineTo(to);
    return path;
}

// What `path` costs alone in a tile of 512 pixels, filled or stroked.
std::uint64_t costInTile(const graphics::Path& path, double strokeWidth = 0,
                         graphics::LineCap cap = graphics::LineCap::Butt) {
    graphics::ImageContext canvas({512, 512}, false, 1);
    OVSVGTileWork work(canvas.context());
    work.beginPath(1, strokeWidth, cap);
    return workOf(work, path);
}

} // namespace

// Cairo clips a path's polygon to the tile: an edge above or below it is
// dropped, one beside it runs down its side and is stepped down the tile's
// 512 rows as one inside it is. A curve whose control points lie about the tile is
// flattened whole, one far from it drawn as its chord.
TEST(OVSVGTileWork, AnOutlineCostsTheRowsOfTheTileItRunsDownInsideOrBesideIt) {
    for (const double width : {0.0, 2.0}) {
        SCOPED_TRACE(width > 0 ? "stroked" : "filled");
        const std::uint64_t through = costInTile(line({256, -50}, {256, 600}), width);
        const std::uint64_t beside = costInTile(line({-100, -50}, {-100, 600}), width);
        const std::uint64_t above = costInTile(line({-100, -50}, {600, -50}), width);
        EXPECT_GE(beside, through / 4) << "beside the tile as through it, but for the pixels it paints";
        EXPECT_GT(beside, above + 512 * OVSVGTileWork::rowWork / 2) << "above the tile, its segment alone";
    }
    // A quarter circle of radius 2,000 about the tile's far corner, which
    // runs beside the tile, and the same far from it.
    graphics::Path about;
    about.moveTo({-1500, 512});
    about.curveTo({-1500, 512 - 0.5523 * 2000}, {500 - 0.5523 * 2000, -1488}, {500, -1488});
    const graphics::Path far = about.transformed(graphics::AffineTransform::makeTranslation(-5000, 5000));
    EXPECT_GT(costInTile(about), 20 * costInTile(far)) << "flattened into hundreds of pieces, against its chord";
}

// Each open end of a stroke is capped: a round cap is the pen's half turn,
// of more vertices the wider the pen, which Cairo steps down the rows as
// edges of their own; so tiny strokes with round caps cost several times
// those with butt caps, and more when wider.
TEST(OVSVGTileWork, RoundCapsCostThePensVerticesTheyTurnThrough) {
    const graphics::Path tiny = line({256, 256}, {257, 256});
    const std::uint64_t butt = costInTile(tiny, 4, graphics::LineCap::Butt);
    const std::uint64_t round = costInTile(tiny, 4, graphics::LineCap::Round);
    EXPECT_GT(round, 2 * butt);
    EXPECT_GT(costInTile(tiny, 16, graphics::LineCap::Round), round);
    // Beside the tile, Cairo leaves a round cap's vertices out, and steps
    // down the tile's rows what is left of it as it does a butt cap.
    const graphics::Path beside = line({-100, 256}, {-99, 256});
    const std::uint64_t roundBeside = costInTile(beside, 4, graphics::LineCap::Round);
    EXPECT_LT(roundBeside, round);
    EXPECT_GE(roundBeside, costInTile(beside, 4, graphics::LineCap::Butt)) << "round caps beside the tile, and butt";
}

// A miter sends an acute corner's tip out up to ten half widths (the
// limit) from the corner, and Cairo steps the two edges out to it down
// every row they span: a caret of 12 degrees stroked 20 pixels wide costs
// far more with miter joins than with bevel joins, whose corner spans no
// more than the stroke's width.
TEST(OVSVGTileWork, AMiterCostsTheRowsItsTipRunsDown) {
    graphics::Path caret;
    // Arms 100 pixels long, 12 degrees apart: the tip 96 pixels above the
    // apex.
    caret.moveTo({256 - 100 * std::tan(std::numbers::pi / 30), 300});
    caret.lineTo({256, 200});
    caret.lineTo({256 + 100 * std::tan(std::numbers::pi / 30), 300});
    const auto cost = [&](graphics::LineJoin join) {
        graphics::ImageContext canvas({512, 512}, false, 1);
        OVSVGTileWork work(canvas.context());
        work.beginPath(1, 20, graphics::LineCap::Butt, join);
        return workOf(work, caret);
    };
    const std::uint64_t miter = cost(graphics::LineJoin::Miter), bevel = cost(graphics::LineJoin::Bevel);
    EXPECT_GT(miter, bevel + 2 * 80 * std::uint64_t(OVSVGTileWork::rowWork))
        << "two edges down the tip's 80 rows and more";
}

// Cairo joins segments wherever a run of them turns: where a subpath closes
// (its last segment to its first), and about a point repeated on its grid
// of 1/256 pixel, whose segment it skips. The caret's miter costs as much
// drawn from its apex and closed by its base (an SVG polygon starting at its
// sharp corner), or with its apex repeated, as drawn open.
TEST(OVSVGTileWork, AMiterCountsWhereverCairoJoins) {
    const double spread = 100 * std::tan(std::numbers::pi / 30);
    const graphics::Point apex{256, 200}, left{256 - spread, 300}, right{256 + spread, 300};
    const auto through = [](std::initializer_list<graphics::Point> points, bool closed) {
        graphics::Path path;
        for (const graphics::Point point : points) {
            if (path.hasCurrentPoint()) path.lineTo(point);
            else path.moveTo(point);
        }
        if (closed) path.closeSubpath();
        return path;
    };
    const auto cost = [](const graphics::Path& caret, graphics::LineJoin join) {
        graphics::ImageContext canvas({512, 512}, false, 1);
        OVSVGTileWork work(canvas.context());
        work.beginPath(1, 20, graphics::LineCap::Butt, join);
        return std::int64_t(workOf(work, caret));
    };
    const auto miterOverBevel = [&](const graphics::Path& caret) {
        return cost(caret, graphics::LineJoin::Miter) - cost(caret, graphics::LineJoin::Bevel);
    };
    const std::int64_t open = miterOverBevel(through({left, apex, right}, false));
    ASSERT_GT(open, 2 * 80 * std::int64_t(OVSVGTileWork::rowWork)) << "the tip's rows and more";
    const struct {
        const char* name;
        graphics::Path caret;
    } cases[] = {
        {"closed from its apex", through({apex, left, right}, true)},
        {"closed from its apex, the apex repeated", through({apex, left, right, apex}, true)},
        {"open, the apex repeated", through({left, apex, apex, right}, false)},
        {"open, the apex repeated within the grid", through({left, apex, {apex.x + 1e-3, apex.y}, right}, false)},
        {"open, the apex halved about its grid point",
         through({left, {apex.x - 1.0 / 512, apex.y}, {apex.x + 1.0 / 512, apex.y}, right}, false)},
    };
    for (const auto& c : cases) EXPECT_GE(miterOverBevel(c.caret), open) << c.name;
}

// The box of a subpath the count admits holds every pixel its stroke
// paints, where the pieces of a tile are handed the subpaths that meet them:
// also where a curve meets a line at a sharp corner, which Cairo joins along
// the curve's tangent and the count along its first or last flattened piece.
TEST(OVSVGTileWork, TheAdmittedBoxHoldsEveryPixelItsStrokePaints) {
    const auto curve = [](std::initializer_list<graphics::Point> points) {
        const std::vector<graphics::Point> p(points);
        graphics::Path path;
        path.moveTo(p[0]);
        path.lineTo(p[1]);
        path.curveTo(p[2], p[3], p[4]);
        return path;
    };
    const struct {
        const char* name;
        graphics::Path path;
    } cases[] = {
        {"a curve back along the line", curve({{256, 100}, {256, 200}, {256.649, 197.071}, {256.5, 140}, {256, 100}})},
        {"a curve out of a line's end", curve({{200, 300}, {300, 300}, {200, 298}, {150, 250}, {150, 200}})},
    };
    for (const auto& c : cases) {
        graphics::ImageContext canvas({512, 512}, false, 1);
        graphics::Context& context = canvas.context();
        OVSVGTileWork work(context);
        work.beginPath(1, 10, graphics::LineCap::Butt, graphics::LineJoin::Miter);
        ASSERT_TRUE(work.admit(c.path.elements())) << c.name;
        const graphics::Rect box = work.admittedBox().insetBy(-1, -1);
        context.addPath(c.path);
        context.setLineWidth(10);
        context.setLineJoin(graphics::LineJoin::Miter);
        context.setMiterLimit(OVSVGTileWork::miterLimit);
        context.setStrokeColor(graphics::Color::black());
        context.strokePath();
        const auto image = canvas.image();
        int outside = 0, painted = 0;
        for (int y = 0; y < image->pixelHeight(); ++y)
            for (int x = 0; x < image->pixelWidth(); ++x) {
                if (image->pixelAt(x, y).alpha == 0) continue;
                ++painted;
                outside += !box.containsPoint({x + 0.5, y + 0.5});
            }
        EXPECT_GT(painted, 500) << c.name;
        EXPECT_EQ(outside, 0) << c.name << ": pixels painted outside the box";
    }
}

// The ink box of a subpath the count admits holds every pixel its stroke
// paints, and reaches no more than half a width and a pixel past them where
// the context stretches lengths alike along its axes: pieces of a tile are
// handed only the subpaths whose pixels reach them. A stroke 10 pixels
// wide.
TEST(OVSVGTileWork, TheInkBoxHoldsEveryPixelItsStrokePaintsAndLittleMore) {
    const auto through = [](std::initializer_list<graphics::Point> points, bool closed) {
        graphics::Path path;
        for (const graphics::Point point : points) path.isEmpty() ? path.moveTo(point) : path.lineTo(point);
        if (closed) path.closeSubpath();
        return path;
    };
    graphics::Path curved = through({{200, 300}, {300, 300}}, false);
    curved.curveTo({200, 298}, {150, 250}, {150, 200});
    const struct {
        const char* name;
        graphics::Path path;
        graphics::LineCap cap;
        graphics::LineJoin join;
        double turn;
        bool tight;
    } cases[] = {
        {"a level line, butt caps", through({{100, 200}, {400, 200}}, false), graphics::LineCap::Butt,
         graphics::LineJoin::Miter, 0, true},
        {"a slanted line, square caps", through({{100, 100}, {300, 300}}, false), graphics::LineCap::Square,
         graphics::LineJoin::Miter, 0, true},
        {"a zigzag, round joins and caps", through({{100, 300}, {150, 200}, {200, 300}, {250, 200}}, false),
         graphics::LineCap::Round, graphics::LineJoin::Round, 0, true},
        {"a closed caret, a miter's tip far out", through({{256, 100}, {230, 400}, {282, 400}}, true),
         graphics::LineCap::Butt, graphics::LineJoin::Miter, 0, true},
        {"a rectangle, miter joins", through({{100, 100}, {400, 100}, {400, 300}, {100, 300}}, true),
         graphics::LineCap::Butt, graphics::LineJoin::Miter, 0, true},
        {"a curve out of a line's end, miter joins", curved, graphics::LineCap::Butt, graphics::LineJoin::Miter, 0,
         false},
        {"a rectangle in a turned context", through({{100, 100}, {300, 100}, {300, 200}, {100, 200}}, true),
         graphics::LineCap::Butt, graphics::LineJoin::Miter, 0.3, false},
    };
    for (const auto& c : cases) {
        graphics::ImageContext canvas({512, 512}, false, 1);
        graphics::Context& context = canvas.context();
        context.translateCTM(256, 256);
        context.rotateCTM(c.turn);
        context.translateCTM(-256, -256);
        OVSVGTileWork work(context);
        work.beginPath(1, 10, c.cap, c.join);
        ASSERT_TRUE(work.admit(c.path.elements())) << c.name;
        const graphics::Rect box = work.admittedInk();
        context.addPath(c.path);
        context.setLineWidth(10);
        context.setLineCap(c.cap);
        context.setLineJoin(c.join);
        context.setMiterLimit(OVSVGTileWork::miterLimit);
        context.setStrokeColor(graphics::Color::black());
        context.strokePath();
        const auto image = canvas.image();
        int outside = 0;
        graphics::Rect painted = graphics::Rect::null();
        for (int y = 0; y < image->pixelHeight(); ++y)
            for (int x = 0; x < image->pixelWidth(); ++x) {
                if (image->pixelAt(x, y).alpha == 0) continue;
                const graphics::Rect pixel{double(x), double(y), 1, 1};
                painted = painted.unionWith(pixel);
                outside += !(pixel.maxX() > box.minX() && pixel.minX() < box.maxX() && pixel.maxY() > box.minY() &&
                             pixel.minY() < box.maxY());
            }
        ASSERT_FALSE(painted.isNull()) << c.name;
        EXPECT_EQ(outside, 0) << c.name << ": pixels painted outside the box";
        if (!c.tight) continue;
        // A butt cap ends where its line does; a box reaches half a width
        // about the points all the same.
        const double past = 5 + 1;
        EXPECT_GE(box.minX(), painted.minX() - past) << c.name;
        EXPECT_GE(box.minY(), painted.minY() - past) << c.name;
        EXPECT_LE(box.maxX(), painted.maxX() + past) << c.name;
        EXPECT_LE(box.maxY(), painted.maxY() + past) << c.name;
    }
}

// Each fill or stroke paints the area its subpaths cover, up to the tile's:
// painted over within one fill it counts once, by fills one after another
// each time; a path Cairo goes through three times costs more than once.
TEST(OVSVGTileWork, EachFillCostsTheAreaItPaintsAndEachPassItsPath) {
    graphics::ImageContext canvas({512, 512}, false, 1);
    // Its sides lie beyond the tile.
    const graphics::Path square = graphics::Path::withRect({-10, -10, 600, 600});
    OVSVGTileWork work(canvas.context());
    work.beginPath();
    const std::uint64_t painted = workOf(work, square);
    const std::uint64_t paintedOver = workOf(work, square);
    EXPECT_GT(painted, 2 * paintedOver) << "a tile of pixels, against its edges";
    for (int fill = 0; fill < 10; ++fill) {
        work.beginPath();
        EXPECT_EQ(workOf(work, square), painted) << "fill " << fill;
    }
    work.beginPath(3);
    EXPECT_GT(workOf(work, square), painted);
}

// A picture larger than a tile may spend the work of the tiles it covers,
// up to its most: a larger picture of a plan draws no less than a smaller.
TEST(OVSVGTileWork, APictureSpendsTheWorkOfTheTilesItCovers) {
    const auto spendable = [](double side) {
        graphics::ImageContext canvas({side, side}, false, 1);
        OVSVGTileWork work(canvas.context());
        // One square over the picture after another until one does not fit.
        const graphics::Path square = graphics::Path::withRect({0, 0, side, side});
        while (!work.isSpent()) {
            work.beginPath();
            work.admit(square.elements());
        }
        return work.work();
    };
    const std::uint64_t tile = spendable(512);
    EXPECT_LE(tile, OVSVGTileWork::maximumWork);
    EXPECT_GT(tile, OVSVGTileWork::maximumWork * 9 / 10);
    EXPECT_LE(spendable(256), OVSVGTileWork::maximumWork) << "a smaller tile spends as much as a whole one";
    EXPECT_GT(spendable(1024), 3 * tile) << "four tiles";
    // A picture of 64 tiles spends the work of 16.
    const std::uint64_t most = OVSVGTileWork::maximumTiles * OVSVGTileWork::maximumWork;
    const std::uint64_t large = spendable(4096);
    EXPECT_LE(large, most) << "at most " << OVSVGTileWork::maximumTiles << " tiles";
    EXPECT_GT(large, most * 9 / 10);
}

namespace {

constexpr double kShadowBlur = 4;

// What `path` costs alone, filled in a picture of `size` pixels, with the
// context's shadow or alpha set by `style`: each of its subpaths admitted
// in turn, as a group adds them.
std::uint64_t costOfPass(graphics::Size size, const graphics::Path& path,
                         const std::function<void(graphics::Context&)>& style) {
    graphics::ImageContext canvas(size, false, 1);
    graphics::Context& context = canvas.context();
    style(context);
    OVSVGTileWork work(context);
    work.beginPath(context.pathPasses(), 0, {}, {}, kShadowBlur);
    const std::span<const graphics::PathElement> elements(path.elements());
    for (std::size_t start = 0; start < elements.size();) {
        std::size_t end = start + 1;
        while (end < elements.size() && elements[end].type != graphics::ElementType::MoveTo) ++end;
        EXPECT_TRUE(work.admit(elements.subspan(start, end - start)));
        start = end;
    }
    return work.work();
}

void plain(graphics::Context&) {}
void shadowed(graphics::Context& context) { context.setShadow({2, 2}, kShadowBlur, graphics::Color{0, 0, 0, 0.5}); }
void faded(graphics::Context& context) { context.setAlpha(0.5); }

} // namespace

// Cairo draws a path that casts a shadow or is drawn through a group into a
// canvas as large as the path's extent in the tile, and clears, blurs and
// composites all of it, however little the shapes cover: a path of two
// tiny squares at opposite corners of the tile, or of two empty ones, costs
// far more than one tiny square, and than the same squares drawn plainly.
TEST(OVSVGTileWork, AShadowOrAGroupCostsThePixelsOfItsCanvasInTheTile) {
    const auto corners = [](double side) {
        graphics::Path path = graphics::Path::withRect({0, 0, side, side});
        path.addPath(graphics::Path::withRect({512 - side, 512 - side, side, side}));
        return path;
    };
    const graphics::Path tiny = graphics::Path::withRect({0, 0, 1, 1});
    const graphics::Size tile{512, 512};
    for (const auto& [name, style] : {std::pair{"shadowed", &shadowed}, std::pair{"faded", &faded}}) {
        SCOPED_TRACE(name);
        for (const double side : {1.0, 0.0}) {
            SCOPED_TRACE(side > 0 ? "tiny squares" : "empty squares");
            const std::uint64_t pass = costOfPass(tile, corners(side), *style);
            EXPECT_GT(pass, 20 * costOfPass(tile, tiny, *style)) << "against one tiny square";
            EXPECT_GT(pass, 20 * costOfPass(tile, corners(side), plain)) << "against the squares drawn plainly";
        }
    }
}

// A group of a whole picture 4,096 pixels wide, too large for the
// allocator to keep, is mapped afresh and composited from far beyond the
// processor's caches: it costs far more a pixel than one of a picture
// 1,024 pixels wide (Cairo took about 0.37 s for each, against 0.27 ms).
TEST(OVSVGTileWork, AGroupTooLargeToBeKeptCostsMoreAPixel) {
    const auto perPixel = [](double side) {
        graphics::Path corners = graphics::Path::withRect({0, 0, 1, 1});
        corners.addPath(graphics::Path::withRect({side - 1, side - 1, 1, 1}));
        return double(costOfPass({side, side}, corners, faded)) / (side * side);
    };
    EXPECT_GT(perPixel(4096), 4 * perPixel(1024));
}

// A shadow is made band by band of rows, each band's plane no larger than
// its rows: the pixels of a picture's shadow count once, not once for each
// band. A square over a picture 16 bands tall costs no more for each of its
// pixels than one over a tile of two.
TEST(OVSVGTileWork, AShadowsPixelsCountOnceHoweverManyBandsItIsMadeIn) {
    const auto perPixel = [](graphics::Size size) {
        const graphics::Path square = graphics::Path::withRect({0, 0, size.width, size.height});
        return double(costOfPass(size, square, shadowed)) / (size.width * size.height);
    };
    const double tile = perPixel({512, 512}), tall = perPixel({512, 4096});
    EXPECT_LT(tall, 1.25 * tile) << "for each pixel, 16 bands against 2";
}

// Coordinates at the ends of what a double holds, whose differences and
// sums run out of range though the points do not: each path is counted
// (not walked for ever), costing at least its elements and a segment, as a
// curve too (not cut into pieces that cost nothing), and a join between
// such segments too: the tile goes on after it. Counted in a child that an
// alarm ends, so that a count that never ends fails the test rather than
// hanging it.
TEST(OVSVGTileWork, PathsAtTheEndsOfTheDoublesRangeAreCountedAsAnyOther) {
    constexpr double far = std::numeric_limits<double>::max() / 1.5;
    graphics::Path curve;
    curve.moveTo({far, 10});
    curve.curveTo({far, 20}, {-far, 30}, {-far, 40});
    graphics::Path corner = line({-far, -far}, {100, 100});
    corner.lineTo({far, -far});
    const struct {
        const char* name;
        graphics::Path path;
    } cases[] = {
        {"a line across the range", line({far, 10}, {-far, 10})},
        {"a line across the range, slanted", line({far, far}, {-far, -far})},
        {"a line down the range", line({10, far}, {10, -far})},
        {"a line from the end of the range into the tile", line({far, 10}, {100, 100})},
        {"a curve across the range", curve},
        {"a corner in the tile between the ends of the range", corner},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(30);
            int failures = 0;
            for (const auto& c : cases) {
                for (const double width : {0.0, 2.0}) {
                    for (const graphics::LineJoin join : {graphics::LineJoin::Miter, graphics::LineJoin::Round}) {
                        graphics::ImageContext canvas({512, 512}, false, 1);
                        OVSVGTileWork work(canvas.context());
                        work.beginPath(1, width, graphics::LineCap::Butt, join);
                        const bool admitted = work.admit(c.path.elements());
                        const std::uint64_t least =
                            c.path.elements().size() * OVSVGTileWork::elementWork + OVSVGTileWork::fillSegmentWork;
                        const bool goesOn = work.admit(line({10, 10}, {20, 20}).elements());
                        if (!admitted || work.work() < least || !goesOn) {
                            std::fprintf(stderr, "%s, %g wide, %s joins: %s, work %llu%s\n", c.name, width,
                                         join == graphics::LineJoin::Round ? "round" : "miter",
                                         admitted ? "admitted" : "left out",
                                         static_cast<unsigned long long>(work.work()),
                                         goesOn ? "" : ", the tile cut after it");
                            ++failures;
                        }
                    }
                }
            }
            std::_Exit(failures);
        },
        ::testing::ExitedWithCode(0), "")
        << "each path counted within 30 s, costing its elements and a segment";
}

namespace {

// The calling thread's processor time, read apart from the installed clock.
double ownProcessorTime() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

} // namespace

// The backstop reads the drawing thread's own processor time, on the system
// clock and on the manual clock the demo's hosts and the frame benchmark
// install: not the wall clock nor the process's time, which move while the
// drawing thread waits for another that works. It ends the drawing once
// the drawing thread itself has spent its time. On real threads.
TEST(OVSVGTileWork, ADrawingEndsForItsOwnThreadsTimeAlone) {
    // 0.1 s of the drawing thread's time.
    constexpr std::uint64_t bound = 50'000'000;
    const double backstop = double(bound) * OVSVGTileWork::secondsPerBoundWork;
    for (const bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "a manual clock" : "the system clock");
        std::optional<foundation::ManualClock::Scope> clock;
        if (manual) clock.emplace();
        std::mutex mutex;
        std::condition_variable changed;
        bool made = false, worked = false, released = false, endedWaiting = true, ended = false;
        double spent = 0;
        std::thread drawing([&] {
            const double start = ownProcessorTime();
            graphics::ImageContext canvas({64, 64}, false, 1);
            OVSVGTileWork work(canvas.context(), bound);
            {
                std::unique_lock lock(mutex);
                made = true;
                changed.notify_all();
                released = changed.wait_for(lock, std::chrono::seconds(120), [&] { return worked; });
            }
            endedWaiting = work.endsForTime();
            while (!work.endsForTime() && ownProcessorTime() - start < 5 * backstop) {}
            ended = work.endedForTime();
            spent = ownProcessorTime() - start;
        });
        {
            std::unique_lock lock(mutex);
            EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(120), [&] { return made; }))
                << "the drawing thread made its count";
        }
        // This thread works three times the backstop while the drawing one waits.
        for (const double start = ownProcessorTime(); ownProcessorTime() - start < 3 * backstop;) {}
        {
            std::lock_guard lock(mutex);
            worked = true;
        }
        changed.notify_all();
        drawing.join();
        ASSERT_TRUE(released) << "the drawing thread was released";
        EXPECT_FALSE(endedWaiting) << "ended for the time another thread worked while it waited";
        EXPECT_TRUE(ended) << "not ended after its thread spent " << spent << " s";
        EXPECT_GE(spent, backstop) << "ended before its thread spent its time";
    }
}
