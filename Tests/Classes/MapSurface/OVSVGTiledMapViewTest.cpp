#include "Classes/MapSurface/OVSVGTiledMapView.h"

#include "Classes/Core/Resources/OVResources.h"

#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "EmbeddedLibs/svgreader/SVGParser.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Views/Window.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Samples/FloorPlans/SyntheticBuilding.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <string>
#include <vector>

using graphics::Size;
using testsupport::Reply;

namespace {

// Reports a view port and records what the view tells it.
class RecordingDelegate : public OVSVGTiledMapViewDelegate {
public:
    Size viewportSizeForSVGTiledMapView(OVSVGTiledMapView&) override { return viewport; }
    void SVGTiledMapViewDidLoad(OVSVGTiledMapView&) override { events.push_back("loaded"); }
    void SVGTiledMapView(OVSVGTiledMapView&, const foundation::ErrorPtr& e) override {
        events.push_back("failed");
        error = e;
    }

    Size viewport{400, 300};
    std::vector<std::string> events;
    foundation::ErrorPtr error;
};

const char* const kSmallPlan = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
  <g id="rooms"><rect x="10" y="10" width="80" height="80" fill="#3366cc"/></g>
</svg>)";

// A plan whose reading logs a message (an element the reader skips).
const char* const kLoggingPlan = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
  <g id="rooms"><rect x="10" y="10" width="80" height="80" fill="#3366cc"/><metadata/></g>
</svg>)";

// Holds the reader at its first message until the test lets it go, or half
// a minute has passed: a reader on the main thread would hold the run loop
// that has to let it go.
class HeldLog : public SVGLog {
public:
    // Pumps the run loop until the reader waits here (half a minute at most).
    bool readerWaits() {
        return foundation::RunLoop::main().runUntil(
            [this] {
                foundation::MutexLock lock(mutex_);
                return reached_;
            },
            std::chrono::seconds(30));
    }
    void letGo() {
        {
            foundation::MutexLock lock(mutex_);
            letGo_ = true;
        }
        changed_.notify_all();
    }
    bool heldTheMainThread() const {
        foundation::MutexLock lock(mutex_);
        return onMainThread_;
    }

protected:
    void write(const std::string&) override {
        foundation::MutexLock lock(mutex_);
        if (reached_) return;
        reached_ = true;
        onMainThread_ = foundation::RunLoop::isMainThread();
        lock.waitFor(changed_, std::chrono::seconds(30), [this]() REQUIRES(mutex_) { return letGo_; });
    }

private:
    mutable foundation::Mutex mutex_;
    std::condition_variable changed_;
    bool reached_ GUARDED_BY(mutex_) = false;
    bool letGo_ GUARDED_BY(mutex_) = false;
    bool onMainThread_ GUARDED_BY(mutex_) = false;
};

// Records, for views of several floors, which floor loaded or failed when.
class FloorDelegate : public OVSVGTiledMapViewDelegate {
public:
    FloorDelegate(std::string floor, std::vector<std::string>& order) : floor_(std::move(floor)), order_(order) {}
    Size viewportSizeForSVGTiledMapView(OVSVGTiledMapView&) override { return {400, 300}; }
    void SVGTiledMapViewDidLoad(OVSVGTiledMapView&) override { order_.push_back(floor_ + " loaded"); }
    void SVGTiledMapView(OVSVGTiledMapView&, const foundation::ErrorPtr&) override {
        order_.push_back(floor_ + " failed");
    }

private:
    std::string floor_;
    std::vector<std::string>& order_;
};

class OVSVGTiledMapViewTest : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    // The floor textures come from the kit's resource bundle, whatever an
    // earlier test of the program set.
    void SetUp() override {
        testsupport::useKitResources();
        server.reply("GET", "/plan.svg", Reply{.body = kSmallPlan, .contentType = "image/svg+xml"});
    }
    void TearDown() override { ui::TiledLayer::drainTileQueue(); }

    static OVMapPtr mapRecord(Size size, Size meterSize, const std::string& url) {
        auto map = std::make_shared<OVMap>();
        map->setSize(size);
        map->setMeterSize(meterSize);
        map->setSvgURL(net::URL::fromString(url));
        return map;
    }

    // A view for the record, loaded (or failed) with the delegate's answers.
    OVSVGTiledMapViewPtr load(const OVMapPtr& map) {
        auto view = OVSVGTiledMapView::create(map);
        view->setDelegate(delegate);
        EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return !delegate->events.empty(); }));
        return view;
    }

    foundation::ManualClock::Scope clock;
    OVResources::Library::Scope library;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

} // namespace

