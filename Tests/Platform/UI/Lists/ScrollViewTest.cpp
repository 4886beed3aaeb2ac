/*
 * Checks how a scroll view drags, decelerates, bounces, zooms, shows its indicators and passes
 * touches on to its content. The tests send touches to a window, move a manual clock, and compare
 * the offset, the zoom scale and the delegate's recorded calls with values worked out by hand.
 * Motion advances just with the clock, so a state read straight after a touch is the one before
 * the next frame, and settle() runs the motion to its end. Tests with several cases build a fresh
 * scroll view and delegate for each, so that nothing carries over.
 */
#include "Platform/UI/Lists/ScrollView.h"

#include "Platform/UI/Controls/RefreshControl.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Gestures/PinchGestureRecognizer.h"
#include "Platform/UI/Layers/Renderer.h"
#include "Platform/UI/Text/TextField.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/ControlsTestFixture.h"
#include "Tests/Platform/UI/FrameAssertion.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using graphics::Color;
using graphics::Point;
using graphics::Rect;
using graphics::Size;
using ui::ScrollView;

namespace {

using Calls = std::vector<std::string>;

// The delegate's calls in order, runs of the same call noted once, with
// what the scroll view showed at some of them.
class RecordingDelegate : public ui::ScrollViewDelegate {
public:
    // Order matters here, not frequency: a hundred scroll steps in a row leave one entry.
    Calls calls;
    // Off: did scroll is left out of `calls` (zooming alternates it with did zoom).
    bool notesScrolls = true;
    // Has an entry for each scroll call, including those `calls` merges or leaves out, so steps
    // can be counted and extremes found.
    std::vector<Point> offsets;
    std::vector<double> scales;
    Point velocity;
    // The target as the scroll view proposed it, kept before `moveTarget` may replace it.
    Point proposedTarget;
    double endZoomScale = 0;
    std::function<void(Point&)> moveTarget;
    std::function<void(ScrollView&)> onScroll;
    std::shared_ptr<ui::View> zoomingView;
    bool allowsScrollToTop = true;
    // isTracking, isDragging and isDecelerating at will begin dragging, will
    // begin decelerating and did end decelerating.
    std::vector<std::string> states;

    void scrollViewDidScroll(ScrollView& scrollView) override {
        // The offset is noted before `onScroll` runs, because that hook may itself move the
        // content and bring further scroll calls.
        offsets.push_back(scrollView.contentOffset());
        if (notesScrolls) note("did scroll");
        if (onScroll) onScroll(scrollView);
    }
    void scrollViewWillBeginDragging(ScrollView& scrollView) override {
        note("will begin dragging");
        noteState(scrollView);
    }
    void scrollViewWillEndDragging(ScrollView&, Point v, Point& target) override {
        note("will end dragging");
        velocity = v;
        // Copied first, since `target` is a reference that the hook below writes through to the
        // scroll view.
        proposedTarget = target;
        if (moveTarget) moveTarget(target);
    }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        note(decelerate ? "did end dragging, will decelerate" : "did end dragging");
    }
    void scrollViewWillBeginDecelerating(ScrollView& scrollView) override {
        note("will begin decelerating");
        noteState(scrollView);
    }
    void scrollViewDidEndDecelerating(ScrollView& scrollView) override {
        note("did end decelerating");
        noteState(scrollView);
    }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { note("did end scrolling animation"); }
    std::shared_ptr<ui::View> viewForZoomingInScrollView(ScrollView&) override { return zoomingView; }
    void scrollViewWillBeginZooming(ScrollView&, const std::shared_ptr<ui::View>&) override {
        note("will begin zooming");
    }
    void scrollViewDidZoom(ScrollView& scrollView) override {
        // Scales are kept one by one, even though the run of "did zoom" is noted once, so a bounce
        // beyond a limit can be seen afterwards.
        scales.push_back(scrollView.zoomScale());
        note("did zoom");
    }
    void scrollViewDidEndZooming(ScrollView&, const std::shared_ptr<ui::View>& view, double scale) override {
        // Compares identity, so ending with a different view, or none, shows up as another text in
        // `calls`.
        note(view == zoomingView ? "did end zooming" : "did end zooming another view");
        endZoomScale = scale;
    }
    bool scrollViewShouldScrollToTop(ScrollView&) override { return allowsScrollToTop; }
    void scrollViewDidScrollToTop(ScrollView&) override { note("did scroll to top"); }

private:
    void note(const std::string& call) {
        // Only neighbours are merged. A scroll call that follows another kind of call is noted
        // again, which is why a drag that decelerates has "did scroll" twice.
        if (calls.empty() || calls.back() != call) calls.push_back(call);
    }
    void noteState(ScrollView& scrollView) {
        // Writes three places in a fixed order with "-" for a false one, for example
        // "tracking,dragging,-" during a drag.
        states.push_back(std::string(scrollView.isTracking() ? "tracking" : "-") + "," +
                         (scrollView.isDragging() ? "dragging" : "-") + "," +
                         (scrollView.isDecelerating() ? "decelerating" : "-"));
    }
};

const Calls kDragThatStops = {"will begin dragging", "did scroll", "will end dragging", "did end dragging"};
// The first "did scroll" stands for the steps under the finger, the second for those after it has
// lifted.
const Calls kDragThatDecelerates = {
    "will begin dragging",     "did scroll", "will end dragging",   "did end dragging, will decelerate",
    "will begin decelerating", "did scroll", "did end decelerating"};
const Calls kZoomCalls = {"will begin zooming", "did zoom", "did end zooming"};

// Frames fall due at multiples of 1/60 s summed on the clock, a rounding
// error away from the times the tests advance to.
constexpr double kTimeSlack = 1e-9;

// How far content stands past an edge with the finger `distance` past it,
// in bounds `dimension` long (the platform's resistance).
double rubberBand(double distance, double dimension) {
    // Grows with the distance but stays below `dimension` however far the finger goes; a distance
    // of 0 gives 0. With 480 as the dimension, 180 points come to about 82. The zoom test uses it
    // too, with logarithms in place of points.
    return (1 - 1 / (distance * ScrollView::RubberBandCoefficient / dimension + 1)) * dimension;
}

// A scroll view of 320 × 480 filling the fixture's window, with a content
// size of 320 × 2000 and a recording delegate.
class ScrollViewTest : public uitests::ControlsTestFixture {
protected:
    ScrollViewTest() { makeScrollView({320, 2000}); }

    void makeScrollView(Size contentSize, Rect frame = {0, 0, 320, 480}) {
        // The old view leaves the window first, so touches cannot land on it. The delegate is
        // attached after the frame and content size are set, so it hears nothing of that
        // preparation, and the layout pass gives the view its final geometry before a touch
        // arrives.
        if (scrollView) scrollView->removeFromSuperview();
        scrollView = std::make_shared<ScrollView>();
        delegate = std::make_shared<RecordingDelegate>();
        scrollView->setFrame(frame);
        scrollView->setContentSize(contentSize);
        scrollView->setDelegate(delegate);
        window->addSubview(scrollView);
        window->layoutIfNeeded();
    }

