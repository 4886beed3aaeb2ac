/*
 * Puts a map scroll view into a window and checks its layout, its programmed moves and its answers
 * to touches. `show` builds a fresh window, surface and view, after which tests call the view
 * directly or send touches through the window. Time passes through `advance`, and `settle` runs
 * what is queued on the main run loop, so animated results are read after both. Most results are
 * judged by zoom, offset and where map points land in the window, which ties the inner square
 * scroll view, its insets and its rotation together. The recording delegate keeps events in order,
 * and its log lasts across several `show` calls in one test.
 */
#include "Classes/MapSurface/OVMapScrollView.h"

#include "Classes/MapSurface/OVMapScrollViewAnimator.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using graphics::EdgeInsets;
using graphics::Point;
using graphics::Rect;
using graphics::Size;

namespace {

// Logs what the map scroll view tells it.
class RecordingDelegate : public OVMapScrollViewDelegate {
public:
    // Counted apart from the log, since one move reports many scrolls and would bury the events
    // whose order is compared. Tests reset it just before the step they measure.
    void mapScrollViewDidScroll(OVMapScrollView&) override { ++scrolls; }
    bool mapScrollViewDidFinishAnimation(OVMapScrollView&, bool animated) override {
        log.push_back(animated ? "finished animated" : "finished at once");
        return true;
    }
    void mapScrollViewWasTappedWithRecognizer(OVMapScrollView&, ui::GestureRecognizer&) override {
        log.push_back("tap");
    }
    void mapScrollViewWasLongPresssedWithRecognizer(OVMapScrollView&, ui::GestureRecognizer& recognizer) override {
        // The number is the recognizer's state. The long press test below gets 1 when the press is
        // recognized, 2 for each movement and 3 at the lift.
        log.push_back("long press " + std::to_string(int(recognizer.state())));
    }
    void mapScrollViewWasLongDoublePressedWithRecognizer(OVMapScrollView&, ui::GestureRecognizer& recognizer) override {
        log.push_back("long double press " + std::to_string(int(recognizer.state())));
    }
    int scrolls = 0;
    std::vector<std::string> log;
};

constexpr double kPi = M_PI;

// Positions come out of chained transforms, so they are compared with a tolerance. The whole
// rectangle is printed on failure because one wrong edge rarely explains itself.
void expectRectNear(const Rect& actual, const Rect& expected, double tolerance) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance) << actual.description();
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance) << actual.description();
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance) << actual.description();
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance) << actual.description();
}

class OVMapScrollViewTest : public uitests::AnimationTestFixture {
protected:
    // A map view filling a window of `viewSize` over a plain surface of `contentSize` map points.
    void show(Size viewSize, Size contentSize, double maximumZoomScale = 1, double extraPadding = 0,
              bool wantsDisplayFullMap = true) {
        // Window, surface, view and touch source are all replaced on each call, while `delegate`
        // stays. A test that shows several cases and compares the log has to clear it itself.
        window = std::make_shared<ui::Window>(Rect{{0, 0}, viewSize});
        window->makeKeyAndVisible();
        content = std::make_shared<ui::View>(Rect{{0, 0}, contentSize});
        view = OVMapScrollView::create(Rect{{0, 0}, viewSize}, content);
        // Delegate, zoom limit, padding and the full-map wish are set before the view enters the
        // window, so the layout that follows already works with them.
        view->setDelegate(delegate);
        view->setMaximumZoomScale(maximumZoomScale);
        view->setExtraPadding(extraPadding);
        view->setWantsDisplayFullMap(wantsDisplayFullMap);
        window->addSubview(view);
        window->layoutIfNeeded();
        // The touch source is bound to one window, so it must be rebuilt along with it.
        touches = std::make_unique<ui::TouchSynthesis>(window);
    }
    // Where a map point shows in the window.
    Point onScreen(Point mapPoint) const { return content->convertPointToView(mapPoint, nullptr); }
    // The transform holds zoom·cos in a and zoom·sin in b, and atan2 cancels the zoom: at zoom 2
    // and 0.5 radians, 1.755 and 0.959 give back 0.5. The result lies between -π and π.
    double angle() const { return std::atan2(view->contentTransform().b, view->contentTransform().a); }
    static void settle() { foundation::RunLoop::main().runPendingTasks(); }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> content;
    std::shared_ptr<OVMapScrollView> view;
    std::unique_ptr<ui::TouchSynthesis> touches;
};

} // namespace

// ---- Layout

