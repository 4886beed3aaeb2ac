/*
 * Checks how the content view loads a map, answers touches and follows a route, against a loopback
 * server that serves the map record and its floor plans. The fixture's load method serves a
 * record, puts a view for it in a window and waits until the delegate has heard enough. That
 * delegate, Recorder, writes what it is told as short strings, which the tests compare as a list,
 * so tests clear the list before the step they look at. Touches and animations run on the
 * fixture's manual clock and finish only when a test moves it on. ContentViewGestures adds a
 * draggable marker and a tappable square to the loaded map.
 */
#include "Classes/MapSurface/OVMapContentView.h"

#include "Classes/Core/Model/OVPointAnnotation.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/ImageContext.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Layers/TiledLayer.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Classes/Directions/DirectionsTestSupport.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/ScopedValue.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using foundation::JSON;
using graphics::Point;
using graphics::Rect;
using testsupport::Reply;

namespace {

// The plan has the same 1000 × 500 size as the map record, so plan units and map points agree.
const char* const kPlan = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="500">
  <g id="rooms"><rect x="10" y="10" width="980" height="480" fill="#d8d8d8"/></g>
</svg>)";

// Drawn at scale 1, so that the pixels of the PNG equal the points of `size` and the decoded image
// reports the same size.
std::string pngOf(graphics::Size size) {
    const auto image = graphics::ImageContext::render(
        size,
        [&](graphics::Context& c) {
            c.setFillColor(graphics::Color::blue()), c.fill(Rect{{0, 0}, size});
        },
        false, 1);
    return image->pngData()->toString();
}

// Everything the content view tells, in order; visible-area changes counted apart.
class Recorder : public OVMapContentViewDelegate {
public:
    static std::string code(const foundation::ErrorPtr& error) { return error ? std::to_string(error->code()) : ""; }
    void mapContentViewDidLoadMap(OVMapContentView&, const OVMapPtr& map, const foundation::ErrorPtr& e) override {
        // Tells three answers apart: an error, a map, and neither of the two.
        events.push_back(e ? "map failed " + code(e) : map ? "map" : "map none");
        // Holds the error of the latest report only; a later success sets it back to null.
        error = e;
    }
    void mapContentViewDidLoadSurface(OVMapContentView&, const foundation::ErrorPtr& e) override {
        events.push_back(e ? "surface failed " + code(e) : "surface");
        error = e;
    }
    OVAnnotationViewPtr mapContentViewWillSelectAnnotationView(OVMapContentView&,
                                                               const OVAnnotationViewPtr& view) override {
        events.push_back("will select");
        // A null answer refuses the selection, and the tap then goes on to the overlays.
        return selectsNone ? nullptr : view;
    }
    OVPathOverlayPtr mapContentViewWillTapOverlay(OVMapContentView&, const OVPathOverlayPtr& overlay) override {
        events.push_back("will tap overlay");
        return overlay;
    }
    void mapContentViewDidTapOverlay(OVMapContentView&, const OVPathOverlayPtr& overlay) override {
        events.push_back("tapped overlay");
        tapped = overlay;
    }
    void mapContentViewAnnotationViewDidChangeDragState(OVMapContentView&, const OVAnnotationViewPtr&,
                                                        OVAnnotationViewDragState newState,
                                                        OVAnnotationViewDragState oldState) override {
        // Written as old>new in enum numbers. Going by the drag tests, 0 is none, 1 starting, 2
        // dragging, 3 canceling and 4 ending.
        events.push_back("drag " + std::to_string(oldState) + ">" + std::to_string(newState));
    }
    std::optional<Rect> mapContentViewWillScrollToRect(OVMapContentView&, const Rect& rect,
                                                       const OVRouteStepPtr&) override {
        events.push_back("will scroll");
        scrollRects.push_back(rect);
        // An empty answer leaves the choice of the rectangle to the view, which then applies its
        // own zoom limit.
        return answersScroll ? std::optional<Rect>(rect) : std::nullopt;
    }
    void mapContentViewVisibleMapRectDidChange(OVMapContentView&, bool animated) override {
        // Every change is counted, but only animated ones enter the event list, so that moves made
        // at once do not disturb the exact lists the tests compare.
        ++visibleChanges;
        if (animated) events.push_back("moved (animated)");
    }
    void mapContentViewWasLongDoublePressed(OVMapContentView&) override { events.push_back("long double press"); }

