#include "Platform/UI/Layers/TiledLayer.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Layers/Compositor.h"
#include "Platform/UI/Layers/LayerDelegate.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/View.h"
#include "Tests/Support/Gate.h"
#include "Tests/Support/HoldUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

using graphics::Color;
using graphics::Rect;
using ui::Layer;
using ui::TiledLayer;
using Pixel = graphics::Image::Pixel;

namespace {

// Paints each tile in the colour of the moment and notes where and on
// which thread it drew.
class TilePainter : public ui::LayerDelegate {
public:
    void drawLayer(Layer&, graphics::Context& context) override {
        const Rect rect = context.clipBoundingBox();
        {
            std::lock_guard lock(mutex);
            rects.push_back(rect);
            if (std::this_thread::get_id() == mainThread) ++onMainThread;
        }
        if (throws) throw std::runtime_error("cannot draw");
        context.setFillColor(colour);
        context.fill(rect);
    }

    std::mutex mutex;
    std::vector<Rect> rects;
    int onMainThread = 0;
    std::atomic<bool> throws = false;
    Color colour = Color::red();
    const std::thread::id mainThread = std::this_thread::get_id();
};

// Red and blue stripes three points wide: any filter shows.
class StripesPainter : public ui::LayerDelegate {
public:
    void drawLayer(Layer&, graphics::Context& context) override {
        const Rect rect = context.clipBoundingBox();
        context.setFillColor(Color::red());
        context.fill(rect);
        context.setFillColor(Color::blue());
        for (double x = std::floor(rect.minX() / 6) * 6; x < rect.maxX(); x += 6)
            context.fill({x, rect.minY(), 3, rect.size.height});
    }
};

// Paints each tile red, but holds the tile over `held` (every tile, with
// none) until the gate opens.
class HeldTilePainter : public ui::LayerDelegate {
public:
    explicit HeldTilePainter(std::optional<graphics::Point> held) : held_(held) {}
    void drawLayer(Layer&, graphics::Context& context) override {
        const Rect rect = context.clipBoundingBox();
        if (!held_ || rect.containsPoint(*held_)) {
            ++holding;
            gate.waitUntilOpen();
        }
        context.setFillColor(Color::red());
        context.fill(rect);
    }

    testsupport::Gate gate;
    std::atomic<int> holding = 0;

private:
    const std::optional<graphics::Point> held_;
};

// A view of tiles whose drawing waits at the gate; notes when it ends and on
// which thread.
class HeldTiledView : public ui::View {
public:
    explicit HeldTiledView(testsupport::Gate& gate)
        : ui::View({0, 0, 256, 256}, std::make_shared<TiledLayer>()), gate_(gate) {}
    ~HeldTiledView() override {
        endedOn = std::this_thread::get_id();
        ended = true;
    }
    void drawRect(const Rect&) override {
        ++drawing;
        gate_.waitUntilOpen();
    }

    static inline std::atomic<int> drawing = 0;
    static inline std::atomic<bool> ended = false;
    static inline std::thread::id endedOn;

private:
    testsupport::Gate& gate_;
};

// Opens the gate when it goes, so that no worker stays held when a test fails.
struct LetGo {
    testsupport::Gate& gate;
    ~LetGo() { gate.open(); }
};

// The largest difference of two pictures' channels, 0…255.
int largestDifference(const std::vector<std::uint32_t>& one, const std::vector<std::uint32_t>& other) {
    if (one.size() != other.size()) return 255;
    int largest = 0;
    for (std::size_t i = 0; i < one.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            largest = std::max(largest, std::abs(int((one[i] >> shift) & 0xFF) - int((other[i] >> shift) & 0xFF)));
    return largest;
}

// The mean difference of two pictures' channels, 0…255.
double meanDifference(const std::vector<std::uint32_t>& one, const std::vector<std::uint32_t>& other) {
    if (one.size() != other.size() || one.empty()) return 255;
    double sum = 0;
    for (std::size_t i = 0; i < one.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            sum += std::abs(int((one[i] >> shift) & 0xFF) - int((other[i] >> shift) & 0xFF));
    return sum / (one.size() * 4.0);
}

class TiledLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        layer->setBounds({0, 0, 1000, 600});
        layer->setPosition({500, 300});
        layer->setTileSize({256, 256});
        layer->setDelegate(painter);
    }
    graphics::ImagePtr render(double scale = 1) { return ui::Renderer(scale).renderLayer(*layer); }

    ui::Layer::EngineScope noEngine_{nullptr};
    std::shared_ptr<TilePainter> painter = std::make_shared<TilePainter>();
    std::shared_ptr<TiledLayer> layer = std::make_shared<TiledLayer>();
};

const Pixel kClear{0, 0, 0, 0};
const Pixel kRed{255, 0, 0, 255};
const Pixel kBlue{0, 0, 255, 255};

} // namespace