TEST_F(OVMapScrollViewTest, LayoutCentresASquareAndZoomsOutToTheWholeSurface) {
    const struct Case {
        const char* name;
        Size viewSize, contentSize;
        double maximum;
        bool fullMap;
        // The centre comes out in whole points: half of 375 is 187.5 and becomes 188.
        Point holderCenter;
        // The side is the shorter side of the view, and the minimum zoom fits the surface's longer
        // side into it. For the 375 × 812 view that is 375 / 1000 = 0.375. With the full map not
        // wanted, the starting zoom of 1 is merely held within the limits.
        double side, minimum, zoom;
        // Insets centre the surface's shorter dimension, in the order top, left, bottom, right.
        // The 1000 × 500 surface at 0.4 is 200 points tall in a square of 400, which leaves 100
        // above and below.
        EdgeInsets insets;
    } cases[] = {
        {"tall phone", {375, 812}, {1000, 1000}, 1, true, {188, 406}, 375, 0.375, 0.375, {0, 0, 0, 0}},
        {"wide surface", {400, 400}, {1000, 500}, 1, true, {200, 200}, 400, 0.4, 0.4, {100, 0, 100, 0}},
        {"landscape", {812, 375}, {500, 1000}, 1, true, {406, 188}, 375, 0.375, 0.375, {0, 93.75, 0, 93.75}},
        {"kept zoom within the limits", {400, 400}, {1000, 1000}, 4, false, {200, 200}, 400, 0.4, 1, {0, 0, 0, 0}},
        {"zoom above the maximum", {400, 400}, {2000, 2000}, 0.5, false, {200, 200}, 400, 0.2, 0.5, {0, 0, 0, 0}},
        {"small surface zoomed in to fit", {400, 400}, {100, 50}, 8, true, {200, 200}, 400, 4, 4, {100, 0, 100, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.viewSize, c.contentSize, c.maximum, 0, c.fullMap);
        EXPECT_EQ(view->scrollViewHolder()->center(), c.holderCenter);
        EXPECT_EQ(view->scrollViewHolder()->bounds(), (Rect{0, 0, c.side, c.side}));
        EXPECT_EQ(view->scrollView()->bounds().size, (Size{c.side, c.side}));
        EXPECT_DOUBLE_EQ(view->scrollView()->minimumZoomScale(), c.minimum);
        EXPECT_DOUBLE_EQ(view->scrollView()->maximumZoomScale(), c.maximum);
        EXPECT_DOUBLE_EQ(view->zoomScale(), c.zoom);
        EXPECT_EQ(view->scrollView()->contentInset(), c.insets);
        // The wish is used up by the layout, so it reads false afterwards even in the cases that
        // asked for it.
        EXPECT_FALSE(view->wantsDisplayFullMap());
    }
}

// Room kept clear around the surface: fitted whole, it fills what the room
// leaves and rests in its middle; zoomed in, its edges come no further in
// than the room, whichever side that is on.
TEST_F(OVMapScrollViewTest, TheSurfaceIsFittedIntoTheViewLessTheRoomKeptClear) {
    const struct Case {
        const char* name;
        Size viewSize, contentSize;
        EdgeInsets room;
        // In the first case 400 × 400 less the room leaves 300 × 360, so the zoom is the smaller
        // of 300 / 1000 and 360 / 500. The surface is then 150 points tall and starts at 20 + (360
        // - 150) / 2 = 125.
        double zoom;
        Rect shown; // where the whole surface shows, window points
    } cases[] = {
        {"room on every side", {400, 400}, {1000, 500}, {20, 50, 20, 50}, 0.3, {50, 125, 300, 150}},
        {"room at the top only", {400, 300}, {400, 200}, {100, 0, 0, 0}, 1, {0, 100, 400, 200}},
        {"room at the bottom and the right", {400, 300}, {400, 200}, {0, 0, 60, 100}, 0.75, {0, 45, 300, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.viewSize, c.contentSize);
        // The room changes after a first layout has already fitted the surface to the bare view,
        // so a second layout is needed before anything is measured.
        view->setFitInsets(c.room);
        window->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(view->scrollView()->minimumZoomScale(), c.zoom);
        EXPECT_DOUBLE_EQ(view->zoomScale(), c.zoom) << "shown whole, the surface stays whole";
        const Point topLeft = onScreen({0, 0});
        const Point bottomRight = onScreen({c.contentSize.width, c.contentSize.height});
        expectRectNear(Rect{topLeft, {bottomRight.x - topLeft.x, bottomRight.y - topLeft.y}}, c.shown, 1e-6);
    }

    // Zoomed in twice over, the far right edge can come to the room's edge, not further.
    show({400, 300}, {400, 200}, 4);
    view->setFitInsets({0, 0, 60, 100});
    window->layoutIfNeeded();
    view->scrollToRect({300, 100, 100, 50}, 0, 2, 0);
    // An offset far beyond the surface, which the inset adjustment has to bring back to the limit.
    // The bottom right corner then stands at 400 - 100 = 300 and 300 - 60 = 240.
    view->scrollView()->setContentOffset({10000, 10000});
    view->adjustScrollViewContentInset();
    EXPECT_NEAR(onScreen({400, 200}).x, 300, 1e-6);
    EXPECT_NEAR(onScreen({400, 200}).y, 240, 1e-6);
}

// A rectangle framed in the room is fitted into what the room kept clear
// leaves and centred there, turned or not; it follows the room when the
// room changes; a close-up comes nearer while what it keeps fits.
TEST_F(OVMapScrollViewTest, ARectangleFramedInTheRoomFitsWhatTheRoomLeavesAndItsMiddle) {
    const struct Case {
        const char* name;
        EdgeInsets room;
        double rotation;
    } cases[] = {
        {"room at the bottom and the right", {0, 0, 60, 100}, 0},
        {"room at the top, turned a quarter", {120, 0, 0, 0}, -kPi / 2},
        {"room on the left, turned a little", {0, 150, 0, 0}, 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show({400, 300}, {1000, 1000}, 8, 200);
        view->setFitInsets(c.room);
        window->layoutIfNeeded();
        view->scrollToRectInRoom({500, 400, 100, 100}, c.rotation, 8, 0);
        const Rect room = view->framingRoom();
        EXPECT_EQ(room, c.room.inset({0, 0, 400, 300}));
        // The rooms measure 300 × 240, 400 × 180 and 250 × 300, so the 100-point square is shown
        // at 2.4, 1.8 and 2.5. The turn does not lower the zoom, and the cap of 8 stays out of
        // reach.
        const double side = std::min(room.size.width, room.size.height);
        EXPECT_NEAR(view->zoomScale(), side / 100, 1e-9);
        const Point middle = onScreen({550, 450});
        EXPECT_NEAR(middle.x, room.midX(), 1e-6);
        EXPECT_NEAR(middle.y, room.midY(), 1e-6);
    }

    // The room grows at the bottom: the rectangle moves with its middle.
    view->setFitInsets({0, 150, 100, 0});
    window->layoutIfNeeded();
    // The room is now 250 × 200, so its middle lies at y 100 and the zoom falls to 200 / 100 = 2.
    // No new move was asked for: the view frames its last rectangle again.
    EXPECT_NEAR(onScreen({550, 450}).y, 100, 1e-6);
    EXPECT_NEAR(view->zoomScale(), 2, 1e-9);

    // A close-up: at least the zoom asked for, as long as the square kept
    // fits, with 10 points around it, in the room's shorter side of 200.
    view->scrollToRectInRoom({500, 400, 100, 100}, 0, 8, 0, {4, {540, 440, 20, 20}, 10});
    // The kept square of 20 would fit up to (200 - 2 × 10) / 20 = 9, so the 4 asked for is granted
    // in full, above the plain fit of 2.
    EXPECT_NEAR(view->zoomScale(), 4, 1e-9);
    view->scrollToRectInRoom({500, 400, 100, 100}, 0, 8, 0, {20, {530, 430, 40, 40}, 10});
    EXPECT_NEAR(view->zoomScale(), 4.5, 1e-9) << "(200 - 2 x 10) / 40: what is kept still fits";
    EXPECT_NEAR(onScreen({550, 450}).y, 100, 1e-6);
}

// What a close-up keeps stays in the room: where the whole surface's fit
// would show it too long (a long step with the map turned a quarter), the
// move goes below that fit as far as it needs, but no further than its
// close-up; a layout keeps it there, and the next move comes back within
// the surface's fit.
TEST_F(OVMapScrollViewTest, WhatACloseUpKeepsStaysInTheRoomBelowTheSurfacesFit) {
    show({400, 300}, {1000, 250}, 8, 200);
    ASSERT_NEAR(view->scrollView()->minimumZoomScale(), 0.4, 1e-9) << "the surface's fit: 400 / 1000";
    const Rect kept{100, 120, 800, 0};
    // Negative insets grow the rectangle by 100 on each side, to 1000 × 200. Turned a quarter, its
    // long side would call for 300 / 1000 = 0.3.
    const Rect shown = kept.insetBy(-100, -100);
    const struct Case {
        const char* name;
        // The larger of the close-up and the zoom that fits the kept line decides. With 0.2 the
        // fit of 0.35 wins, with 0.38 the close-up does, and both lie under the surface's own 0.4.
        double closeUp;
        double zoom;
    } cases[] = {
        {"as far as it needs: (300 - 2 x 10) / 800", 0.2, 0.35},
        {"no further than the close-up", 0.38, 0.38},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->scrollToRectInRoom(shown, -kPi / 2, 8, 0, {c.closeUp, kept, 10});
        EXPECT_NEAR(view->zoomScale(), c.zoom, 1e-9);
        // A layout at the same size, which must not lift the zoom back to the surface's minimum of
        // 0.4.
        view->setNeedsLayout();
        window->layoutIfNeeded();
        EXPECT_NEAR(view->zoomScale(), c.zoom, 1e-9) << "after a layout";
        const Point middle = onScreen({500, 120});
        EXPECT_NEAR(middle.x, 200, 1e-6);
        EXPECT_NEAR(middle.y, 150, 1e-6);
    }
    // The map still stands as the last case left it, at 0.38. The line's start at x 100 shows 304
    // points below its end at x 900.
    EXPECT_NEAR(onScreen({100, 120}).y - onScreen({900, 120}).y, 800 * 0.38, 1e-6) << "turned a quarter: upright";

    view->scrollToRectInRoom({400, 100, 50, 50}, 0, 8, 0);
    EXPECT_NEAR(view->zoomScale(), 6, 1e-9) << "300 / 50";
    // Fitting 1000 points into 300 would take 0.3. Without a close-up the surface's minimum holds
    // again and lifts it to 0.4.
    view->scrollToRectInRoom({0, 0, 1000, 1000}, 0, 8, 0);
    EXPECT_NEAR(view->zoomScale(), 0.4, 1e-9) << "within the surface's fit again";
    EXPECT_NEAR(view->scrollView()->minimumZoomScale(), 0.4, 1e-9);
}

// A map smaller than the view rests in its middle from the start, so that
// the first touch finds it where it shows and does not move it.
TEST_F(OVMapScrollViewTest, AMapSmallerThanTheViewRestsCentredAndATapLeavesItThere) {
    show({400, 400}, {1000, 500});
    EXPECT_EQ(onScreen({0, 0}), (Point{0, 100}));
    touches->tap({300, 300});
    // A single tap is held back until a double tap can be ruled out, so the log stays empty until
    // enough time has passed.
    advance(1);
    settle();
    EXPECT_EQ(onScreen({0, 0}), (Point{0, 100}));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"tap"}));
}