    std::vector<std::string> events;
    foundation::ErrorPtr error;
    bool selectsNone = false;
    bool answersScroll = true;
    OVPathOverlayPtr tapped;
    std::vector<Rect> scrollRects;
    int visibleChanges = 0;
};

// A draggable 20-point marker that, like the kit's walkthrough point, moves
// on from starting to dragging and from ending or canceling to none at once.
class DraggableMarker : public OVAnnotationView {
public:
    explicit DraggableMarker(OVAnnotationPtr annotation) : OVAnnotationView(std::move(annotation), "marker") {
        setDraggable(true);
    }
    graphics::Size sizeThatFits(graphics::Size) const override { return {20, 20}; }
    void setDragState(OVAnnotationViewDragState state, bool animated) override {
        // The asked-for state is set first and the follow-up second, so both changes are reported:
        // starting gives "drag 0>1" and then "drag 1>2". The follow-ups call the base class
        // directly and so do not come back through this override.
        OVAnnotationView::setDragState(state, animated);
        if (state == OVAnnotationViewDragStateStarting)
            OVAnnotationView::setDragState(OVAnnotationViewDragStateDragging, false);
        if (state == OVAnnotationViewDragStateEnding || state == OVAnnotationViewDragStateCanceling)
            OVAnnotationView::setDragState(OVAnnotationViewDragStateNone, false);
    }
};

class Markers : public OVAnnotationManagerDelegate {
public:
    OVAnnotationViewPtr annotationManagerViewForAnnotation(OVAnnotationManager&,
                                                           const OVAnnotationPtr& annotation) override {
        return std::make_shared<DraggableMarker>(annotation);
    }
    bool annotationManagerShouldClusterHighlightedAnnotations(OVAnnotationManager&) override { return false; }
};

class OVMapContentViewTest : public uitests::AnimationTestFixture, protected testsupport::EditorServiceFixture {
protected:
    void SetUp() override {
        AnimationTestFixture::SetUp();
        // Both plans are served before any view exists, because a view begins to load once a test
        // shows it.
        server.reply("GET", "/plan.svg", Reply{.body = kPlan, .contentType = "image/svg+xml"});
        server.reply("GET", "/plan.png", Reply{.body = pngOf({100, 50}), .contentType = "image/png"});
        window->makeKeyAndVisible();
        manager->setDelegate(markers);
    }
    // The route is taken away while the view still exists, and queued tiles are finished before
    // the base fixture is torn down.
    void TearDown() override {
        routeController->setRoute(nullptr);
        ui::TiledLayer::drainTileQueue();
        AnimationTestFixture::TearDown();
    }

    // A map record of 1000 × 500 points, 100 m wide, with these entries.
    JSON record(const std::string& identifier, JSON extra = JSON::object()) {
        JSON json = {{"id", identifier},    {"width", 1000},       {"height", 500},
                     {"width_meters", 100}, {"height_meters", 50}, {"units_per_meter", 10}};
        // Entries of `extra` are written last, so they can replace a default such as the width as
        // well as add a new key.
        for (auto& [key, value] : extra.items()) json[key] = value;
        return json;
    }
    std::string url(const std::string& path) { return server.baseURL() + path; }