    // A zooming view filling the content (320 × 480), zoomable from 1 to `maximum`.
    void makeZoomable(double maximum = 4) {
        // At scale 1 the content just fits the bounds, so it has no range to scroll until it is
        // zoomed. The delegate names its zooming view before the maximum is raised.
        makeScrollView({320, 480});
        content = std::make_shared<ui::View>(Rect{0, 0, 320, 480});
        scrollView->addSubview(content);
        delegate->zoomingView = content;
        delegate->notesScrolls = false;
        scrollView->setMaximumZoomScale(maximum);
    }

    // One finger from `from` to `to` at `speed` points per second in steps
    // of 1/60 s; it rests 0.1 s, so that it lifts without speed, and lifts
    // unless told not to.
    void dragAndRest(Point from, Point to, double speed, bool lift = true) {
        // 200 points at 600 points per second take a third of a second, so 20 steps of 10 points.
        // The lower limit of 1 keeps a very short way from giving no steps and a division by zero
        // below; `speed` has to be above 0.
        const double length = std::hypot(to.x - from.x, to.y - from.y);
        const int steps = std::max(1, int(std::round(length / speed * 60)));
        window->sendTouches({{finger, ui::TouchPhase::Began, from}});
        for (int step = 1; step <= steps; ++step) {
            advance(1.0 / 60);
            // Each position is worked out from the start, not from the step before, so rounding
            // does not add up and the last step, with a share of 1, ends at `to`.
            const double share = double(step) / steps;
            window->sendTouches({{finger,
                                  ui::TouchPhase::Moved,
                                  {from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share}}});
        }
        // The rest comes after the last move and before the lift. Without it the finger would lift
        // at its dragging speed and the content would decelerate.
        advance(0.1);
        if (lift) this->lift(to);
    }
    void lift(Point at) {
        // The next touch gets a new number, so it is not taken for the one that has ended. A drag
        // made with `lift` false has to be followed by this call before another starts.
        window->sendTouches({{finger, ui::TouchPhase::Ended, at}});
        ++finger;
    }
    // Long enough for any motion to come to rest.
    void settle() { advance(6); }

    std::shared_ptr<ScrollView> scrollView;
    std::shared_ptr<RecordingDelegate> delegate;
    std::shared_ptr<ui::View> content;
    int finger = 1;
};

// ---- Dragging, lifting, decelerating

// Drags in these scenarios move in 10- or 20-point steps; the pan begins
// past 10 points, at the second step (20) or the first (20), and the
// content follows the finger from there.
TEST_F(ScrollViewTest, DragsReportInThePlatformsOrderAndEndWhereTheyShould) {
    // One drag and what it should leave behind. `setUp` works on the new view before the gesture,
    // and `calls` and `offset` are compared after all motion has ended.
    struct Scenario {
        const char* name;
        Size contentSize;
        std::function<void(ScrollView&, RecordingDelegate&)> setUp;
        std::function<void()> gesture;
        Calls calls;
        Point offset;
    };
    const auto none = [](ScrollView&, RecordingDelegate&) {};
    // 20 steps of 10 points. The pan begins with 20 points gone, so the content moves 180.
    const auto slowUp = [this] { dragAndRest({160, 400}, {160, 200}, 600); };
    // 1200 points per second is 1.2 points per millisecond, the v in the scenario names, and 20
    // points a frame. The first step starts the pan, so this too leaves the content at 180 when
    // the finger lifts.
    const auto flingUp = [this] { touches.drag({160, 400}, {160, 200}, 1200); };
    // Pulls down from offset 0, so the whole way lies beyond the top. With bounces off the offset
    // never leaves 0, and the expected calls therefore have no "did scroll".
    const auto slowDown = [this] { dragAndRest({160, 100}, {160, 300}, 600); };
    // The content stands at 80 when the finger lifts. The plain projection would be 80 + 598.8 =
    // 678.8, beyond the second page, yet paging goes one page of 320 only.
    const auto flingLeft = [this] { touches.drag({200, 240}, {100, 240}, 1200); };
    const Scenario scenarios[] = {
        {"a finger that rests before lifting leaves the content where it is",
         {320, 2000},
         none,
         slowUp,
         kDragThatStops,
         {0, 180}},
        {"a fling decelerates to offset + v·r/(1 − r): 180 + 1.2·0.998/0.002",
         {320, 2000},
         none,
         flingUp,
         kDragThatDecelerates,
         {0, 778.8}},
        {"the fast rate stops sooner: 180 + 1.2·0.99/0.01",
         {320, 2000},
         [](ScrollView& s, RecordingDelegate&) { s.setDecelerationRate(ui::ScrollViewDecelerationRateFast); },
         flingUp,
         kDragThatDecelerates,
         {0, 298.8}},
        {"a fling whose projection passes the end comes to rest at the end",
         {320, 2000},
         [](ScrollView& s, RecordingDelegate&) {
             // The drag takes the offset from 1200 to 1380 and the projection to 1978.8, while the
             // end is at 2000 − 480 = 1520.
             s.setContentOffset({0, 1200});
         },
         flingUp,
         kDragThatDecelerates,
         {0, 1520}},
        {"content pulled beyond the top springs back", {320, 2000}, none, slowDown, kDragThatDecelerates, {0, 0}},
        {"without bounces the content stops at the edge",
         {320, 2000},
         [](ScrollView& s, RecordingDelegate&) { s.setBounces(false); },
         slowDown,
         {"will begin dragging", "will end dragging", "did end dragging"},
         {0, 0}},
        {"the delegate moves the target",
         {320, 2000},
         [](ScrollView&, RecordingDelegate& d) { d.moveTarget = [](Point& target) {
                                                     // Replaces the projected 778.8. The content still
                                                     // decelerates, now towards 500.
                                                     target = {0, 500};
                                                 }; },
         flingUp,
         kDragThatDecelerates,
         {0, 500}},
        {"the delegate keeps the content where the finger left it",
         {320, 2000},
         [](ScrollView& s, RecordingDelegate& d) {
             // A target equal to the present offset leaves no way to go, so despite the finger's
             // speed no deceleration is reported.
             d.moveTarget = [&s](Point& target) { target = s.contentOffset(); };
         },
         flingUp,
         kDragThatStops,
         {0, 180}},
        {"a paging fling goes to the next page",
         {960, 480},
         [](ScrollView& s, RecordingDelegate&) { s.setPagingEnabled(true); },
         flingLeft,
         kDragThatDecelerates,
         {320, 0}},
        {"a paging drag less than half a page returns",
         {960, 480},
         [](ScrollView& s, RecordingDelegate&) { s.setPagingEnabled(true); },
         [this] {
             // 100 points of finger give an offset of 80, under the 160 that make half a page. It
             // rests before lifting, so speed plays no part, but the way back is still reported as
             // a deceleration.
             dragAndRest({200, 240}, {100, 240}, 600);
         },
         kDragThatDecelerates,
         {0, 0}},
        {"a paging drag more than half a page goes on",
         {960, 480},
         [](ScrollView& s, RecordingDelegate&) { s.setPagingEnabled(true); },
         [this] {
             // Here the offset is 180, past half of the 320-point page, so the content goes on to
             // the next one.
             dragAndRest({300, 240}, {100, 240}, 600);
         },
         kDragThatDecelerates,
         {320, 0}},
        {"scrolling disabled",
         {320, 2000},
         [](ScrollView& s, RecordingDelegate&) { s.setScrollEnabled(false); },
         flingUp,
         {},
         {0, 0}},
        {"content that fits does not pan", {320, 480}, none, slowDown, {}, {0, 0}},
        {"content that fits but always bounces springs back",
         {320, 480},
         [](ScrollView& s, RecordingDelegate&) { s.setAlwaysBounceVertical(true); },
         slowDown,
         kDragThatDecelerates,
         {0, 0}},
        {"a sideways drag does not pan vertical content",
         {320, 2000},
         none,
         [this] {
             // The content is as wide as the bounds, so there is no range along the finger's way
             // and the pan never begins.
             dragAndRest({250, 240}, {50, 240}, 600);
         },
         {},
         {0, 0}},
    };
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        makeScrollView(scenario.contentSize);
        scenario.setUp(*scrollView, *delegate);
        // Setting up may move the offset and so report a scroll. Clearing here leaves just the
        // calls of the gesture.
        delegate->calls.clear();
        scenario.gesture();
        settle();
        EXPECT_EQ(delegate->calls, scenario.calls);
        EXPECT_NEAR(scrollView->contentOffset().x, scenario.offset.x, 1e-9);
        EXPECT_NEAR(scrollView->contentOffset().y, scenario.offset.y, 1e-9);
        // Whatever way the drag went, including a refused one, no state may stay set.
        EXPECT_FALSE(scrollView->isDragging() || scrollView->isDecelerating() || scrollView->isTracking());
    }
}