// Once the user has taken the map over, a resize leaves the map where it
// is: at its zoom, the map point in the middle still in the middle.
TEST_F(OVMapScrollViewTest, AResizeAfterTheUserMovedTheMapKeepsItsZoomAndMiddle) {
    show({400, 400}, {1000, 1000}, 4);
    // Without a cap the third argument is the duration, and the view's own maximum limits the
    // zoom. Here 400 / 100 gives exactly that maximum of 4.
    view->scrollToRect({300, 300, 100, 100}, 0, 0);
    touches->drag({200, 200}, {150, 180}, 200);
    settle();
    const double zoom = view->zoomScale();
    // Taken before the resize, this is the map point under the view's middle. Afterwards the same
    // point must show at the new middle, (150, 250).
    const Point middle = window->convertPointToView({200, 200}, content.get());
    view->setFrame({0, 0, 300, 500});
    view->layoutIfNeeded();
    EXPECT_EQ(view->scrollView()->bounds().size, (Size{300, 300}));
    EXPECT_EQ(view->scrollViewHolder()->center(), (Point{150, 250}));
    // Framing the last rectangle again would give 300 / 100 = 3. The drag has ended that framing,
    // so the zoom has to stay as it was.
    EXPECT_DOUBLE_EQ(view->zoomScale(), zoom);
    const Point now = onScreen(middle);
    EXPECT_NEAR(now.x, 150, 1e-6);
    EXPECT_NEAR(now.y, 250, 1e-6);
}