    // Serves the record and shows a content view for it until it reported `events` times.
    void load(const JSON& json, std::size_t events = 2, Reply reply = {}) {
        const std::string identifier = json["id"];
        // A reply left at its defaults means "serve this record". One with a body or another
        // status, such as the 404 case, is sent as it is.
        if (reply.body.empty() && reply.status == 200) reply.body = json.dump();
        server.reply("GET", "/api/locations/venue-1/maps/" + identifier, reply);
        view = OVMapContentView::create(directionstests::mapKey(identifier.c_str()), Rect{0, 0, 400, 400});
        view->setDelegate(recorder);
        view->setAnnotationManager(manager);
        view->setOverlayView(overlays);
        view->setRouteController(routeController);
        window->addSubview(view);
        // Counts all events in the recorder, including old ones, so a second load in one test
        // needs a cleared list or the wait ends at once. A failed assertion leaves only this
        // method, with `touches` not yet renewed.
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return recorder->events.size() >= events; }));
        window->layoutIfNeeded();
        touches = std::make_unique<ui::TouchSynthesis>(window);
    }
    void settle(double seconds) {
        advance(seconds);
        foundation::RunLoop::main().runPendingTasks();
    }
    // Goes through the surface view, so the result takes in the current scroll, zoom and turn.
    // Convert again after the map has moved.
    Point onScreen(Point mapPoint) const { return view->surfaceView()->convertPointToView(mapPoint, nullptr); }
    // Reads the turn from the transform's first column, in radians from -π to π. A half turn can
    // come out with either sign.
    double angle() const {
        const auto t = view->scrollView()->contentTransform();
        return std::atan2(t.b, t.a);
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 400, 400});
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<Markers> markers = std::make_shared<Markers>();
    std::shared_ptr<OVAnnotationManager> manager = std::make_shared<OVAnnotationManager>(directionstests::mapKey());
    std::shared_ptr<OVOverlayView> overlays = std::make_shared<OVOverlayView>();
    OVRouteControllerPtr routeController = OVRouteController::create();
    OVMapContentViewPtr view;
    std::unique_ptr<ui::TouchSynthesis> touches;
};

} // namespace

// ---- Loading

TEST_F(OVMapContentViewTest, ASVGMapGetsTheTiledSurfaceWithOverlaysAndMarkersOnTop) {
    load(record("floor-1", {{"svg_url", url("plan.svg")}, {"image_url", url("plan.png")}}));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"map", "surface"}));
    ASSERT_TRUE(view->map() && view->mapSVGView() && view->scrollView());
    EXPECT_FALSE(view->mapImageView());
    EXPECT_EQ(view->scrollView()->contentView(), view->mapSVGView());
    EXPECT_EQ(view->scrollView()->superview(), view);
    EXPECT_EQ(view->scrollView()->autoresizingMask(), 18u);
    EXPECT_NEAR(view->scrollView()->maximumZoomScale(), 5.363, 0.001);
    // Later subviews lie on top, so the overlays come first and the markers of the annotation
    // manager are drawn above them.
    const auto& subviews = view->mapSVGView()->subviews();
    ASSERT_EQ(subviews.size(), 2u);
    EXPECT_EQ(subviews[0], overlays);
    EXPECT_EQ(subviews[1], manager);
    EXPECT_EQ(overlays->frame(), (Rect{0, 0, 1000, 500}));
    EXPECT_EQ(manager->frame(), (Rect{0, 0, 1000, 500}));
    EXPECT_EQ(manager->annotationViewDelegate().lock(), view);
    EXPECT_EQ(view->viewportForAnnotationManager(*manager), view);
    // The whole map is in view: 400 points of window over 1000 map points give a scale of 0.4.
    EXPECT_NEAR(view->zoomLevelForAnnotationManager(*manager), view->map()->zoomLevelWithScale(0.4), 1e-9);
    EXPECT_EQ(view->viewportSizeForSVGTiledMapView(*view->mapSVGView()), (graphics::Size{400, 400}));
}