TEST_F(OVSVGTiledMapViewTest, SetUpFollowsTheMapAndTheViewPort) {
    struct Case {
        Size mapSize, viewport;
        std::size_t levels;
    };
    // t halvings bring the map into the view port; three magnified levels and the 1:1 one follow.
    for (const Case& c : std::vector<Case>{{{4000, 3000}, {400, 300}, 8},
                                           {{100, 100}, {400, 300}, 4},
                                           {{4000, 300}, {400, 300}, 8},
                                           {{401, 300}, {400, 300}, 5}}) {
        delegate->events.clear();
        delegate->viewport = c.viewport;
        const auto view =
            load(mapRecord(c.mapSize, {c.mapSize.width / 10, c.mapSize.height / 10}, server.baseURL() + "plan.svg"));
        ASSERT_EQ(delegate->events, std::vector<std::string>{"loaded"});
        EXPECT_EQ(view->frame(), (graphics::Rect{{0, 0}, c.mapSize}));
        // Not in a window yet: set up on demand, as layout does.
        view->setupTiledLayer();
        EXPECT_EQ(view->tiledLayer().levelsOfDetail(), c.levels) << c.mapSize.width;
        EXPECT_EQ(view->tiledLayer().levelsOfDetailBias(), 3u);
        EXPECT_EQ(view->tiledLayer().tileSize(), (Size{512, 512})) << "256 points of a scale-2 screen";
        EXPECT_EQ(view->svgMap()->viewport(), c.viewport);
        EXPECT_DOUBLE_EQ(view->svgMap()->mapScale(), 10);
    }
}

TEST_F(OVSVGTiledMapViewTest, AViewPortUnderAThousandthChangesNothingAndTheScreenScaleSizesTiles) {
    const auto view = load(mapRecord({1000, 800}, {100, 80}, server.baseURL() + "plan.svg"));
    view->setupTiledLayer();
    delegate->viewport = {0.0005, 500};
    view->setupTiledLayer();
    EXPECT_EQ(view->svgMap()->viewport(), (Size{400, 300}));

    graphics::Screen::Scope screen;
    screen->setScale(3);
    delegate->viewport = {400, 300};
    view->setupTiledLayer();
    EXPECT_EQ(view->tiledLayer().tileSize(), (Size{768, 768}));
}

TEST_F(OVSVGTiledMapViewTest, FailuresReachTheDelegateAsFailures) {
    const std::string plan = kSmallPlan;
    struct Case {
        const char* name;
        Reply reply;
        std::string says = ""; // in the error's description
    };
    for (const Case& c : std::vector<Case>{
             {"HTTP error", {.status = 404, .body = "{}"}},
             {"not SVG", {.body = "plain words", .contentType = "image/svg+xml"}, "XML error at line 1: "},
             {"truncated SVG",
              {.body = plan.substr(0, plan.size() - 20), .contentType = "image/svg+xml"},
              "XML error at line 2: "},
             {"not an image", {.body = plan, .contentType = "text/plain"}},
             {"nothing to draw",
              {.body = R"(<svg width="100" height="100"><rect width="80" height="80"/></svg>)",
              .contentType = "image/svg+xml"},
              "no named top-level layer"},
         }) {
        server.reply("GET", "/bad.svg", c.reply);
        delegate->events.clear();
        const auto view = load(mapRecord({100, 100}, {10, 10}, server.baseURL() + "bad.svg"));
        EXPECT_EQ(delegate->events, std::vector<std::string>{"failed"}) << c.name;
        ASSERT_TRUE(delegate->error) << c.name;
        EXPECT_NE(delegate->error->localizedDescription().find(c.says), std::string::npos)
            << c.name << ": " << delegate->error->localizedDescription();
        EXPECT_FALSE(view->svgMap()) << c.name;
    }
}