TEST_F(TiledLayerTest, LevelOfDetailFollowsTheScreenScale) {
    // Eight levels, three of them magnified: 8, 4, 2, 1, 1/2, 1/4, 1/8, 1/16.
    layer->setLevelsOfDetail(8);
    layer->setLevelsOfDetailBias(3);
    struct Case {
        double pixelsPerPoint;
        std::size_t level;
    };
    for (const Case& c : std::vector<Case>{
             {100, 0}, {8, 0}, {5, 0}, {4, 1}, {2, 2}, {1.5, 2}, {1, 3}, {0.3, 4}, {0.0625, 7}, {0.001, 7}})
        EXPECT_EQ(layer->levelForScale(c.pixelsPerPoint), c.level) << c.pixelsPerPoint;
    EXPECT_DOUBLE_EQ(layer->scaleOfLevel(0), 8);
    EXPECT_DOUBLE_EQ(layer->scaleOfLevel(7), 1.0 / 16);
    // A bias beyond the levels is cut to them.
    layer->setLevelsOfDetail(2);
    EXPECT_EQ(layer->levelsOfDetailBias(), 1u);
}

TEST_F(TiledLayerTest, TilesAreDrawnOnWorkerThreadsAndCompositedOnceDrawn) {
    // Nothing is cached at first: the first rendering only queues the tiles.
    const auto first = render();
    EXPECT_EQ(first->pixelAt(10, 10), kClear);
    TiledLayer::drainTileQueue();
    EXPECT_EQ(layer->pendingTileCount(), 0u);
    // Four columns (the last 232 wide) by three rows (the last 88 high).
    EXPECT_EQ(layer->cachedTileCount(), 12u);
    EXPECT_EQ(painter->onMainThread, 0);
    std::vector<Rect> rects = painter->rects;
    ASSERT_EQ(rects.size(), 12u);
    EXPECT_NE(std::find(rects.begin(), rects.end(), Rect{768, 512, 232, 88}), rects.end());

    const auto second = render();
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {255, 255}, {256, 256}, {999, 599}})
        EXPECT_EQ(second->pixelAt(x, y), kRed) << x << ", " << y;
    // Drawn tiles are not drawn again.
    render();
    TiledLayer::drainTileQueue();
    EXPECT_EQ(painter->rects.size(), 12u);
}

// The queue tells it is idle only once the last tile has landed, so that a
// host waiting for the picture to settle does not take a half-drawn one.
TEST_F(TiledLayerTest, TheQueueIsIdleOnlyOnceEveryTileHasLanded) {
    TiledLayer::drainTileQueue();
    EXPECT_TRUE(TiledLayer::isTileQueueIdle()) << "nothing queued";
    const auto holder = std::make_shared<HeldTilePainter>(graphics::Point{300, 300});
    const LetGo letGo{holder->gate};
    layer->setDelegate(holder);
    render();
    ASSERT_TRUE(testsupport::holdUntil([&] { return layer->pendingTileCount() == 1; }, std::chrono::seconds(60)))
        << "the tiles but the held one did not land";
    EXPECT_FALSE(TiledLayer::isTileQueueIdle()) << "a tile is being drawn";
    holder->gate.open();
    ASSERT_TRUE(testsupport::holdUntil([] { return TiledLayer::isTileQueueIdle(); }, std::chrono::seconds(60)))
        << "the queue did not become idle";
    EXPECT_EQ(layer->pendingTileCount(), 0u);
    EXPECT_EQ(layer->cachedTileCount(), 12u);
}