TEST_F(OVMapContentViewTest, ABitmapMapIsStretchedToTheMapsSize) {
    load(record("floor-1", {{"image_url", url("plan.png")}}));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"map", "surface"}));
    ASSERT_TRUE(view->mapImageView());
    EXPECT_FALSE(view->mapSVGView());
    // The view takes its size from the map record, ten times that of the picture in each
    // direction, while the image keeps its own 100 × 50.
    EXPECT_EQ(view->mapImageView()->bounds(), (Rect{0, 0, 1000, 500}));
    EXPECT_EQ(view->mapImageView()->image()->size(), (graphics::Size{100, 50}));
    EXPECT_EQ(view->scrollView()->contentView(), view->mapImageView());
}

TEST_F(OVMapContentViewTest, EveryFailureIsReportedWithItsError) {
    struct Case {
        const char* name;
        JSON extra;
        Reply reply;
        std::vector<std::string> events;
    };
    // A failure at the record gives one event and one at the plan gives two, since the map was
    // already reported. A 404 for the record comes through as 404, but a 404 for a plan or bitmap
    // is reported as -1016.
    const std::vector<Case> cases = {
        {"invalid map", {{"invalid", true}, {"svg_url", "plan.svg"}}, {}, {"map failed 8001"}},
        {"server failure", {}, Reply{.status = 404, .body = "{}"}, {"map failed 404"}},
        {"missing floor plan", {{"svg_url", "missing.svg"}}, {}, {"map", "surface failed -1016"}},
        {"missing bitmap", {{"image_url", "missing.png"}}, {}, {"map", "surface failed -1016"}},
    };
    server.reply("GET", "/missing.svg", Reply{.status = 404, .body = "gone"});
    server.reply("GET", "/missing.png", Reply{.status = 404, .body = "gone"});
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the events of the case before would satisfy the wait in load before the
        // new view reported anything.
        recorder->events.clear();
        JSON extra = c.extra;
        // The table holds bare file names, because the server's address is known only while the
        // test runs.
        for (const char* key : {"svg_url", "image_url"})
            if (extra.contains(key)) extra[key] = url(extra[key].get<std::string>());
        // A new identifier for each case, case-0 and so on, gives each its own map key and server
        // path.
        load(record("case-" + std::to_string(index++), extra), c.events.size(), c.reply);
        EXPECT_EQ(recorder->events, c.events);
        EXPECT_FALSE(view->scrollView());
        if (std::string(c.name) == "invalid map") {
            EXPECT_EQ(recorder->error->localizedDescription(),
                      "This map can't be loaded because it's missing or invalid.");
        }
        // One expected event means that the load ended at the record, so the view must hold no
        // map.
        if (c.events.size() == 1) {
            EXPECT_FALSE(view->map());
        }
    }
}

TEST_F(OVMapContentViewTest, AnAnswerWithoutAMapCountsAsAnInvalidMap) {
    // The record names no plan, so the map is the only event to wait for.
    load(record("floor-1"), 1);
    recorder->events.clear();
    // Hands the view an answer with neither map nor error, which the served replies of the other
    // tests do not produce.
    view->mapArrived(nullptr, nullptr);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"map failed 8001"}));
}

TEST_F(OVMapContentViewTest, AMapWithoutSurfaceStopsAfterTheMap) {
    load(record("floor-1"), 1);
    // Gives a late surface report time to arrive; without it the check below could pass too early.
    clock->advance(1);
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"map"}));
    EXPECT_FALSE(view->surfaceView());
}

// ---- Gestures