// Shown whole, the surface is shown whole again after every resize.
TEST_F(OVMapScrollViewTest, AResizeOfTheSurfaceShownWholeFitsItAgain) {
    show({400, 300}, {400, 200}, 4);
    for (const Size size : {Size{300, 200}, Size{600, 500}, Size{400, 300}}) {
        SCOPED_TRACE(size.description());
        view->setFrame({{0, 0}, size});
        view->layoutIfNeeded();
        // The width decides in all three sizes: 0.75, 1.5 and 1. That is why the surface's left
        // edge can be expected at 0 and its right edge at the full width.
        EXPECT_DOUBLE_EQ(view->zoomScale(), std::min(size.width / 400, size.height / 200));
        EXPECT_EQ(onScreen({0, 0}).x, 0);
        EXPECT_NEAR(onScreen({400, 200}).x, size.width, 1e-9);
    }
}

// A finger let go while moving flings the map on; one that rested before
// it lifted leaves the map where it is. The lift comes a frame or more
// after the last move, as a device reports it.
TEST_F(OVMapScrollViewTest, AFlickFlingsTheMapOnAfterTheLift) {
    const struct Case {
        const char* name;
        double restBeforeLift;
        bool flings;
    } cases[] = {
        {"lifted a frame after its last move", ui::TouchSynthesis::StepInterval, true},
        {"lifted after resting a fifth of a second", 0.2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show({400, 400}, {1000, 1000}, 4);
        view->scrollToRect({300, 300, 400, 400}, 0, 0);
        const double startX = view->scrollView()->contentOffset().x;
        // Leftwards at 900 points a second, 15 points a frame.
        window->sendTouches({{1, ui::TouchPhase::Began, {300, 200}}});
        for (int step = 1; step <= 8; ++step) {
            // Time passes before each movement, because the speed at the lift depends on when the
            // touches came as well as on where they were.
            advance(ui::TouchSynthesis::StepInterval);
            window->sendTouches({{1, ui::TouchPhase::Moved, {300.0 - 15 * step, 200}}});
        }
        // The two cases differ in this pause alone. The lift comes at x 180, where the eighth step
        // of 15 points ended, so it adds no movement of its own.
        advance(c.restBeforeLift);
        window->sendTouches({{1, ui::TouchPhase::Ended, {180, 200}}});
        const double lifted = view->scrollView()->contentOffset().x;
        // The finger travels 120 points, but the map may trail it by the distance the pan needs
        // before it is recognized. The check allows twice that minimum.
        EXPECT_GT(lifted - startX, 120 - 2 * ui::PanGestureRecognizer::MinimumMovement) << "the map follows the finger";
        // Two seconds in steps of a sixtieth, long enough for the map to come to rest, as the last
        // check of the case requires.
        for (int frame = 0; frame < 120; ++frame) advance(1.0 / 60);
        const double rest = view->scrollView()->contentOffset().x;
        // 0.9 points a millisecond, decaying at the map's rate of 0.99 a
        // millisecond, carries the map 89 points on.
        if (c.flings) EXPECT_NEAR(rest - lifted, 0.9 * 0.99 / 0.01, 1) << "the map flings on";
        else EXPECT_EQ(rest, lifted);
        EXPECT_FALSE(view->scrollView()->isDecelerating());
    }
}

// The rectangle of the last move stays framed while the view changes size
// under it (step cards sliding in, a sheet coming up): mid-move the move is
// fitted anew within the time it has left, and its completion runs once at
// the end; at rest it is fitted again at once.
TEST_F(OVMapScrollViewTest, AResizeFitsTheLastMoveAgainUntilTheUserTakesOver) {
    show({400, 800}, {1000, 1000}, 8);
    int completions = 0;
    view->scrollToRect({300, 300, 100, 100}, 0, 8, 1.0, [&] { ++completions; });
    advance(0.5);
    // The view changes size half way through the move. The target zoom drops from 400 / 100 = 4 to
    // 300 / 100 = 3 while the move is under way.
    view->setFrame({0, 0, 400, 300});
    window->layoutIfNeeded();
    advance(0.4);
    settle();
    EXPECT_EQ(completions, 0) << "the move has a tenth of a second left";
    advance(0.2);
    settle();
    EXPECT_EQ(completions, 1);
    // Fitting the move anew must not show outside: one end is logged, and the completion is
    // counted once.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"finished animated"}));
    EXPECT_FALSE(OVMapScrollViewAnimator::hasActiveAnimation(*view->layer()));
    // The 100 points fill the shorter side.
    const auto expectFramedIn = [&](Size size) {
        const Point middle = onScreen({350, 350});
        EXPECT_NEAR(middle.x, size.width / 2, 1e-6);
        EXPECT_NEAR(middle.y, size.height / 2, 1e-6);
        EXPECT_NEAR(view->zoomScale(), std::min(size.width, size.height) / 100, 1e-9);
    };
    expectFramedIn({400, 300});

    view->setFrame({0, 0, 400, 800});
    window->layoutIfNeeded();
    expectFramedIn({400, 800});
    // The fit at rest belongs to a move that has already completed, so it must not run that
    // completion again.
    EXPECT_EQ(completions, 1);
}

TEST_F(OVMapScrollViewTest, InsetsLetARotatedSurfaceReachTheEdgesOfTheView) {
    const struct {
        double zoom, rotation, padding;
        // A negative inset lets the surface show beyond the square: (812 - 375) / 2 = 218.5 on the
        // long axis, and a quarter turn swaps the axes. At an eighth turn and zoom 1 the corners'
        // 77.665 less 218.5 × cos 45° = 154.503 gives -76.838. Padding is added on top, so -218.5
        // becomes -206.5.
        double horizontal, vertical;
    } cases[] = {
        // 375 × 812: the square is 375 points, 437 points short of the height.
        {0.375, 0, 0, 0, 0},
        {1, 0, 0, 0, -218.5},
        {1, kPi / 2, 0, -218.5, 0},
        // A surface 200 points wide is centred in the square.
        {0.2, 0, 0, 87.5, 87.5},
        // The square's turned corners reach (375·√2 − 375) / 2 beyond it.
        {0.375, kPi / 4, 0, 77.6650, 77.6650},
        {1, kPi / 4, 0, -76.8378, -76.8378},
        {1, 0, 12, 12, -206.5},
    };
    show({375, 812}, {1000, 1000});
    for (const auto& c : cases) {
        SCOPED_TRACE("zoom " + std::to_string(c.zoom) + ", rotation " + std::to_string(c.rotation));
        view->setExtraPadding(c.padding);
        // Zoom and angle are passed in, so the insets can be asked for a state the view is not in.
        // One `show` therefore serves all cases.
        const EdgeInsets insets = view->insetsForZoomScale(c.zoom, c.rotation);
        EXPECT_NEAR(insets.left, c.horizontal, 1e-3);
        EXPECT_NEAR(insets.right, c.horizontal, 1e-3);
        EXPECT_NEAR(insets.top, c.vertical, 1e-3);
        EXPECT_NEAR(insets.bottom, c.vertical, 1e-3);
    }
}

TEST_F(OVMapScrollViewTest, TheVisibleRectIsInMapPointsAtEveryZoomAndRotation) {
    // 400 × 400 over 1000 × 1000 map points, 20 points of padding, centred on (500, 500).
    const struct {
        const char* name;
        double zoom, rotation;
        // The padding is in screen points and shrinks with the zoom. At zoom 2 the view covers 200
        // map points and the 20 points of padding add 10 on each side, which makes 220 starting at
        // 390.
        Rect visible;
    } cases[] = {
        {"zoom 1", 1, 0, {280, 280, 440, 440}},
        {"zoom 2", 2, 0, {390, 390, 220, 220}},
        {"zoom 4", 4, 0, {445, 445, 110, 110}},
        {"zoom 2, a quarter turn", 2, kPi / 2, {390, 390, 220, 220}},
        // The box around the turned square is 282.84 across; the insets grow to 102.84 points.
        {"zoom 2, an eighth turn", 2, kPi / 4, {307.16, 307.16, 385.69, 385.69}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show({400, 400}, {1000, 1000}, 4, 20);
        // A square of this side fills the 400-point view at just the wanted zoom: 100 map points
        // for zoom 4.
        const double side = 400 / c.zoom;
        view->scrollToRect({500 - side / 2, 500 - side / 2, side, side}, c.rotation, 0);
        ASSERT_DOUBLE_EQ(view->zoomScale(), c.zoom);
        expectRectNear(view->visibleRect(), c.visible, 0.01);
    }
    view->setContentView(nullptr);
    // With no surface there are no map points to report, so the result is an empty rectangle.
    EXPECT_EQ(view->visibleRect(), Rect());
}

TEST_F(OVMapScrollViewTest, TheContentTransformIsTheZoomTurnedByTheAngle) {
    show({400, 400}, {1000, 1000}, 4);
    view->scrollToRect({400, 400, 200, 200}, 0.5, 0);
    const auto transform = view->contentTransform();
    EXPECT_NEAR(transform.a, 2 * std::cos(0.5), 1e-12);
    EXPECT_NEAR(transform.b, 2 * std::sin(0.5), 1e-12);
    EXPECT_NEAR(transform.c, -2 * std::sin(0.5), 1e-12);
    EXPECT_NEAR(transform.d, 2 * std::cos(0.5), 1e-12);
    // The transform carries no shift. Where the map stands is held by the scroll view's offset.
    EXPECT_EQ(transform.tx, 0);
    EXPECT_EQ(transform.ty, 0);
}

// ---- Moving

TEST_F(OVMapScrollViewTest, ScrollingToARectangleAtOnce) {
    // 400 × 400 over 1000 × 1000, maximum zoom 4.
    const struct {
        const char* name;
        Rect target;
        // The cap belongs to the single move, and the lower of it and the view's maximum applies:
        // a cap of 100 still ends at 4.
        double rotation, cap, padding;
        double zoom;
        // The offset is the target's middle times the zoom, less half the view. A zero-size target
        // at 500 has its unit square's middle at 500.5, giving 500.5 × 4 - 200 = 1802. At 975 the
        // sum would be 3700, but the surface ends at 4000 - 400 = 3600, or 3650 with 50 points of
        // padding.
        Point offset;
    } cases[] = {
        {"fits", {100, 100, 200, 200}, 0, 4, 0, 2, {200, 200}},
        {"zero size: the unit square, as far in as allowed", {500, 500, 0, 0}, 0, 4, 0, 4, {1802, 1802}},
        {"wide target made square", {100, 100, 200, 100}, 0, 4, 0, 2, {200, 100}},
        {"tall target made square", {100, 100, 100, 200}, 0, 4, 0, 2, {100, 200}},
        {"cap below the fitting scale", {100, 100, 200, 200}, 0, 1, 0, 1, {0, 0}},
        {"cap above the view's maximum", {490, 490, 20, 20}, 0, 100, 0, 4, {1800, 1800}},
        {"turned a quarter", {100, 100, 200, 200}, kPi / 2, 4, 0, 2, {200, 200}},
        {"held at the far edge", {950, 950, 50, 50}, 0, 4, 0, 4, {3600, 3600}},
        {"padding lets it further", {950, 950, 50, 50}, 0, 4, 50, 4, {3650, 3650}},
        {"held at the near edge", {0, 0, 10, 10}, 0, 4, 0, 4, {0, 0}},
        {"whole surface", {0, 0, 1000, 1000}, 0, 4, 0, 0.4, {0, 0}},
    };
    show({400, 400}, {1000, 1000}, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->setExtraPadding(c.padding);
        delegate->log.clear();
        bool completed = false;
        // The completion writes into the delegate's log, so that their order can be compared: the
        // delegate hears of the end first.
        view->scrollToRect(c.target, c.rotation, c.cap, 0, [&] {
            delegate->log.push_back("completion");
            completed = true;
        });
        // Neither the clock nor the run loop has moved since the call, so a move without duration
        // must be over when it returns.
        EXPECT_TRUE(completed);
        EXPECT_EQ(delegate->log, (std::vector<std::string>{"finished at once", "completion"}));
        EXPECT_DOUBLE_EQ(view->zoomScale(), c.zoom);
        EXPECT_NEAR(view->scrollView()->contentOffset().x, c.offset.x, 1e-9);
        EXPECT_NEAR(view->scrollView()->contentOffset().y, c.offset.y, 1e-9);
        EXPECT_NEAR(angle(), c.rotation, 1e-12);
    }
}

TEST_F(OVMapScrollViewTest, TheZeroSizeTargetShowsItsUnitSquareInTheMiddle) {
    show({400, 400}, {1000, 1000}, 4);
    view->scrollToRect({300, 700, 0, 0}, 0, 0);
    // At zoom 4, centring on the corner (300, 700) instead would put this point 2 points off, far
    // outside the tolerance.
    const Point middle = onScreen({300.5, 700.5});
    EXPECT_NEAR(middle.x, 200, 1e-9);
    EXPECT_NEAR(middle.y, 200, 1e-9);
}

TEST_F(OVMapScrollViewTest, AnAnimatedMoveEndsWhereTheImmediateOneWould) {
    show({400, 400}, {1000, 1000}, 4);
    bool completed = false;
    // Showing the view may already have reported scrolls, so the count starts afresh for the move.
    delegate->scrolls = 0;
    view->scrollToRect({100, 100, 200, 200}, 0.5, 4, 1.0, [&] { completed = true; });
    EXPECT_TRUE(delegate->log.empty());
    advance(0.5);
    EXPECT_GT(delegate->scrolls, 10);
    // Half way, the zoom has to lie strictly between its start, the whole surface at 0.4, and its
    // target, 400 / 200 = 2.
    EXPECT_GT(view->zoomScale(), 0.4);
    EXPECT_LT(view->zoomScale(), 2);
    advance(0.6);
    settle();
    EXPECT_TRUE(completed);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"finished animated"}));
    EXPECT_DOUBLE_EQ(view->zoomScale(), 2);
    EXPECT_NEAR(angle(), 0.5, 1e-9);
    EXPECT_NEAR(view->scrollView()->contentOffset().x, 200, 1e-9);
}