TEST_F(ScrollViewTest, AFlingReportsItsVelocityAndTheStatesOnTheWay) {
    touches.drag({160, 400}, {160, 200}, 1200);
    // Read before the clock moves again: the deceleration is on from the moment the finger lifts.
    EXPECT_TRUE(scrollView->isDecelerating());
    settle();
    // Points per millisecond, positive as the offset grows (the finger went up).
    EXPECT_NEAR(delegate->velocity.x, 0, 1e-9);
    EXPECT_NEAR(delegate->velocity.y, 1.2, 1e-9);
    // 180 + 1.2 · 0.998 / 0.002 = 180 + 598.8.
    EXPECT_NEAR(delegate->proposedTarget.y, 778.8, 1e-9);
    // Tracking and dragging are already off when the deceleration is announced, and the
    // deceleration is off again by the time its end is told.
    EXPECT_EQ(delegate->states, (std::vector<std::string>{"tracking,dragging,-", "-,-,decelerating", "-,-,-"}));
}

TEST_F(ScrollViewTest, DecelerationIsAnExponentialDecayOnTheClock) {
    touches.drag({160, 400}, {160, 200}, 1200);
    // The drag has recorded its own offsets, so the frames of the deceleration are counted from
    // here.
    const std::size_t scrollsBefore = delegate->offsets.size();
    // The slack makes the frame due at one second fall within this advance. Without it, rounding
    // could leave 59 steps instead of 60.
    advance(1 + kTimeSlack);
    // After a second, 1 − r^1000 of the way from 180 to 778.8.
    EXPECT_NEAR(scrollView->contentOffset().y, 180 + 598.8 * (1 - std::pow(0.998, 1000)), 1e-6);
    // One step per frame.
    EXPECT_EQ(delegate->offsets.size() - scrollsBefore, 60U);
    EXPECT_TRUE(scrollView->isDecelerating());
    // It comes to rest once less than half a point is left: 598.8·r^(1000·t) < 0.5.
    const double rest = std::log(0.5 / 598.8) / (1000 * std::log(0.998));
    // `rest` is about 3.54 s, of which one has passed. The two advances look 0.05 s before and
    // 0.05 s after that moment, wide enough for the stop to fall on a frame in between.
    advance(rest - 1 - 0.05);
    EXPECT_TRUE(scrollView->isDecelerating());
    advance(0.1);
    EXPECT_FALSE(scrollView->isDecelerating());
    // The last step goes to the target itself, so the remaining half point is not left over.
    EXPECT_NEAR(scrollView->contentOffset().y, 778.8, 1e-9);
}

TEST_F(ScrollViewTest, ContentBeyondAnEdgeGoesAShrinkingShareOfTheFingersWay) {
    // `expected` is the offset while the finger is still down, negative because the content is
    // below its top.
    struct Case {
        Point from, to;
        double expected;
    };
    // The finger goes 20 points less than its way past the top (the pan's start).
    const Case cases[] = {
        {{160, 100}, {160, 300}, -rubberBand(180, 480)},
        {{160, 100}, {160, 500}, -rubberBand(380, 480)},
    };
    for (const auto& c : cases) {
        makeScrollView({320, 2000});
        // Not lifted, because lifting would start the spring back and change the offset being
        // measured. 200 points of finger count as 180 and 400 as 380.
        dragAndRest(c.from, c.to, 600, false);
        EXPECT_NEAR(scrollView->contentOffset().y, c.expected, 1e-9);
        lift(c.to);
        settle();
        // Exactly 0: the spring ends on the edge and not merely near it.
        EXPECT_EQ(scrollView->contentOffset().y, 0);
    }
    // 180 points pull the content 82 points, 380 points 146.
    EXPECT_NEAR(rubberBand(180, 480), 82.07, 0.01);
    EXPECT_NEAR(rubberBand(380, 480), 145.6, 0.1);
}

TEST_F(ScrollViewTest, AFlingPastTheEndOvershootsAndSpringsBack) {
    // Starts 320 points before the end at 1520, near enough for a fling to run past it.
    scrollView->setContentOffset({0, 1200});
    touches.drag({160, 400}, {160, 200}, 1200);
    settle();
    double furthest = 0;
    // The overshoot is over by now, so the furthest point is looked for in the recorded offsets.
    for (const Point& offset : delegate->offsets) furthest = std::max(furthest, offset.y);
    // The projection is 1978.8, the end 1520: the content passes the end and
    // comes back, never as far as the projection.
    EXPECT_GT(furthest, 1530);
    EXPECT_LT(furthest, 1978.8);
    EXPECT_EQ(scrollView->contentOffset().y, 1520);
    // The last offset told to the delegate is the resting one, so a delegate that follows the
    // calls ends up in the right place.
    EXPECT_EQ(delegate->offsets.back().y, 1520);
}