TEST_F(TiledLayerTest, MarkingForDisplayDropsTheTilesAndLateOnesAreNotKept) {
    render();
    TiledLayer::drainTileQueue();
    painter->colour = Color::blue();
    layer->setNeedsDisplay();
    // The stale tiles are gone; the fresh ones arrive with the queue.
    EXPECT_EQ(render()->pixelAt(10, 10), kClear);
    TiledLayer::drainTileQueue();
    EXPECT_EQ(render()->pixelAt(10, 10), kBlue);
}

TEST_F(TiledLayerTest, AFinerLevelShowsTheCoarserTilesUntilItsOwnArrive) {
    layer->setLevelsOfDetail(2);
    layer->setLevelsOfDetailBias(1); // scales 2 and 1
    render(1);
    TiledLayer::drainTileQueue();
    const std::size_t coarse = layer->cachedTileCount();
    painter->colour = Color::blue(); // only the finer tiles will be blue
    const auto zoomed = render(2);
    EXPECT_EQ(zoomed->pixelAt(100, 100), kRed);
    TiledLayer::drainTileQueue();
    EXPECT_EQ(render(2)->pixelAt(100, 100), kBlue);
    EXPECT_GT(layer->cachedTileCount(), coarse);
}

// The main thread lets a view go while a worker draws its tile: the view
// ends once the tile is drawn, on the main thread, not under the worker.
TEST_F(TiledLayerTest, AViewLetGoWhileItsTileIsDrawnEndsOnceItIsDrawn) {
    testsupport::Gate gate;
    const LetGo letGo{gate};
    HeldTiledView::drawing = 0;
    HeldTiledView::ended = false;
    auto view = std::make_shared<HeldTiledView>(gate);
    static_cast<TiledLayer&>(*view->layer()).setTileSize({256, 256});
    ui::Renderer(1).renderLayer(*view->layer());
    ASSERT_TRUE(testsupport::holdUntil([] { return HeldTiledView::drawing > 0; })) << "no worker began the view's tile";

    view.reset();
    EXPECT_FALSE(HeldTiledView::ended) << "the view ended while a worker was drawing it";
    gate.open();
    TiledLayer::drainTileQueue();
    ASSERT_TRUE(
        foundation::RunLoop::main().runUntil([] { return HeldTiledView::ended.load(); }, std::chrono::seconds(10)))
        << "the view did not end once its tile was drawn";
    EXPECT_EQ(HeldTiledView::endedOn, std::this_thread::get_id());
}

TEST_F(TiledLayerTest, ATileWhoseDrawingThrowsLeavesTheWorkersRunning) {
    painter->throws = true;
    render();
    TiledLayer::drainTileQueue();
    painter->throws = false;
    layer->setNeedsDisplay();
    render();
    TiledLayer::drainTileQueue();
    EXPECT_EQ(render()->pixelAt(500, 300), kRed);
}

TEST_F(TiledLayerTest, PresentationCopiesShareTheTiles) {
    render();
    TiledLayer::drainTileQueue();
    const auto copy = std::dynamic_pointer_cast<TiledLayer>(layer->copyLayer());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->cachedTileCount(), layer->cachedTileCount());
    // Settings that change the tiles drop them.
    layer->setTileSize({128, 128});
    EXPECT_EQ(layer->cachedTileCount(), 0u);
    layer->setTileSize({0.5, 128});
    EXPECT_EQ(layer->tileSize(), (graphics::Size{128, 128}));
}