TEST_F(OVSVGTiledMapViewTest, ACancelledLoadReportsNothing) {
    auto gate = std::make_shared<samples::Gate>();
    server.reply("GET", "/slow.svg", Reply{.body = kSmallPlan, .contentType = "image/svg+xml", .holdUntil = gate});
    auto view = OVSVGTiledMapView::create(mapRecord({100, 100}, {10, 10}, server.baseURL() + "slow.svg"));
    view->setDelegate(delegate);
    server.waitForRequests(1);
    // Completions run in order: once this one ran, the view's has too.
    bool settled = false;
    view->svgMapRequest()->addCompletion(
        [&](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr&) { settled = true; });
    view->cancelLoad();
    gate->open();
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return settled; }));
    EXPECT_TRUE(delegate->events.empty());
}

TEST_F(OVSVGTiledMapViewTest, ThePlanIsReadWhileTheMainThreadRunsOn) {
    const auto log = std::make_shared<HeldLog>();
    SVGLog::Scope logScope(log);
    server.reply("GET", "/logging.svg", Reply{.body = kLoggingPlan, .contentType = "image/svg+xml"});
    const auto view = OVSVGTiledMapView::create(mapRecord({100, 100}, {10, 10}, server.baseURL() + "logging.svg"));
    view->setDelegate(delegate);

    ASSERT_TRUE(log->readerWaits());
    EXPECT_FALSE(log->heldTheMainThread());
    EXPECT_TRUE(delegate->events.empty());
    log->letGo();
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !delegate->events.empty(); }));
    EXPECT_EQ(delegate->events, std::vector<std::string>{"loaded"});
    ASSERT_TRUE(view->svgMap());
    EXPECT_EQ(view->svgMap()->groups().size(), 1u);
}

// Plans read one after another: once the last view heard of its plan, the
// stale plans of a view released and of a view cancelled while theirs were
// read or waited were stopped, and nothing reached those views.
TEST_F(OVSVGTiledMapViewTest, APlanReadForAViewReleasedOrCancelledMeanwhileIsDropped) {
    const auto log = std::make_shared<HeldLog>();
    SVGLog::Scope logScope(log);
    server.reply("GET", "/logging.svg", Reply{.body = kLoggingPlan, .contentType = "image/svg+xml"});
    const auto record = mapRecord({100, 100}, {10, 10}, server.baseURL() + "logging.svg");

    auto released = OVSVGTiledMapView::create(record);
    const auto releasedDelegate = std::make_shared<RecordingDelegate>();
    released->setDelegate(releasedDelegate);
    ASSERT_TRUE(log->readerWaits());
    std::weak_ptr<OVSVGTiledMapView> releasedView = released;
    released.reset();
    EXPECT_TRUE(releasedView.expired());

    const auto cancelled = OVSVGTiledMapView::create(record);
    const auto cancelledDelegate = std::make_shared<RecordingDelegate>();
    cancelled->setDelegate(cancelledDelegate);
    // Completions run in order: once this one ran, the view's has handed
    // the plan to the reader.
    bool fetched = false;
    cancelled->svgMapRequest()->addCompletion(
        [&](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr&) { fetched = true; });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return fetched; }));
    cancelled->cancelLoad();

    const auto current = OVSVGTiledMapView::create(record);
    current->setDelegate(delegate);
    log->letGo();
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !delegate->events.empty(); }));
    EXPECT_EQ(delegate->events, std::vector<std::string>{"loaded"});
    EXPECT_TRUE(releasedDelegate->events.empty());
    EXPECT_TRUE(cancelledDelegate->events.empty());
    EXPECT_FALSE(cancelled->svgMap());
}