class ContentViewGestures : public OVMapContentViewTest {
protected:
    void SetUp() override {
        OVMapContentViewTest::SetUp();
        // The marker and the square are in place before the view loads, so the surface takes them
        // up as it is built. The load's own two events are then cleared, and each test starts from
        // an empty list.
        manager->addAnnotation(marker);
        overlays->addOverlay(square, false);
        load(record("floor-1", {{"svg_url", url("plan.svg")}}));
        recorder->events.clear();
    }
    void tapAt(Point mapPoint) {
        touches->tap(onScreen(mapPoint));
        advance(0.4);
        window->layoutIfNeeded();
    }
    // A one-finger press at `from` (map points) held past the long-press
    // delay, moved by `by` screen points in two steps (none for no move),
    // then lifted; the map point under the finger at its end.
    Point pressAndMove(Point from, Point by) {
        const Point start = onScreen(from);
        const Point end{start.x + by.x, start.y + by.y};
        window->sendTouches({{1, ui::TouchPhase::Began, start}});
        // Holds the finger still for 0.6 s before it moves, so that the long press has begun and
        // the movement belongs to it.
        advance(0.6);
        if (by != Point{0, 0}) {
            for (double f : {0.5, 1.0})
                window->sendTouches({{1, ui::TouchPhase::Moved, {start.x + f * by.x, start.y + f * by.y}}});
        }
        // Taken while the finger is still down, so that whatever the release sets off cannot
        // change the conversion.
        const Point under = view->surfaceView()->convertPointFromView(end, nullptr);
        window->sendTouches({{1, ui::TouchPhase::Ended, end}});
        advance(0.4);
        window->layoutIfNeeded();
        return under;
    }

    std::shared_ptr<OVPointAnnotation> marker = std::make_shared<OVPointAnnotation>(Point{300, 250});
    OVPathOverlayPtr square = [] {
        auto overlay = OVPathOverlay::withPolygonOfPoints({{600, 200}, {700, 200}, {700, 300}, {600, 300}});
        // Switched on explicitly, since the tests expect taps to reach this overlay.
        overlay->setUserInteractionEnabled(true);
        return overlay;
    }();
};

TEST_F(ContentViewGestures, AMarkerWinsATapOverAnOverlayAndEmptyMapClearsTheSelection) {
    tapAt({300, 250});
    // Only the marker is asked about; a tap it takes never gets as far as the overlays.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"will select"}));
    EXPECT_EQ(manager->selectedAnnotation(), marker);

    recorder->events.clear();
    // The middle of the square, away from the marker: the overlay is tapped and the marker's
    // selection is dropped in the same step.
    tapAt({650, 250});
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"will tap overlay", "tapped overlay"}));
    EXPECT_EQ(recorder->tapped, square);
    EXPECT_FALSE(manager->selectedAnnotation());

    // Visible area 1000 × 1000 map points: overlays are hit within 70 of a tap.
    const auto line = OVPathOverlay::withPolylineOfPoints({{100, 450}, {300, 450}});
    line->setUserInteractionEnabled(true);
    overlays->addOverlay(line, false);
    recorder->events.clear();
    // 65 map points above the line at y 450, just inside the reach of 70.
    tapAt({200, 385});
    EXPECT_EQ(recorder->tapped, line);
    // 75 points away, just outside. The list still holds the one pair of events from the tap
    // before.
    tapAt({200, 375});
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"will tap overlay", "tapped overlay"}));
}

TEST_F(ContentViewGestures, AMarkerTheDelegateRefusesLetsTheTapReachTheOverlays) {
    // The circle is centred on the marker, so one tap falls on both and shows which of them is
    // asked first.
    overlays->addOverlay(OVPathOverlay::withCircleOfCenter({300, 250}, 30), false);
    overlays->overlays().back()->setUserInteractionEnabled(true);
    recorder->selectsNone = true;
    tapAt({300, 250});
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"will select", "will tap overlay", "tapped overlay"}));
    EXPECT_FALSE(manager->selectedAnnotation());
}