TEST_F(OVMapScrollViewTest, AMoveAskedForDuringAnotherQueuesBehindIt) {
    show({400, 400}, {1000, 1000}, 4);
    int completions = 0;
    view->scrollToRect({100, 100, 200, 200}, 0, 4, 1.0, [&] { ++completions; });
    advance(0.2);
    view->scrollToRect({600, 600, 100, 100}, 0, 4, 1.0, [&] { ++completions; });
    // The view's layer holds the layers of its subviews as well as the animators, so taking away
    // the subviews leaves the number of moves: the running one and the queued one.
    EXPECT_EQ(view->layer()->sublayers().size() - view->subviews().size(), 2u);
    advance(0.9);
    settle();
    EXPECT_EQ(completions, 1);
    // At 1.1 seconds the first move has reached its own target of 2. The later request neither cut
    // it short nor changed where it went.
    EXPECT_DOUBLE_EQ(view->zoomScale(), 2);
    advance(2);
    settle();
    EXPECT_EQ(completions, 2);
    EXPECT_DOUBLE_EQ(view->zoomScale(), 4);
}

TEST_F(OVMapScrollViewTest, CancellingStopsTheFramesWhereTheyAre) {
    show({400, 400}, {1000, 1000}, 4);
    view->scrollToRect({100, 100, 200, 200}, 0, 4, 1.0);
    advance(0.4);
    const double zoom = view->zoomScale();
    view->cancelAnimations();
    EXPECT_FALSE(OVMapScrollViewAnimator::hasActiveAnimation(*view->layer()));
    advance(1);
    settle();
    // Compared exactly, because after cancelling nothing may move the map on, neither to the
    // target nor back to the start.
    EXPECT_EQ(view->zoomScale(), zoom);
    // A cancelled move does not tell the delegate that it finished.
    EXPECT_TRUE(delegate->log.empty());
}