// A compositor's frames favour speed in motion: tiles that turn or shrink
// from one frame to the next are drawn roughly, and exactly again in the
// next frames though nothing else changed (shrunk ones a few a frame); then
// frames draw nothing.
TEST_F(TiledLayerTest, TilesThatTurnOrShrinkAreDrawnRoughlyWhileMovingAndExactlyAtRest) {
    const auto stripes = std::make_shared<StripesPainter>();
    layer->setDelegate(stripes);
    const auto root = std::make_shared<Layer>();
    root->setFrame({0, 0, 1000, 600});
    root->addSublayer(layer);
    ui::Compositor compositor(1);
    const auto draws = [&] {
        const std::size_t drawn = compositor.framesDrawn();
        compositor.renderLayer(*root);
        return compositor.framesDrawn() > drawn;
    };
    const auto exact = [&] { return ui::Renderer(1).renderLayer(*root)->pixels(); };
    draws();
    TiledLayer::drainTileQueue();
    ASSERT_TRUE(draws());
    EXPECT_EQ(compositor.image()->pixels(), exact());
    EXPECT_FALSE(draws());

    const struct {
        const char* motion;
        ui::Transform3D transform;
        // A shrunk tile at rest is shrunk once to its whole pixels and put
        // on whole pixels: a fraction of a pixel from where the renderer
        // puts it, and sampled twice.
        double atRest;
        int framesMore;
    } motions[] = {
        {"turned", ui::Transform3D::makeRotation(0.3, 0, 0, 1), 0, 0},
        {"shrunk", ui::Transform3D::makeScale(0.7, 0.7), 8, 2},
    };
    for (const auto& motion : motions) {
        layer->setTransform(motion.transform);
        ASSERT_TRUE(draws()) << motion.motion;
        EXPECT_NE(compositor.image()->pixels(), exact()) << motion.motion << ": roughly";
        ASSERT_TRUE(draws()) << motion.motion << ": at rest, nothing else changed";
        // The twelve tiles are shrunk a few a frame.
        int more = 0;
        while (more < 10 && draws()) ++more;
        EXPECT_LE(more, motion.framesMore) << motion.motion;
        EXPECT_LE(meanDifference(compositor.image()->pixels(), exact()), motion.atRest) << motion.motion;
        EXPECT_FALSE(draws()) << motion.motion;
    }
}

// A large screen of turned tiles is drawn in bands of rows at once on the
// tile workers and this thread. With every worker busy drawing tiles, this
// thread draws every band itself rather than wait for them; the picture is
// the same pixel for pixel, at either scale, at any angle, with any filter,
// and but for a level here and there the one drawn whole (see
// graphics::Context::drawInBands).
TEST_F(TiledLayerTest, TurnedTilesAreDrawnInBandsTheSameByOneThreadOrMany) {
    const auto stripes = std::make_shared<StripesPainter>();
    layer->setDelegate(stripes);
    const struct Case {
        double scale;
        double angle;
        graphics::InterpolationQuality quality;
    } cases[] = {
        {1, 0.3, graphics::InterpolationQuality::Default}, {1, -1.1, graphics::InterpolationQuality::Default},
        {1, 2.5, graphics::InterpolationQuality::None},    {2, 0.3, graphics::InterpolationQuality::Default},
        {2, 1.5808, graphics::InterpolationQuality::None}, {2, -2.9, graphics::InterpolationQuality::Low},
    };
    // As a frame of the compositor draws it: turned about the middle,
    // clipped to whole pixels.
    const auto drawInto = [&](graphics::Context& context, const Case& c) {
        context.clipToRect({101, 37, 700, 500});
        context.setInterpolationQuality(c.quality);
        context.translateCTM(500, 300);
        context.rotateCTM(c.angle);
        context.translateCTM(-500, -300);
        layer->drawTiles(context);
    };
    const auto draw = [&](const Case& c) {
        graphics::Context context({1000, 600}, c.scale);
        const std::size_t banded = layer->drawingsInBands();
        drawInto(context, c);
        EXPECT_EQ(layer->drawingsInBands(), banded + 1) << c.scale << "x at " << c.angle << ": not drawn in bands";
        return context.makeImage();
    };
    // Through someone else's Cairo context: whole, on this thread.
    const auto drawWhole = [&](const Case& c) {
        graphics::Context bitmap({1000, 600}, c.scale);
        {
            graphics::Context context(bitmap.cairo(), c.scale);
            drawInto(context, c);
        }
        return bitmap.makeImage();
    };
    {
        graphics::Context queuing({1000, 600}, 1);
        drawInto(queuing, cases[0]);
        TiledLayer::drainTileQueue();
    }

    // Tiles of another layer that hold every worker.
    const unsigned workers = std::max(2u, std::thread::hardware_concurrency());
    const auto holder = std::make_shared<HeldTilePainter>(std::nullopt);
    const LetGo letGo{holder->gate};
    const auto busy = std::make_shared<TiledLayer>();
    busy->setBounds({0, 0, 256.0 * workers, 256});
    busy->setDelegate(holder);
    ui::Renderer(1).renderLayer(*busy);
    ASSERT_TRUE(testsupport::holdUntil([&] { return holder->holding == int(workers); }, std::chrono::seconds(60)))
        << "the tiles that keep every worker busy did not start";
    std::vector<graphics::ImagePtr> oneThread;
    for (const Case& c : cases) oneThread.push_back(draw(c));
    holder->gate.open();
    ASSERT_TRUE(testsupport::holdUntil([&] { return busy->pendingTileCount() == 0; }, std::chrono::seconds(60)))
        << "the held tiles did not land";

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const auto picture = draw(c);
        EXPECT_EQ(picture->pixelAt(int(500 * c.scale), int(300 * c.scale)).alpha, 255) << "the tiles show";
        EXPECT_TRUE(picture->pixels() == oneThread[i]->pixels()) << c.scale << "x at " << c.angle;
        EXPECT_LT(meanDifference(picture->pixels(), drawWhole(c)->pixels()), 0.03) << c.scale << "x at " << c.angle;
    }
}