TEST_F(ContentViewGestures, ALongPressOnEmptyMapGoesToTheBlockAtEveryStep) {
    std::vector<std::pair<ui::GestureRecognizerState, Point>> presses;
    view->setLongPressMap([&](ui::GestureRecognizerState state, Point point) { presses.emplace_back(state, point); });
    const Point under = pressAndMove({500, 400}, {8, 0});
    // Four calls: the begin, one for each of the two moves, and the end.
    ASSERT_EQ(presses.size(), 4u);
    EXPECT_EQ(presses[0].first, ui::GestureRecognizerState::Began);
    EXPECT_NEAR(presses[0].second.x, 500, 0.01);
    EXPECT_NEAR(presses[0].second.y, 400, 0.01);
    EXPECT_EQ(presses[3].first, ui::GestureRecognizerState::Ended);
    // The last point follows the finger: 8 screen points at a scale of 0.4 are 20 map points, so
    // the press ends near x 520.
    EXPECT_NEAR(presses[3].second.x, under.x, 0.01);
    EXPECT_NEAR(presses[3].second.y, under.y, 0.01);
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(ContentViewGestures, ADraggedMarkerIsDroppedWhereTheFingerLeftIt) {
    const Point under = pressAndMove({300, 250}, {8, -4});
    // The marker itself adds the second and the fourth change; the gesture sets only starting and
    // ending.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"drag 0>1", "drag 1>2", "drag 2>4", "drag 4>0"}));
    EXPECT_NEAR(marker->point().x, under.x, 0.01);
    EXPECT_NEAR(marker->point().y, under.y, 0.01);
    // The finger moved 8 screen points at a scale of 0.4, which is 20 map points: 300 becomes 320.
    EXPECT_NEAR(under.x, 320, 0.01);
    EXPECT_EQ(manager->selectedAnnotation(), marker);
    EXPECT_FALSE(view->draggingAnnotationView());
}

TEST_F(ContentViewGestures, AMarkerReleasedWithoutMovingIsCancelledInPlace) {
    pressAndMove({300, 250}, {0, 0});
    // A release without a move goes through canceling (3) in place of ending (4), and the point
    // stays exactly as it was.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"drag 0>1", "drag 1>2", "drag 2>3", "drag 3>0"}));
    EXPECT_EQ(marker->point(), (Point{300, 250}));
}

TEST_F(ContentViewGestures, WithOnlySelectedDraggingTheFirstPressOnlySelects) {
    testsupport::ScopedValue onlySelected(OVOnlyDragSelectedAnnotation, true);
    // The marker is not selected yet, so this press selects it and leaves it in place. The
    // selection is made without asking the delegate, hence the empty list.
    pressAndMove({300, 250}, {8, 0});
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_EQ(manager->selectedAnnotation(), marker);
    EXPECT_EQ(marker->point(), (Point{300, 250}));
    // The same press again, now on a selected marker, drags it through all four state changes.
    const Point under = pressAndMove({300, 250}, {8, 0});
    EXPECT_EQ(recorder->events.size(), 4u);
    EXPECT_NEAR(marker->point().x, under.x, 0.01);
}

TEST_F(ContentViewGestures, ATwoFingerLongPressIsReportedOnceWhenItBegins) {
    touches->longPress(onScreen({500, 250}), 2.1, 2);
    advance(0.4);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"long double press"}));
}

// A move made at once that only turns the map (the same rectangle at
// another angle: no scroll, no zoom) lays the markers out again, so that
// they stand upright on the turned map, as after a turn by hand.
TEST_F(ContentViewGestures, AMoveMadeAtOnceThatOnlyTurnsTheMapKeepsTheMarkersUpright) {
    // The rectangle stays the same for all three turns, so after the first pass nothing but the
    // angle changes.
    const Rect shown{100, 50, 600, 400};
    for (const double turn : {0.4, -0.7, 1.3}) {
        SCOPED_TRACE("turned " + std::to_string(turn));
        view->scrollView()->scrollToRect(shown, turn, 0);
        window->layoutIfNeeded();
        EXPECT_NEAR(angle(), turn, 1e-9);
        const auto pin = manager->viewForAnnotation(marker);
        ASSERT_TRUE(pin);
        // The two ends of the marker's top edge, in screen coordinates. Equal heights mean that it
        // stands upright, and a distance of 20 means that it was not scaled with the map.
        const Point left = pin->convertPointToView({0, 0}, nullptr);
        const Point right = pin->convertPointToView({pin->bounds().size.width, 0}, nullptr);
        EXPECT_NEAR(right.y, left.y, 1e-6) << "the marker's top edge is level on the screen";
        EXPECT_NEAR(right.x - left.x, 20, 1e-6) << "at its own size";
        // {10, 10} is the middle of the 20-point marker and has to lie on the annotation's point.
        const Point middle = pin->convertPointToView({10, 10}, nullptr), at = onScreen(marker->point());
        EXPECT_NEAR(middle.x, at.x, 0.5) << "on its point";
        EXPECT_NEAR(middle.y, at.y, 0.5) << "on its point";
    }
}