TEST_F(OVMapScrollViewTest, ZoomingByAFactorKeepsThePointInPlace) {
    const struct {
        const char* name;
        double zoom, rotation, factor;
        Point point;
    } cases[] = {
        {"in", 1, 0, 2, {450, 520}},
        {"out", 1, 0, 0.5, {450, 520}},
        {"in, turned", 1, 0.5, 2, {560, 430}},
        {"out, turned", 2, -1.2, 0.5, {520, 480}},
        {"in from zoom 2, a quarter turn", 2, kPi / 2, 2, {480, 530}},
    };
    show({400, 400}, {1000, 1000}, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double side = 400 / c.zoom;
        view->scrollToRect({500 - side / 2, 500 - side / 2, side, side}, c.rotation, 0);
        // The first point shows at (150, 220) and must still do so at zoom 2. Zooming about the
        // view's middle would carry it to (100, 240).
        const Point before = onScreen(c.point);
        view->zoomByFactor(c.factor, c.point);
        advance(0.6);
        settle();
        EXPECT_DOUBLE_EQ(view->zoomScale(), c.zoom * c.factor);
        EXPECT_NEAR(angle(), c.rotation, 1e-9);
        const Point after = onScreen(c.point);
        EXPECT_NEAR(after.x, before.x, 1e-6);
        EXPECT_NEAR(after.y, before.y, 1e-6);
    }
}