TEST_F(ScrollViewTest, ATouchDownStopsTheContentWhereItIs) {
    // `endCall` is the call each kind of motion makes when it ends by itself, and which must not
    // come when a finger stops it.
    struct Case {
        const char* name;
        std::function<void()> start;
        const char* endCall;
    };
    const Case cases[] = {
        {"deceleration",
         [this] {
             touches.drag({160, 400}, {160, 200}, 1200);
         },
         "did end decelerating"},
        {"animated offset",
         [this] {
             scrollView->setContentOffset({0, 600}, true);
         },
         "did end scrolling animation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeScrollView({320, 2000});
        c.start();
        // Long enough to be under way and too short to have arrived, so the touch meets moving
        // content.
        advance(0.2);
        const Point moving = scrollView->contentOffset();
        window->sendTouches({{finger, ui::TouchPhase::Began, {160, 240}}});
        EXPECT_TRUE(scrollView->isTracking());
        EXPECT_FALSE(scrollView->isDecelerating());
        advance(0.5);
        lift({160, 240});
        settle();
        // Compared without tolerance: neither the half second under the finger nor the time after
        // the lift may move the content at all.
        EXPECT_EQ(scrollView->contentOffset(), moving);
        EXPECT_EQ(std::ranges::count(delegate->calls, c.endCall), 0);
        EXPECT_FALSE(scrollView->isTracking());
    }
}

TEST_F(ScrollViewTest, ContentStoppedBeyondAnEdgeSpringsBackWhenTheFingerLifts) {
    // Lifting starts the spring back from about 82 points beyond the top.
    dragAndRest({160, 100}, {160, 300}, 600);
    advance(0.05);
    // The rest of the test means something only if the content is still beyond the edge when the
    // tap arrives.
    ASSERT_LT(scrollView->contentOffset().y, -1);
    touches.tap({160, 240});
    settle();
    EXPECT_EQ(scrollView->contentOffset().y, 0);
    // The tap interrupts the first spring, and its lift starts another that runs to its end and
    // reports it.
    EXPECT_EQ(delegate->calls.back(), "did end decelerating");
}

TEST_F(ScrollViewTest, DisablingScrollingDuringADragEndsIt) {
    // As a sheet takes a drag over from its table: once the content is
    // pulled below the top, bouncing and scrolling go off and the offset
    // returns to the top.
    delegate->onScroll = [](ScrollView& s) {
        // The hook acts only with the content above offset 0 and a finger down. The offset set at
        // the end of the hook fails the first condition, so the scroll it may report does not run
        // the hook again.
        if (s.contentOffset().y >= 0 || s.panGestureRecognizer()->numberOfTouches() == 0) return;
        s.setBounces(false);
        s.setScrollEnabled(false);
        s.setContentOffset({0, 0});
    };
    dragAndRest({160, 100}, {160, 300}, 600, false);
    // The finger is still on the screen here, so it is the switch and not a lift that has ended
    // the drag.
    EXPECT_FALSE(scrollView->isDragging());
    EXPECT_EQ(delegate->calls, kDragThatStops);
    // The later lift belongs to a drag that is already over and must add no second end to the
    // calls.
    lift({160, 300});
    settle();
    EXPECT_EQ(scrollView->contentOffset(), (Point{0, 0}));
    EXPECT_EQ(delegate->calls, kDragThatStops);
}

// A refresh control among the subviews stands above the content and hears
// how far a drag pulls the content down past its top: far enough, and it
// begins refreshing, once.
TEST_F(ScrollViewTest, ARefreshControlHearsHowFarTheContentIsPulledDown) {
    scrollView->setContentInset({20, 0, 0, 0});
    // With an inset of 20 at the top, −20 is the offset at rest and the point pulls are measured
    // from.
    scrollView->setContentOffset({0, -20});
    const auto refresh = std::make_shared<ui::RefreshControl>();
    int refreshes = 0;
    refresh->addTarget(nullptr, ui::Selector::block([&](const auto&, const auto&) { ++refreshes; }),
                       ui::ControlEventValueChanged);
    scrollView->insertSubviewAt(refresh, 0);
    window->layoutIfNeeded();
    EXPECT_EQ(refresh->frame(), (Rect{0, -ui::RefreshControl::Height, 320, ui::RefreshControl::Height}));
    EXPECT_EQ(refresh->pullDistance(), 0) << "at rest below the top inset";

    // The pull is −20 minus the offset: −20 + 60 = 40 here, and −20 − 100 = −120 further down.
    // Being moved by program, this pull does not start a refresh.
    scrollView->setContentOffset({0, -20 - 40});
    EXPECT_EQ(refresh->pullDistance(), 40);
    EXPECT_EQ(refreshes, 0);
    scrollView->setContentOffset({0, 100});
    EXPECT_EQ(refresh->pullDistance(), -120);

    scrollView->setContentOffset({0, -20});
    // 320 points of finger, of which the pan counts 300. The control passes its threshold on the
    // way and is then held there for several frames, yet its target is called once.
    dragAndRest({160, 100}, {160, 420}, 600);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(refresh->isRefreshing());
    settle();
    // The content returns to its resting offset even though the control is still refreshing.
    EXPECT_EQ(scrollView->contentOffset().y, -20);
    EXPECT_EQ(refresh->pullDistance(), 0);
}

TEST_F(ScrollViewTest, ADragDismissesTheKeyboardWhenAsked) {
    for (const auto mode : {ui::ScrollViewKeyboardDismissMode::None, ui::ScrollViewKeyboardDismissMode::OnDrag}) {
        // The scroll view starts 100 points down to leave room for the field, which lies above it
        // and out of the way of the drag.
        makeScrollView({320, 2000}, {0, 100, 320, 380});
        const auto field = std::make_shared<ui::TextField>(Rect{20, 20, 200, 30});
        window->addSubview(field);
        // Without the focus first, the check below could pass in the OnDrag round with nothing
        // dismissed.
        ASSERT_TRUE(field->becomeFirstResponder());
        scrollView->setKeyboardDismissMode(mode);
        dragAndRest({160, 400}, {160, 200}, 600);
        EXPECT_EQ(field->isFirstResponder(), mode == ui::ScrollViewKeyboardDismissMode::None);
        field->removeFromSuperview();
    }
}

// ---- Touches on the content

TEST_F(ScrollViewTest, DelayedContentTouchesReachTheContentUnlessTheyStartAScroll) {
    // Notes each touch call with the time since the finger touched down.
    class TouchRecordingView : public ui::View {
    public:
        using ui::View::View;
        void touchesBegan(const ui::TouchList&, const std::shared_ptr<ui::Event>&) override { note("began"); }
        void touchesMoved(const ui::TouchList&, const std::shared_ptr<ui::Event>&) override { note("moved"); }
        void touchesEnded(const ui::TouchList&, const std::shared_ptr<ui::Event>&) override { note("ended"); }
        void touchesCancelled(const ui::TouchList&, const std::shared_ptr<ui::Event>&) override { note("cancelled"); }
        // Must be set before a touch arrives, since note() calls it without a check.
        std::function<double()> sinceTouchDown;
        Calls calls;

    private:
        // Puts the call and its time into one text, such as "began @0.050", so order and timing
        // are compared together.
        void note(const std::string& call) { calls.push_back(call + uitests::at(sinceTouchDown())); }
    };
    const Point start{160, 300};
    // Up in steps of 6 points a frame: the pan begins at the second step.
    const auto drag = [&] {
        // Step 1 has gone 6 points and step 2 has gone 12, past the 10 that begin the pan. That is
        // 2/60 s, or 0.033 s, after the drag starts.
        for (int step = 1; step <= 12; ++step) {
            advance(1.0 / 60);
            window->sendTouches({{finger, ui::TouchPhase::Moved, {start.x, start.y - 6 * step}}});
        }
        lift({start.x, start.y - 72});
    };
    struct Case {
        const char* name;
        bool delays;
        std::function<void()> gesture;
        Calls calls;
    };
    // With the delay on, the content hears of a finger after 0.150 s or when it lifts, whichever
    // is first. A pan that begins earlier keeps the touch from the content altogether; one that
    // begins later cancels it.
    const Case cases[] = {
        {"a drag that scrolls within the delay", true, drag, {}},
        {"a tap",
         true,
         [&] {
             advance(0.05);
             // The lift comes before the delay is over, so the beginning held back until now is
             // delivered just ahead of the end, both at 0.050.
             lift(start);
         },
         {"began @0.050", "ended @0.050"}},
        {"a finger held past the delay",
         true,
         [&] {
             advance(0.3);
             lift(start);
         },
         {"began @0.150", "ended @0.300"}},
        {"a finger held past the delay, then dragged",
         true,
         [&] {
             // The content has the touch since 0.150. The first step, at 0.2 + 0.017, still
             // reaches it as a move, and the second, at 0.233, begins the pan and cancels it.
             advance(0.2);
             drag();
         },
         {"began @0.150", "moved @0.217", "cancelled @0.233"}},
        {"not delayed: a tap",
         false,
         [&] {
             advance(0.05);
             lift(start);
         },
         {"began @0.000", "ended @0.050"}},
        {"not delayed: a drag", false, drag, {"began @0.000", "moved @0.017", "cancelled @0.033"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeScrollView({320, 2000});
        EXPECT_TRUE(scrollView->delaysContentTouches()) << "on by default";
        scrollView->setDelaysContentTouches(c.delays);
        // As large as the content, so the touch lands on this view.
        const auto view = std::make_shared<TouchRecordingView>(Rect{0, 0, 320, 2000});
        scrollView->addSubview(view);
        // Read before the touch is sent, because a touch that is not delayed is noted during
        // sendTouches and has to come out as 0.000.
        const double down = elapsed();
        view->sinceTouchDown = [&] { return elapsed() - down; };
        window->sendTouches({{finger, ui::TouchPhase::Began, start}});
        c.gesture();
        settle();
        EXPECT_EQ(view->calls, c.calls);
    }
}

// ---- Moving by program

TEST_F(ScrollViewTest, AnAnimatedOffsetEasesThereInAFractionOfASecond) {
    scrollView->setContentOffset({0, 300}, true);
    // The slack lets a frame due at the half-way time run within this advance.
    advance(ScrollView::AnimationDuration / 2 + kTimeSlack);
    // Ease in and out is symmetric: half the way at half the time.
    EXPECT_NEAR(scrollView->contentOffset().y, 150, 1e-6);
    EXPECT_EQ(delegate->calls, Calls{"did scroll"});
    advance(ScrollView::AnimationDuration / 2);
    // The end value is met exactly, which the next part needs: asking for 300 again must find the
    // content there already.
    EXPECT_EQ(scrollView->contentOffset().y, 300);
    EXPECT_EQ(delegate->calls, (Calls{"did scroll", "did end scrolling animation"}));

    // Where the content is already, nothing moves and nothing is told.
    delegate->calls.clear();
    scrollView->setContentOffset({0, 300}, true);
    settle();
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(ScrollViewTest, ScrollingARectIntoViewAnimatedEndsLikeAnAnimatedOffset) {
    scrollView->scrollRectToVisible({0, 1000, 320, 100}, true);
    // Nothing moves at the call itself; the first change waits for the clock.
    EXPECT_EQ(scrollView->contentOffset().y, 0);
    settle();
    // The least movement: the rect's bottom at the bounds' bottom.
    EXPECT_EQ(scrollView->contentOffset().y, 620);
    EXPECT_EQ(delegate->calls, (Calls{"did scroll", "did end scrolling animation"}));
}

TEST_F(ScrollViewTest, SettingTheOffsetStopsADeceleration) {
    touches.drag({160, 400}, {160, 200}, 1200);
    advance(0.2);
    // Setting the offset the content already has changes no position, but still counts as taking
    // over from the deceleration.
    scrollView->setContentOffset(scrollView->contentOffset());
    const Point stopped = scrollView->contentOffset();
    settle();
    EXPECT_EQ(scrollView->contentOffset(), stopped);
    EXPECT_FALSE(scrollView->isDecelerating());
}

TEST_F(ScrollViewTest, ScrollingToTheTopAnimatesWhenAllowed) {
    // Both the view's own switch and the delegate's answer have to allow it; either one alone can
    // stop it.
    struct Case {
        const char* name;
        bool scrollsToTop;
        bool delegateAllows;
        Calls calls;
        double offset;
    };
    const Case cases[] = {
        {"allowed", true, true, {"did scroll", "did scroll to top"}, 0},
        {"the delegate refuses", true, false, {}, 500},
        {"scrolls to top off", false, true, {}, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeScrollView({320, 2000});
        scrollView->setContentOffset({0, 500});
        scrollView->setScrollsToTop(c.scrollsToTop);
        delegate->allowsScrollToTop = c.delegateAllows;
        // Moving to 500 has itself reported a scroll, which is no part of the result.
        delegate->calls.clear();
        scrollView->scrollToTop();
        settle();
        // The way to the top ends with its own call in place of "did end scrolling animation". A
        // refusal is silent.
        EXPECT_EQ(delegate->calls, c.calls);
        EXPECT_EQ(scrollView->contentOffset().y, c.offset);
    }
}

// ---- Zooming

TEST_F(ScrollViewTest, APinchZoomsAboutItsCentreAndBouncesBackWithinTheLimits) {
    // `scale` and `offset` are the values at rest, after a bounce if there is one. For a pinch
    // about (x, y) that starts at scale 1, the offset is the centre times the scale less the
    // centre: at 1.5, (100, 150) gives (50, 75).
    struct Scenario {
        const char* name;
        double maximum;
        bool bouncesZoom;
        double startScale;
        Point centre;
        double fromDistance, toDistance;
        double scale;
        Point offset;
    };
    // The pinch begins past 10 points of change, at its second 10-point
    // step, and zooms from there: 100 → 220 apart zooms by 220/120.
    const double spread = 220.0 / 120;
    const Scenario scenarios[] = {
        {"within the limits", 4, true, 1, {100, 150}, 100, 220, spread, {100 * spread - 100, 150 * spread - 150}},
        {"beyond the maximum, back to it", 1.5, true, 1, {100, 150}, 100, 220, 1.5, {50, 75}},
        {"without bouncesZoom, held at the maximum", 1.5, false, 1, {100, 150}, 100, 220, 1.5, {50, 75}},
        {"below the minimum, back to it", 4, true, 2, {160, 240}, 220, 60, 1, {0, 0}},
    };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.name);
        makeZoomable(s.maximum);
        scrollView->setBouncesZoom(s.bouncesZoom);
        // In the last scenario the view starts at 2. The pinch begins at 200 apart and ends at 60,
        // which asks for 2 · 60 / 200 = 0.6, below the minimum of 1.
        scrollView->setZoomScale(s.startScale);
        delegate->calls.clear();
        delegate->scales.clear();
        // Chosen so that the distance changes by 10 points a frame: 120 points take 12 frames, or
        // 0.2 s. Other steps would begin the pinch at another distance and change the expected
        // scales.
        const double duration = std::abs(s.toDistance - s.fromDistance) / 10 / 60;
        touches.pinch(s.centre, s.fromDistance, s.toDistance, duration);
        // Has to be read before settle(), which lets the bounce run out.
        const bool bouncing = scrollView->isZoomBouncing();
        settle();
        // A bounce adds no calls of its own kind: its steps join the run of "did zoom", and the
        // end is reported once, with the final scale.
        EXPECT_EQ(delegate->calls, kZoomCalls);
        EXPECT_NEAR(scrollView->zoomScale(), s.scale, 1e-9);
        EXPECT_NEAR(delegate->endZoomScale, s.scale, 1e-9);
        EXPECT_NEAR(scrollView->contentOffset().x, s.offset.x, 1e-6);
        EXPECT_NEAR(scrollView->contentOffset().y, s.offset.y, 1e-6);
        const auto [least, most] = std::ranges::minmax(delegate->scales);
        // The fixture leaves the minimum at 1, so a scale outside 1 to the maximum was seen only
        // if the zoom was allowed past a limit.
        const bool overshot = least < 1 || most > s.maximum;
        EXPECT_EQ(bouncing, overshot);
        // A final scale other than the full spread means that a limit was met. Only with
        // bouncesZoom may the zoom have gone past it on the way.
        EXPECT_EQ(overshot, s.bouncesZoom && s.scale != spread);
        EXPECT_FALSE(scrollView->isZooming() || scrollView->isZoomBouncing());
    }
}

TEST_F(ScrollViewTest, APinchKeepsTheContentUnderItsCentre) {
    makeZoomable();
    const Point centre{100, 150};
    // A null view stands for the window, so this is the content's own point beneath the pinch's
    // centre, to be found there again afterwards.
    const Point under = content->convertPointFromView(centre, nullptr);
    touches.pinch(centre, 100, 220, 0.2);
    const Point after = content->convertPointFromView(centre, nullptr);
    EXPECT_NEAR(after.x, under.x, 1e-6);
    EXPECT_NEAR(after.y, under.y, 1e-6);
    // Guards against a pinch that did nothing, which would leave the point in place as well.
    EXPECT_GT(scrollView->zoomScale(), 1.5);
}

TEST_F(ScrollViewTest, TwoFingersThatMoveTogetherCarryTheContentWhileZooming) {
    makeZoomable();
    // Scrolls are wanted here, since the check at the end looks for a deceleration among the
    // calls.
    delegate->notesScrolls = true;
    // The pinch begins at once (20 points wider); then the fingers spread
    // and go up 10 points a step, which also starts the pan.
    window->sendTouches({{1, ui::TouchPhase::Began, {110, 240}}, {2, ui::TouchPhase::Began, {210, 240}}});
    advance(1.0 / 60);
    // The fingers go from 100 to 120 apart, and the zoom is measured from 120.
    window->sendTouches({{1, ui::TouchPhase::Moved, {100, 240}}, {2, ui::TouchPhase::Moved, {220, 240}}});
    // Taken once the pinch has begun and before the centre moves, so both the zoom and the
    // carrying must preserve it.
    const Point under = content->convertPointFromView({160, 240}, nullptr);
    Point centre{160, 240};
    for (int step = 1; step <= 5; ++step) {
        advance(1.0 / 60);
        centre.y -= 10;
        // Each finger goes 10 points outwards a step, so after five they are at 50 and 270: 220
        // apart, for a scale of 220 / 120. Their centre has gone up 50 points.
        window->sendTouches({{1, ui::TouchPhase::Moved, {100.0 - 10 * step, centre.y}},
                             {2, ui::TouchPhase::Moved, {220.0 + 10 * step, centre.y}}});
    }
    // If the pan had not begun, the pinch alone would be tested.
    ASSERT_TRUE(scrollView->isDragging());
    const Point after = content->convertPointFromView(centre, nullptr);
    EXPECT_NEAR(after.x, under.x, 1e-6);
    EXPECT_NEAR(after.y, under.y, 1e-6);
    EXPECT_NEAR(scrollView->zoomScale(), 220.0 / 120, 1e-9);
    // Lifting at speed: the zoom, not the pan, decides where the content rests.
    window->sendTouches({{1, ui::TouchPhase::Ended, {50, centre.y}}, {2, ui::TouchPhase::Ended, {270, centre.y}}});
    settle();
    EXPECT_EQ(std::ranges::count(delegate->calls, "will begin decelerating"), 0);
    EXPECT_EQ(delegate->calls.back(), "did end zooming");
    EXPECT_FALSE(scrollView->isDragging() || scrollView->isZooming());
}

TEST_F(ScrollViewTest, APinchBeyondTheLimitResistsAsOffsetsDo) {
    makeZoomable(1.5);
    touches.pinch({160, 240}, 100, 220, 0.2);
    // The clock has not moved since the lift, so the scale read next is still the one the fingers
    // reached.
    ASSERT_TRUE(scrollView->isZoomBouncing());
    // Twice as far as ln(220/120 / 1.5) in the logarithm, with ln 2 as the bounds.
    const double expected = 1.5 * std::exp(rubberBand(std::log(220.0 / 120 / 1.5), std::log(2.0)));
    // About 1.65, where the fingers asked for 1.83 and the limit is 1.5.
    EXPECT_NEAR(scrollView->zoomScale(), expected, 1e-9);
    advance(ScrollView::AnimationDuration + kTimeSlack);
    EXPECT_EQ(scrollView->zoomScale(), 1.5);
    EXPECT_FALSE(scrollView->isZoomBouncing());
}

TEST_F(ScrollViewTest, FingersThatMeetLeaveTheZoomAsItWas) {
    // Fingers 20 points apart that meet make the pinch begin with a scale
    // of 0, which it then keeps; the zoom must not follow it.
    makeZoomable();
    // Meeting at 160 changes the distance by 20, more than the 10 a pinch needs, so it begins with
    // no distance between the fingers.
    window->sendTouches({{1, ui::TouchPhase::Began, {150, 240}}, {2, ui::TouchPhase::Began, {170, 240}}});
    advance(1.0 / 60);
    window->sendTouches({{1, ui::TouchPhase::Moved, {160, 240}}, {2, ui::TouchPhase::Moved, {160, 240}}});
    advance(1.0 / 60);
    // Moving apart again gives the pinch a real distance, which still must not bring the zoom to
    // life.
    window->sendTouches({{1, ui::TouchPhase::Moved, {140, 240}}, {2, ui::TouchPhase::Moved, {180, 240}}});
    window->sendTouches({{1, ui::TouchPhase::Ended, {140, 240}}, {2, ui::TouchPhase::Ended, {180, 240}}});
    settle();
    // Exact comparisons, which a scale or offset that is not a number would fail too.
    EXPECT_EQ(scrollView->zoomScale(), 1);
    EXPECT_EQ(scrollView->contentOffset(), (Point{0, 0}));
    EXPECT_EQ(scrollView->contentSize(), (Size{320, 480}));
}

TEST_F(ScrollViewTest, TheZoomScaleIsTheZoomingViewsTransformAndTheContentSizeItsFrame) {
    makeZoomable();
    // An origin other than zero shows what happens to it. Scaled about its middle the frame would
    // start at (−30, −20); the test wants it to stay at (20, 30).
    content->setFrame({20, 30, 100, 100});
    scrollView->setZoomScale(2);
    EXPECT_EQ(content->transform(), graphics::AffineTransform::makeScale(2, 2));
    uitests::expectFrame(content->frame(), {20, 30, 200, 200}, "the frame keeps its origin");
    // The content takes the size of the zoomed frame and leaves out its origin.
    EXPECT_EQ(scrollView->contentSize(), (Size{200, 200}));
}

TEST_F(ScrollViewTest, ZoomingByProgramClampsAndCentres) {
    // None of these cases is animated, so the results are checked straight after the call without
    // moving the clock.
    struct Case {
        const char* name;
        double maximum;
        std::function<void(ScrollView&)> zoom;
        Calls calls;
        double scale;
        Point offset;
    };
    // Zooming by program without animation reports neither a beginning nor an end.
    const Calls zoomed = {"did zoom"};
    const Case cases[] = {
        {"a scale, about the middle", 4, [](ScrollView& s) { s.setZoomScale(2); }, zoomed, 2, {160, 240}},
        {"a scale above the maximum", 4, [](ScrollView& s) { s.setZoomScale(8); }, zoomed, 4, {480, 720}},
        {"a scale below the minimum, already there", 4, [](ScrollView& s) { s.setZoomScale(0.5); }, {}, 1, {0, 0}},
        {"a rect filling the bounds",
         4,
         [](ScrollView& s) {
             // 320 / 80 and 480 / 120 both give 4, and the rect's corner comes to (40 · 4, 60 ·
             // 4).
             s.zoomToRect({40, 60, 80, 120}, false);
         },
         zoomed,
         4,
         {160, 240}},
        {"a rect wider than the bounds' shape fits its width",
         4,
         [](ScrollView& s) {
             // The width allows 2 and the height 8, and the smaller is taken so that the whole
             // rect shows. Vertically the rect's middle, 130 · 2 = 260, is put at 240, which
             // leaves an offset of 20.
             s.zoomToRect({100, 100, 160, 60}, false);
         },
         zoomed,
         2,
         {200, 20}},
        {"a rect at the edge, within range",
         2,
         [](ScrollView& s) {
             // The rect asks for 4 but the maximum is 2. Centring it would need an offset of (400,
             // 600), beyond the range of 640 − 320 and 960 − 480, so the offset stops at (320,
             // 480).
             s.zoomToRect({240, 360, 80, 120}, false);
         },
         zoomed,
         2,
         {320, 480}},
        {"a rect of no size, at the maximum",
         4,
         [](ScrollView& s) {
             // No scale can be worked out from a size of 0, so the maximum is used and the point
             // is centred: 100 · 4 − 160 = 240 and 100 · 4 − 240 = 160.
             s.zoomToRect({100, 100, 0, 0}, false);
         },
         zoomed,
         4,
         {240, 160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeZoomable(c.maximum);
        c.zoom(*scrollView);
        EXPECT_EQ(delegate->calls, c.calls);
        EXPECT_NEAR(scrollView->zoomScale(), c.scale, 1e-9);
        EXPECT_NEAR(scrollView->contentOffset().x, c.offset.x, 1e-9);
        EXPECT_NEAR(scrollView->contentOffset().y, c.offset.y, 1e-9);
    }
}

TEST_F(ScrollViewTest, AnimatedZoomsEaseAboutAFixedPointAndReportTheirEnd) {
    struct Case {
        const char* name;
        std::function<void(ScrollView&)> zoom;
        Point offset;
    };
    const Case cases[] = {
        {"setZoomScale", [](ScrollView& s) { s.setZoomScale(2, true); }, {160, 240}},
        {"zoomToRect",
         [](ScrollView& s) {
             s.zoomToRect({0, 0, 160, 240}, true);
         },
         {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeZoomable();
        c.zoom(*scrollView);
        // The call only starts the animation; the scale changes with the clock.
        EXPECT_EQ(scrollView->zoomScale(), 1);
        advance(ScrollView::AnimationDuration / 2 + kTimeSlack);
        EXPECT_NEAR(scrollView->zoomScale(), 1.5, 1e-6);
        // The offset has to keep pace with the scale for the fixed point to hold still. About the
        // middle, 1.5 gives 160 · 1.5 − 160 = 80, half of the final 160.
        EXPECT_NEAR(scrollView->contentOffset().x, c.offset.x / 2, 1e-6);
        EXPECT_NEAR(scrollView->contentOffset().y, c.offset.y / 2, 1e-6);
        settle();
        // An animated zoom reports its end, unlike one without animation, but no beginning, unlike
        // a pinch.
        EXPECT_EQ(delegate->calls, (Calls{"did zoom", "did end zooming"}));
        EXPECT_EQ(scrollView->zoomScale(), 2);
        EXPECT_EQ(delegate->endZoomScale, 2);
        EXPECT_EQ(scrollView->contentOffset(), c.offset);
    }
}

TEST_F(ScrollViewTest, ThePinchRecognizerIsThereWhileZoomingIsPossible) {
    EXPECT_EQ(scrollView->pinchGestureRecognizer(), nullptr);
    // A maximum above the minimum is enough; the delegate names no zooming view here.
    scrollView->setMaximumZoomScale(2);
    const auto pinch = scrollView->pinchGestureRecognizer();
    ASSERT_NE(pinch, nullptr);
    EXPECT_EQ(pinch->view(), scrollView);
    scrollView->setMaximumZoomScale(1);
    EXPECT_EQ(scrollView->pinchGestureRecognizer(), nullptr);
    // The recognizer is detached from the view and not merely dropped, so whoever still holds it
    // sees that it has none. The pan recognizer stays.
    EXPECT_EQ(pinch->view(), nullptr);
    EXPECT_EQ(scrollView->panGestureRecognizer()->view(), scrollView);
}

TEST_F(ScrollViewTest, ZoomingWithoutAViewForZoomingDoesNothing) {
    scrollView->setMaximumZoomScale(4);
    scrollView->setZoomScale(2);
    // Animated on purpose: the clock then runs, to show that no animation was started in the
    // background.
    scrollView->zoomToRect({0, 0, 10, 10}, true);
    settle();
    EXPECT_EQ(scrollView->zoomScale(), 1);
    EXPECT_TRUE(delegate->calls.empty());
}

// ---- Indicators

TEST_F(ScrollViewTest, IndicatorsShowTheVisibleShareWhileDraggingAndFadeAfter) {
    // 1920 is four times the bounds' height, which makes the visible share an even quarter.
    makeScrollView({320, 1920});
    EXPECT_TRUE(scrollView->subviews().empty());
    dragAndRest({160, 400}, {160, 200}, 600, false);
    ASSERT_EQ(scrollView->subviews().size(), 1U);
    const auto indicator = scrollView->subviews().back();
    // 180 after this drag, an eighth of the range of 1920 − 480 = 1440, so the indicator stands an
    // eighth of the way along its free track. Its frame is in content coordinates, hence the
    // offset added to its position below.
    const double offset = scrollView->contentOffset().y;
    // A quarter of the content shows: a quarter of the track (480 less the
    // insets at both ends), placed along it as the offset is along its range.
    const double track = 480 - 2 * ScrollView::IndicatorInset;
    const double length = track / 4;
    uitests::expectFrame(indicator->frame(),
                         {320 - ScrollView::IndicatorInset - ScrollView::IndicatorThickness,
                          offset + ScrollView::IndicatorInset + (track - length) * offset / 1440,
                          ScrollView::IndicatorThickness, length},
                         "vertical indicator");
    EXPECT_EQ(indicator->alpha(), 1);

    // Kept in front of content added later.
    scrollView->addSubview(std::make_shared<ui::View>(Rect{0, 0, 10, 10}));
    // The indicator is a subview like others, so without this it would vanish behind content added
    // during a drag.
    EXPECT_EQ(scrollView->subviews().back(), indicator);

    lift({160, 200});
    // The view's alpha is at its final value at once, while the presentation layer shows what is
    // on screen. The fade is visible only in the latter.
    EXPECT_EQ(indicator->alpha(), 0);
    EXPECT_GT(indicator->layer()->presentationLayer()->opacity(), 0.99);
    settle();
    EXPECT_EQ(indicator->layer()->presentationLayer()->opacity(), 0);
}

TEST_F(ScrollViewTest, IndicatorsStayAwayWhenNotShown) {
    scrollView->setShowsVerticalScrollIndicator(false);
    // The width fits the bounds, so no horizontal indicator can take the place of the one switched
    // off.
    dragAndRest({160, 400}, {160, 200}, 600);
    EXPECT_TRUE(scrollView->subviews().empty());
}

TEST_F(ScrollViewTest, AFlashShowsTheIndicatorsOfTheScrollingAxesAndFadesThemOnTheClock) {
    makeScrollView({320, 1920});
    scrollView->flashScrollIndicators();
    ASSERT_EQ(scrollView->subviews().size(), 1U) << "the content scrolls vertically only";
    const auto indicator = scrollView->subviews().back();
    EXPECT_FALSE(indicator->isHidden());
    // The same quarter of the track as when dragging, here without a drag to lay the indicator
    // out.
    EXPECT_EQ(indicator->frame().size.height, (480 - 2 * ScrollView::IndicatorInset) / 4);
    EXPECT_EQ(indicator->alpha(), 0) << "fading already";
    // The indicator is held at full strength for a while before the fade begins to show.
    advance(0.4);
    EXPECT_GT(indicator->layer()->presentationLayer()->opacity(), 0.99) << "still shown a moment on";
    settle();
    EXPECT_EQ(indicator->layer()->presentationLayer()->opacity(), 0);
    EXPECT_EQ(scrollView->contentOffset(), Point{}) << "a flash does not scroll";

    // Content that fits has nothing to flash.
    makeScrollView({320, 480});
    scrollView->flashScrollIndicators();
    EXPECT_TRUE(scrollView->subviews().empty());
}

TEST_F(ScrollViewTest, SnapshotOfZoomedContentWithIndicators) {
    // A 200 × 150 view onto a checkerboard of 50-point tiles, zoomed twice
    // about its middle, held by a finger: both indicators show.
    makeScrollView({200, 150}, {20, 20, 200, 150});
    scrollView->setBackgroundColor(Color::white());
    content = std::make_shared<ui::View>(Rect{0, 0, 200, 150});
    const Color colours[] = {Color::rgba(0.9, 0.3, 0.2), Color::rgba(0.2, 0.6, 0.9), Color::rgba(0.3, 0.8, 0.4)};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            const auto tile = std::make_shared<ui::View>(Rect{column * 50.0 + 5, row * 50.0 + 5, 40, 40});
            // Tiles next to each other differ in colour, so a shift by one tile would change the
            // picture.
            tile->setBackgroundColor(colours[(row + column) % 3]);
            content->addSubview(tile);
        }
    }
    scrollView->addSubview(content);
    delegate->zoomingView = content;
    scrollView->setMaximumZoomScale(3);
    // Zoomed to 400 × 300 the content has a range both ways, and zooming about the middle puts the
    // offset at (100, 75), so the diagonal drag has room to move on both axes.
    scrollView->setZoomScale(2);
    dragAndRest({120, 95}, {160, 125}, 600, false);
    // Rendered before the lift, because lifting starts the indicators' fade.
    const auto image = ui::Renderer(2).renderView(*scrollView);
    lift({160, 125});
    // Stops here if there is no image, since the next line dereferences it.
    ASSERT_TRUE(image);
    EXPECT_SNAPSHOT(*image, "scroll_view_zoomed_with_indicators", 8);
}

} // namespace

// The content does not see the unsafe margins the adjusted inset already
// keeps it clear of: a row scrolled under the home indicator keeps its
// whole safe height, and the sides, which the inset leaves alone, stay
// unsafe for it.
TEST(ScrollViewSafeArea, TheContentSeesOnlyTheMarginsItsInsetLeavesUnsafe) {
    // Declared first so that it outlives the window and the views below.
    const ui::Application::Scope application;
    const auto window = std::make_shared<ui::Window>(Rect{0, 0, 375, 812});
    window->setDeviceSafeAreaInsets({44, 20, 34, 20});
    window->makeKeyAndVisible();
    const auto scrollView = std::make_shared<ui::ScrollView>();
    scrollView->setFrame({0, 0, 375, 812});
    scrollView->setContentSize({375, 2000});
    window->addSubview(scrollView);
    // The row runs from 760 to 804 and the bottom margin starts at 812 − 34 = 778, so without an
    // inset 26 points of it would be unsafe.
    const auto row = std::make_shared<ui::View>(Rect{0, 760, 375, 44});
    scrollView->addSubview(row);
    // The content can scroll vertically only, so the default adjustment takes the top and bottom
    // margins and leaves the sides at 0. The row then sees just the 20 points on either side.
    EXPECT_EQ(scrollView->adjustedContentInset(), (graphics::EdgeInsets{44, 0, 34, 0}));
    EXPECT_EQ(row->safeAreaInsets(), (graphics::EdgeInsets{0, 20, 0, 20}));

    // Without the adjustment the content is under the margins itself.
    scrollView->setContentInsetAdjustmentBehavior(ui::ScrollViewContentInsetAdjustmentBehavior::Never);
    EXPECT_EQ(row->safeAreaInsets(), (graphics::EdgeInsets{0, 20, 26, 20}));
    scrollView->setContentInsetAdjustmentBehavior(ui::ScrollViewContentInsetAdjustmentBehavior::Always);
    // With this behaviour the sides go into the inset as well, so no margin is left for the row to
    // see.
    EXPECT_EQ(row->safeAreaInsets(), (graphics::EdgeInsets{}));
}