// ---- Following the route

TEST_F(OVMapContentViewTest, RouteStepsOfThisMapScrollAndTurnTheMap) {
    load(record("floor-1", {{"svg_url", url("plan.svg")}}));
    recorder->events.clear();
    using directionstests::step;
    routeController->setRoute(
        directionstests::routeOf({step("floor-1", "100,100,300,100", 20), step("floor-2", "0,0,0,10", 1),
                                  step("floor-1", "300,100,300,400", 30)},
                                 directionstests::sentRequest({100, 100}, {300, 400})));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"will scroll"}));
    // The step spans x 100 to 300 at y 100. Grown by 150 units on each side it is 500 × 300 from
    // (-50, -50); widening the height to 500 about y 100 moves the top to -150.
    EXPECT_EQ(recorder->scrollRects.back(), (Rect{-50, -150, 500, 500})) << "the step grown by 15 m, made square";
    EXPECT_DOUBLE_EQ(view->scrollView()->extraPadding(), 200);
    settle(1.1);
    // The step runs to the right, and a quarter turn to the left makes it point up the screen.
    EXPECT_NEAR(angle(), -M_PI / 2, 1e-6);
    EXPECT_GT(recorder->visibleChanges, 0) << "a route set without animation moves at once";

    recorder->events.clear();
    routeController->setRouteStepIndex(1); // on another map
    EXPECT_TRUE(recorder->events.empty());

    // While the control is hidden, a new step is not followed. Showing it again makes up for that
    // and scrolls to the step set in the meantime.
    routeController->setDirectionsControlVisible(false);
    routeController->setRouteStepIndex(2);
    EXPECT_TRUE(recorder->events.empty()) << "the control is hidden";
    routeController->setDirectionsControlVisible(true);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"will scroll"}));
    settle(1.1);
    // This step runs down the map, so it takes a half turn to point up. The sign is dropped
    // because π and -π are the same turn.
    EXPECT_NEAR(std::abs(angle()), M_PI, 1e-6);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"will scroll", "moved (animated)"}));

    // Removing the route undoes what following it changed: the map turns back upright and the
    // extra padding goes.
    routeController->setRoute(nullptr, true);
    settle(1.1);
    EXPECT_NEAR(angle(), 0, 1e-6);
    EXPECT_DOUBLE_EQ(view->scrollView()->extraPadding(), 0);
}

TEST_F(OVMapContentViewTest, WithoutTheDelegatesRectangleARouteStepIsZoomedNoFurtherThanLevel21) {
    // The delegate is still asked but gives no rectangle, so the view has to choose its own.
    recorder->answersScroll = false;
    load(record("floor-1", {{"svg_url", url("plan.svg")}}));
    using directionstests::step;
    // A step one map unit long would fill the 400-point view only at a zoom of about 400, far
    // beyond the scale of level 21.
    routeController->setRoute(
        directionstests::routeOf({step("floor-1", "500,250,501,250", 1)}, directionstests::sentRequest({0, 0}, {1, 0})),
        false);
    EXPECT_NEAR(view->map()->zoomScaleWithLevel(21), 1.341, 0.001);
    EXPECT_LE(view->scrollView()->zoomScale(), view->map()->zoomScaleWithLevel(21) + 1e-9);
    // The lower bound shows that the map did zoom in on the step, well past the 0.4 at which the
    // whole map fits.
    EXPECT_GT(view->scrollView()->zoomScale(), 1.0);
}