// ---- Gestures

TEST_F(OVMapScrollViewTest, ASingleTapReachesTheDelegateOnceTheDoubleTapFailed) {
    show({400, 400}, {1000, 1000}, 4);
    touches->tap({100, 300});
    // Right after the lift a second tap could still follow, so nothing may be reported yet.
    EXPECT_TRUE(delegate->log.empty());
    advance(0.4);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"tap"}));
    EXPECT_DOUBLE_EQ(view->zoomScale(), 0.4);
}

TEST_F(OVMapScrollViewTest, DoubleAndTwoFingerTapsZoomWithinTheLimits) {
    const struct {
        const char* name;
        double startZoom;
        std::size_t fingers;
        // A double tap doubles the zoom and a two-finger tap halves it, held between the surface's
        // fit of 0.4 and the maximum of 4.
        double zoom;
    } cases[] = {
        {"double tap", 1, 1, 2},
        {"double tap at the maximum", 4, 1, 4},
        {"two-finger tap", 2, 2, 1},
        {"two-finger tap at the minimum", 0.4, 2, 0.4},
    };
    show({400, 400}, {1000, 1000}, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double side = 400 / c.startZoom;
        view->scrollToRect({500 - side / 2, 500 - side / 2, side, side}, 0, 0);
        // The map point under the finger has to be looked up before the tap, while the starting
        // zoom still applies.
        const Point tapped = content->convertPointFromView({150, 250}, nullptr);
        delegate->log.clear();
        if (c.fingers == 1) touches->doubleTap({150, 250});
        else touches->tap({150, 250}, 1, 2);
        // At a limit the zoom cannot change, so no animation starts and, as checked below, no end
        // is logged either.
        EXPECT_EQ(OVMapScrollViewAnimator::hasActiveAnimation(*view->layer()), c.zoom != c.startZoom);
        advance(0.6);
        settle();
        EXPECT_DOUBLE_EQ(view->zoomScale(), c.zoom);
        const Point after = onScreen(tapped);
        EXPECT_NEAR(after.x, 150, 1e-6);
        EXPECT_NEAR(after.y, 250, 1e-6);
        // Neither reaches the delegate as a tap.
        EXPECT_EQ(delegate->log,
                  c.zoom != c.startZoom ? std::vector<std::string>{"finished animated"} : std::vector<std::string>{});
    }
}