// A tile that lands is drawn again where it lies in the frame and nowhere
// else: its rectangle, or the box around it turned, in whole pixels.
TEST_F(TiledLayerTest, ALandedTileDamagesOnlyItsRectangleOfTheFrame) {
    foundation::ManualClock::Scope clock;
    const struct {
        const char* layer;
        ui::Transform3D transform;
        double scale;
        int tolerance;
        bool castsOutline = false;
    } cases[] = {
        {"plain", ui::Transform3D(), 1, 0},
        {"turned", ui::Transform3D::makeRotation(0.3, 0, 0, 1), 2, 8},
        // A shadow of the content's outline changes wherever the content
        // does: the whole layer is drawn again.
        {"casting its outline", ui::Transform3D(), 1, 0, true},
    };
    const graphics::Point held{300, 300}; // in tile (1, 1)
    const Rect heldTile = layer->tileRect(0, 1, 1);
    for (const auto& c : cases) {
        const auto painter = std::make_shared<HeldTilePainter>(held);
        const LetGo letGo{painter->gate};
        const auto root = std::make_shared<Layer>();
        root->setFrame({0, 0, 1000, 600});
        root->setBackgroundColor(Color::white());
        root->addSublayer(layer);
        layer->setDelegate(painter);
        layer->setTransform(c.transform);
        layer->setShadowOpacity(c.castsOutline ? 0.5 : 0);
        layer->setNeedsDisplay();
        ui::Compositor compositor(c.scale);
        ASSERT_TRUE(compositor.renderLayer(*root));
        ASSERT_TRUE(testsupport::holdUntil([&] { return layer->pendingTileCount() == 1; }, std::chrono::seconds(60)))
            << c.layer << ": the tiles but the held one did not land";
        ASSERT_TRUE(compositor.renderLayer(*root));
        painter->gate.open();
        ASSERT_TRUE(testsupport::holdUntil([&] { return layer->pendingTileCount() == 0; }, std::chrono::seconds(60)))
            << c.layer << ": the held tile did not land";

        ASSERT_TRUE(compositor.renderLayer(*root));
        const Rect box = layer->convertRectToLayer(heldTile, root.get());
        const auto outward = [&](double edge, double (*round)(double)) { return round(edge * c.scale) / c.scale; };
        const Rect expected{outward(box.minX(), std::floor), outward(box.minY(), std::floor),
                            outward(box.maxX(), std::ceil) - outward(box.minX(), std::floor),
                            outward(box.maxY(), std::ceil) - outward(box.minY(), std::floor)};
        const Rect damage = c.castsOutline ? layer->frame().intersection(root->bounds()) : expected;
        EXPECT_TRUE(compositor.lastDamage().containsRect(damage))
            << c.layer << ": " << compositor.lastDamage().description();
        if (!c.castsOutline) {
            EXPECT_EQ(compositor.lastDamage(), expected.intersection(root->bounds()))
                << c.layer << ": " << compositor.lastDamage().description();
        }
        // Cairo samples turned tiles from the middle of the part it draws
        // again: a few levels off here and there, as in any frame that draws
        // part of a turned layer again.
        EXPECT_LE(largestDifference(compositor.image()->pixels(), ui::Renderer(c.scale).renderLayer(*root)->pixels()),
                  c.tolerance)
            << c.layer;
        layer->removeFromSuperlayer();
    }
}