// Leaving a floor while its big plan is read stops the read at its next
// chunk of bytes, and of the plans waiting meanwhile, the floor asked for
// last is read first, whichever plan arrives first: after quick switches
// the floor shown now does not wait for plans no one will see.
TEST_F(OVSVGTiledMapViewTest, LeavingAFloorStopsReadingItsPlanAndTheFloorAskedForLastGoesFirst) {
    // Some megabytes of rooms, with an element the reader skips (and logs)
    // in its first chunk.
    std::string big = samples::SyntheticBuilding::svg({40, 50});
    big.insert(big.find('>', big.find("<svg")) + 1, "<metadata/>");
    server.reply("GET", "/big.svg", Reply{.body = big, .contentType = "image/svg+xml"});

    for (const bool thirdArrivesFirst : {true, false}) {
        SCOPED_TRACE(thirdArrivesFirst ? "the third floor's plan arrives first"
                                       : "the second floor's plan arrives first");
        const auto held = std::make_shared<HeldLog>();
        SVGLog::Scope logScope(held);
        testsupport::LogCapture log;
        const auto laterHeld = std::make_shared<samples::Gate>();
        const Reply now{.body = kSmallPlan, .contentType = "image/svg+xml"};
        const Reply later{.body = kSmallPlan, .contentType = "image/svg+xml", .holdUntil = laterHeld};
        server.reply("GET", "/second.svg", thirdArrivesFirst ? later : now);
        server.reply("GET", "/third.svg", thirdArrivesFirst ? now : later);
        std::vector<std::string> order;
        const auto view = [&](const std::string& path, const std::shared_ptr<FloorDelegate>& delegate) {
            auto made = OVSVGTiledMapView::create(mapRecord({4000, 3000}, {400, 300}, server.baseURL() + path));
            made->setDelegate(delegate);
            return made;
        };

        const auto bigDelegate = std::make_shared<FloorDelegate>("big", order);
        auto bigFloor = view("big.svg", bigDelegate);
        ASSERT_TRUE(held->readerWaits()) << "the big plan's read did not begin";
        // The user moves on to a second floor and at once to a third, while
        // the reader is inside the big plan.
        bigFloor.reset();
        const auto secondDelegate = std::make_shared<FloorDelegate>("second", order);
        const auto thirdDelegate = std::make_shared<FloorDelegate>("third", order);
        const auto second = view("second.svg", secondDelegate);
        const auto third = view("third.svg", thirdDelegate);
        std::size_t fetched = 0;
        for (const auto& floor : {second, third})
            floor->svgMapRequest()->addCompletion(
                [&](const OVResponseObject&, const net::URLResponsePtr&, const foundation::ErrorPtr&) { ++fetched; });
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return fetched == 1; }, std::chrono::seconds(60)))
            << "the first of the two plans did not arrive";
        laterHeld->open();
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return fetched == 2; }, std::chrono::seconds(60)))
            << "the second of the two plans did not arrive";

        held->letGo();
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return order.size() >= 2; }, std::chrono::seconds(60)))
            << "the second and third floors did not show";
        EXPECT_EQ(order, (std::vector<std::string>{"third loaded", "second loaded"}));
        const std::string stopped = "Stopped reading a floor plan no view waits for";
        EXPECT_EQ(log.countContaining(stopped), 1u);
        EXPECT_EQ(log.countContaining("stopped after " + std::to_string(OV_SVGParser::chunkSize) + " of " +
                                      std::to_string(big.size()) + " bytes"),
                  1u)
            << "the big plan's read stops at the chunk after the one it was in";
    }
}

// The sample floor from the editor service, in a window, drawn by the tile
// workers: the whole floor at one point per map unit, and its middle three
// times closer.
TEST_F(OVSVGTiledMapViewTest, TheSampleFloorLoadsIntoAWindowAndRendersInTiles) {
    const auto floor = samples::SampleFloor::standard();
    samples::SampleEditorService service(floor);
    auto map =
        OVMap::mapWithJSON(service.floorPlan().mapRecord(), OVEditorKey::keyWithIdentifier(std::string("venue-1")));
    ASSERT_TRUE(map);
    const auto view = load(map);
    ASSERT_EQ(delegate->events, std::vector<std::string>{"loaded"})
        << (delegate->error ? delegate->error->description() : "");

    const auto window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 400, 200});
    window->addSubview(view);
    window->makeKeyAndVisible();
    const ui::Renderer renderer(2);
    ASSERT_EQ(view->tiledLayer().cachedTileCount(), 0u);
    renderer.renderView(*window);
    // The workers may have drawn some already: pending first, then cached,
    // so that a tile moving between the two is counted at least once.
    const std::size_t pending = view->tiledLayer().pendingTileCount();
    EXPECT_GT(pending + view->tiledLayer().cachedTileCount(), 0u) << "the first rendering queues the tiles";
    ui::TiledLayer::drainTileQueue();
    EXPECT_SNAPSHOT(*renderer.renderView(*window), "sample-floor-tiles-zoom-1", 2);

    view->setTransform(graphics::AffineTransform::makeScale(3, 3)); // about the floor's centre
    renderer.renderView(*window);
    ui::TiledLayer::drainTileQueue();
    EXPECT_SNAPSHOT(*renderer.renderView(*window), "sample-floor-tiles-zoom-3", 2);
}