TEST_F(OVMapScrollViewTest, RotationIsAcceptedPastItsThresholdAndSnapsBackWhenSmall) {
    // An angle read from the transform lies between -π and π, so 100 cannot be mistaken for a real
    // final angle.
    constexpr double kStays = 100; // the map stays where the fingers left it
    const struct {
        const char* name;
        double startAngle, turn;
        // A range, because part of the turn is spent before the rotation is accepted: 0.15 radians
        // of finger movement turn the map by 0.06 to 0.1.
        double lowest, highest; // where the map stands when the fingers lift
        // Snapping back leads to the upright map, not to where the gesture began: the map that
        // started at 0.3 ends at 0.
        double finalAngle;
    } cases[] = {
        {"too small to accept", 0, 0.04, 0, 0, 0}, // never turned
        {"accepted, then snapped back", 0, 0.15, 0.06, 0.1, 0},
        {"accepted and kept", 0, 0.6, 0.5, 0.55, kStays},
        {"snapped back from a turned map", 0.3, -0.2, 0.1, 0.16, 0},
        {"kept the other way", 0, -0.6, -0.55, -0.5, kStays},
    };
    show({400, 400}, {1000, 1000}, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->scrollToRect({300, 300, 400, 400}, c.startAngle, 0);
        // Placing the map may report scrolls too, so the count is reset to cover the gesture
        // alone.
        delegate->scrolls = 0;
        touches->rotate({200, 200}, 120, c.turn, 0.5);
        // Read before time moves on, since the snap back is animated and would already have
        // altered the angle.
        const double lifted = angle();
        // Every applied step is reported; a gesture never accepted applies none.
        EXPECT_EQ(delegate->scrolls > 0, lifted != c.startAngle);
        EXPECT_GE(lifted, c.lowest - 1e-9);
        EXPECT_LE(lifted, c.highest + 1e-9);
        advance(0.4);
        settle();
        EXPECT_NEAR(angle(), c.finalAngle == kStays ? lifted : c.finalAngle, 1e-9);
    }
}

TEST_F(OVMapScrollViewTest, LiftingAFingerFreezesTheRotation) {
    show({400, 400}, {1000, 1000}, 4);
    // The two fingers sit opposite each other, 60 points from (200, 200). Their distance stays 120
    // at every angle, so the gesture turns the map without pinching it.
    const auto place = [](double radians) {
        return std::vector<Point>{{200 - 60 * std::cos(radians), 200 - 60 * std::sin(radians)},
                                  {200 + 60 * std::cos(radians), 200 + 60 * std::sin(radians)}};
    };
    const auto send = [&](std::vector<ui::TouchInput> inputs) {
        window->sendTouches(inputs);
        advance(1.0 / 60);
    };
    auto at = place(0);
    send({{1, ui::TouchPhase::Began, at[0]}, {2, ui::TouchPhase::Began, at[1]}});
    // Adding 0.05 eight times can land slightly off 0.4. The bound of 0.4001 keeps the last step
    // in.
    for (double turn = 0.05; turn <= 0.4001; turn += 0.05) {
        at = place(turn);
        send({{1, ui::TouchPhase::Moved, at[0]}, {2, ui::TouchPhase::Moved, at[1]}});
    }
    const double turned = angle();
    EXPECT_GT(turned, 0.25);
    send({{2, ui::TouchPhase::Ended, at[1]}});
    // The remaining finger moves on by itself. One finger gives no angle, so the map must keep the
    // exact one it had.
    send({{1, ui::TouchPhase::Moved, {at[0].x + 3, at[0].y + 3}}});
    EXPECT_EQ(angle(), turned);
    send({{1, ui::TouchPhase::Ended, {at[0].x + 3, at[0].y + 3}}});
    advance(0.4);
    // The angle is above 0.25 and is kept after the last lift too, unlike the small turns that
    // snap back.
    EXPECT_EQ(angle(), turned);
}

TEST_F(OVMapScrollViewTest, LongPressesReachTheDelegateAtEveryStep) {
    show({400, 400}, {1000, 1000}, 4);
    window->sendTouches({{1, ui::TouchPhase::Began, {100, 100}}});
    // The press must be held for a while before it is recognized. The movements that follow are
    // then reported as steps of it.
    advance(0.6);
    window->sendTouches({{1, ui::TouchPhase::Moved, {104, 100}}});
    window->sendTouches({{1, ui::TouchPhase::Moved, {108, 100}}});
    window->sendTouches({{1, ui::TouchPhase::Ended, {108, 100}}});
    advance(0.4);
    EXPECT_EQ(delegate->log,
              (std::vector<std::string>{"long press 1", "long press 2", "long press 2", "long press 3"}));

    delegate->log.clear();
    touches->longPress({200, 200}, 2.1, 2);
    advance(0.4);
    // Two fingers held still give a start and an end with no steps between, and no single-finger
    // long press appears beside them.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"long double press 1", "long double press 3"}));
    EXPECT_DOUBLE_EQ(view->zoomScale(), 0.4);
}

TEST_F(OVMapScrollViewTest, TouchesAnywhereInTheViewGoToTheInnerScrollView) {
    show({375, 812}, {1000, 1000});
    // The inner square is 375 points high around y 406, so it spans about 218 to 594. Both points
    // lie outside it and must still reach the scroll view.
    EXPECT_EQ(window->hitTest({10, 20}, nullptr), view->scrollView());
    EXPECT_EQ(window->hitTest({370, 800}, nullptr), view->scrollView());
}

TEST_F(OVMapScrollViewTest, ReplacingTheContentView) {
    show({400, 400}, {1000, 1000});
    const auto other = std::make_shared<ui::View>(Rect{0, 0, 300, 200});
    view->setContentView(other);
    EXPECT_EQ(content->superview(), nullptr);
    EXPECT_EQ(other->superview(), view->scrollView());
    // The content size follows the new surface directly, with no layout run in between.
    EXPECT_EQ(view->scrollView()->contentSize(), (Size{300, 200}));
    // Setting the surface that is already there must not add it a second time.
    view->setContentView(other);
    EXPECT_EQ(view->scrollView()->subviews().size(), 1u);
}
