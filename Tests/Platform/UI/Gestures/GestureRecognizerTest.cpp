/*
 * Drives the gesture recognizers through a real window and checks what they report, when they give
 * way to each other and what the views below still hear. Touches come either from the
 * synthesizer's ready-made gestures or one by one from the fixture's `send` and `move`. Time is a
 * manual clock, so holds and waits pass only when something advances it. Small helpers record the
 * states that actions saw and the touch calls that reached a view, both with repeats folded
 * together. Many tests share one view across several gestures and therefore let time pass or
 * remove a recognizer between them.
 */
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Gestures/Event.h"
#include "Platform/UI/Gestures/LongPressGestureRecognizer.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Gestures/PinchGestureRecognizer.h"
#include "Platform/UI/Gestures/RotationGestureRecognizer.h"
#include "Platform/UI/Gestures/ScreenEdgePanGestureRecognizer.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Gestures/TouchSynthesis.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

using graphics::Point;
using ui::GestureRecognizer;
using ui::GestureRecognizerState;
using ui::TouchPhase;

namespace ui {
// GoogleTest finds this by argument-dependent lookup, so it must be in the namespace of the enum.
// Without it a failed comparison of states would print raw bytes. The names are indexed by the
// enum's value and must keep its order.
void PrintTo(GestureRecognizerState state, std::ostream* out) {
    static const char* const names[] = {"possible", "began", "changed", "ended", "cancelled", "failed"};
    *out << names[static_cast<int>(state)];
}
} // namespace ui

namespace {

using States = std::vector<GestureRecognizerState>;
constexpr auto kBegan = GestureRecognizerState::Began;
constexpr auto kChanged = GestureRecognizerState::Changed;
constexpr auto kEnded = GestureRecognizerState::Ended;
constexpr auto kCancelled = GestureRecognizerState::Cancelled;
constexpr auto kRecognized = GestureRecognizerState::Recognized;

// The states a recognizer's actions saw, runs of the same state counted once.
class StateLog {
public:
    // The action holds its own share of the vector, so the recognizer may keep reporting after
    // this log is gone. Two taps in a row also fold into a single entry, so the log shows the
    // sequence of states and not the number of gestures.
    explicit StateLog(GestureRecognizer& recognizer) {
        recognizer.addAction([states = states_](GestureRecognizer& r) {
            if (states->empty() || states->back() != r.state()) states->push_back(r.state());
        });
    }
    const States& states() const { return *states_; }

private:
    std::shared_ptr<States> states_ = std::make_shared<States>();
};

// Answers the same for whichever recognizer asks. By default beginning is allowed, simultaneous
// recognition is refused and each touch is let through.
class Delegate : public ui::GestureRecognizerDelegate {
public:
    bool shouldBegin = true;
    bool simultaneous = false;
    std::function<bool(ui::Touch&)> receives;

    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return shouldBegin; }
    bool gestureRecognizerShouldRecognizeSimultaneouslyWith(GestureRecognizer&, GestureRecognizer&) override {
        return simultaneous;
    }
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, ui::Touch& touch) override {
        // An empty std::function throws when called, so it is tested first and counts as a yes.
        return !receives || receives(touch);
    }
};

// A view that notes the touches it is told about.
class TouchLogView : public ui::View {
public:
    using View::View;
    std::vector<std::string> log;
    // None of these overrides calls the base class, so a touch is noted here and not handed on.
    void touchesBegan(const ui::TouchList&, const ui::EventPtr&) override { note("began"); }
    void touchesMoved(const ui::TouchList&, const ui::EventPtr&) override { note("moved"); }
    void touchesEnded(const ui::TouchList&, const ui::EventPtr&) override { note("ended"); }
    void touchesCancelled(const ui::TouchList&, const ui::EventPtr&) override { note("cancelled"); }

private:
    void note(const std::string& what) {
        // A drag sends many moves. Folding them gives "began", "moved", "ended" whatever the
        // number of steps.
        if (log.empty() || log.back() != what) log.push_back(what);
    }
};

// The members are public because the lambdas in the case tables reach them through a reference to
// this base class, which protected access would not allow from a derived test.
class GestureRecognizerTest : public ::testing::Test {
public:
    GestureRecognizerTest() {
        // The view covers the whole window, so a touch at any of the points used below lands in it
        // unless a subview is in front.
        window->makeKeyAndVisible();
        window->addSubview(view);
    }

    // `finger` identifies a touch across calls: its move and end must carry the number it began
    // with.
    void send(int finger, TouchPhase phase, Point location) { window->sendTouches({{finger, phase, location}}); }
    // One finger from `from` by `step` `count` times, a frame apart.
    void move(int finger, Point from, Point step, int count) {
        // Counts from 1 because `from` is where the finger already is. From (172, 240) by (4, 0)
        // twice, it sends x 176 and 180.
        for (int i = 1; i <= count; ++i) {
            // Time passes before each move, otherwise the steps would have no duration and no
            // velocity could be worked out.
            clock->advance(ui::TouchSynthesis::StepInterval);
            send(finger, TouchPhase::Moved, {from.x + step.x * i, from.y + step.y * i});
        }
    }

    ui::Application::Scope application;
    // Declared before the window, so the manual clock is in place when the window is made and, as
    // members are destroyed in reverse order, still there when it goes.
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 320, 480});
    std::shared_ptr<TouchLogView> view = std::make_shared<TouchLogView>(graphics::Rect{0, 0, 320, 480});
    ui::TouchSynthesis touches{window};
};

// T has to be named by the caller, as it cannot be deduced from a lambda. That also lets the
// lambda convert to std::function.
template <class T>
std::shared_ptr<T> with(std::function<void(T&)> setUp = nullptr) {
    auto recognizer = std::make_shared<T>();
    if (setUp) setUp(*recognizer);
    return recognizer;
}

} // namespace

// Each row makes one recognizer, performs one gesture and lists the states its actions should see.
// Many rows come in pairs, one just inside a limit and one just outside it, so a changed limit
// shows up by name.
TEST_F(GestureRecognizerTest, EachKindRecognizesAndFails) {
    using Tap = ui::TapGestureRecognizer;
    using LongPress = ui::LongPressGestureRecognizer;
    using Pan = ui::PanGestureRecognizer;
    const Point p{160, 240};
    const auto doubleTap = [](Tap& r) { r.setNumberOfTapsRequired(2); };
    const auto twoFingers = [](Tap& r) { r.setNumberOfTouchesRequired(2); };
    const auto leftEdge = [](ui::ScreenEdgePanGestureRecognizer& r) { r.setEdges(ui::RectEdgeLeft); };
    // An empty `expected` means the gesture failed without the action being called. `make` builds
    // the recognizer only when its row runs.
    struct Case {
        std::string name;
        std::function<std::shared_ptr<GestureRecognizer>()> make;
        std::function<void(GestureRecognizerTest&)> gesture;
        States expected;
    };
    const std::vector<Case> cases = {
        {"tap", [] { return with<Tap>(); }, [&](auto& t) { t.touches.tap(p); }, {kRecognized}},
        {"tap that moves 11 points",
         [] { return with<Tap>(); },
         [&](auto& t) {
             // One point beyond 10. The next row moves 9 points and still counts, so the limit for
             // a tap lies between the two.
             t.touches.drag(p, {p.x + 11, p.y}, 100);
         },
         {}},
        {"tap that moves 9 points",
         [] { return with<Tap>(); },
         [&](auto& t) {
             t.touches.drag(p, {p.x + 9, p.y}, 100);
         },
         {kRecognized}},
        {"double tap", [&] { return with<Tap>(doubleTap); }, [&](auto& t) { t.touches.doubleTap(p); }, {kRecognized}},
        {"double tap, 0.36 s between",
         [&] { return with<Tap>(doubleTap); },
         [&](auto& t) {
             t.touches.tap(p);
             // The second tap may follow within 0.35 s, so this is just too late.
             t.clock->advance(0.36);
             t.touches.tap(p);
         },
         {}},
        {"double tap, second 11 points away",
         [&] { return with<Tap>(doubleTap); },
         [&](auto& t) {
             t.touches.tap(p);
             // Both taps are valid and quick enough. It is the distance between them that is too
             // large.
             t.touches.tap({p.x, p.y + 11});
         },
         {}},
        {"single tap to a double tap",
         [&] { return with<Tap>(doubleTap); },
         [&](auto& t) {
             t.touches.tap(p);
             // Gives the recognizer time to stop waiting for a second tap. The shared checks below
             // expect it to be ready again.
             t.clock->advance(1);
         },
         {}},
        {"five taps",
         [] { return with<Tap>([](Tap& r) { r.setNumberOfTapsRequired(5); }); },
         [&](auto& t) { t.touches.tap(p, 5); },
         {kRecognized}},
        {"two-finger tap",
         [&] { return with<Tap>(twoFingers); },
         [&](auto& t) { t.touches.tap(p, 1, 2); },
         {kRecognized}},
        {"one finger to a two-finger tap",
         [&] { return with<Tap>(twoFingers); },
         [&](auto& t) { t.touches.tap(p); },
         {}},
        {"two fingers to a tap", [] { return with<Tap>(); }, [&](auto& t) { t.touches.tap(p, 1, 2); }, {}},
        {"long press",
         [] { return with<LongPress>(); },
         [&](auto& t) { t.touches.longPress(p, 0.5); },
         {kBegan, kEnded}},
        {"press lifted at 0.49 s",
         [] { return with<LongPress>(); },
         [&](auto& t) { t.touches.longPress(p, 0.49); },
         {}},
        {"long press that moves after it began",
         [] { return with<LongPress>(); },
         [&](auto& t) {
             t.send(1, TouchPhase::Began, p);
             // The press begins after 0.5 s, so it is already under way when the finger moves.
             // From then on movement counts as a change: three steps of 20 points do not fail it.
             t.clock->advance(0.6);
             t.move(1, p, {0, 20}, 3);
             t.send(1, TouchPhase::Ended, {p.x, p.y + 60});
         },
         {kBegan, kChanged, kEnded}},
        {"press that moves 11 points first",
         [] { return with<LongPress>(); },
         [&](auto& t) {
             t.send(1, TouchPhase::Began, p);
             // The same 11 points before the press has begun make it fail, and the full second
             // that follows must not bring it back.
             t.move(1, p, {11, 0}, 1);
             t.clock->advance(1);
             t.send(1, TouchPhase::Ended, {p.x + 11, p.y});
         },
         {}},
        {"two-finger press of 2 s",
         [] {
             return with<LongPress>([](LongPress& r) {
                 // Both the number of fingers and the duration differ from the defaults here, and
                 // the gesture below holds for exactly the 2 s required.
                 r.setNumberOfTouchesRequired(2);
                 r.setMinimumPressDuration(2.0);
             });
         },
         [&](auto& t) { t.touches.longPress(p, 2.0, 2); },
         {kBegan, kEnded}},
        {"one-finger press to a two-finger press",
         [] { return with<LongPress>([](LongPress& r) { r.setNumberOfTouchesRequired(2); }); },
         [&](auto& t) { t.touches.longPress(p, 1.0); },
         {}},
        {"pan",
         [] { return with<Pan>(); },
         [&](auto& t) {
             t.touches.drag(p, {p.x + 100, p.y}, 500);
         },
         {kBegan, kChanged, kEnded}},
        {"pan of 10 points",
         [] { return with<Pan>(); },
         [&](auto& t) {
             // Exactly 10 points is still too little for a pan. The translation test further down
             // shows one beginning at 12.
             t.touches.drag(p, {p.x, p.y + 10}, 100);
         },
         {}},
        {"one finger to a two-finger pan",
         [] { return with<Pan>([](Pan& r) { r.setMinimumNumberOfTouches(2); }); },
         [&](auto& t) {
             t.touches.drag(p, {p.x, p.y + 100}, 500);
         },
         {}},
        {"two-finger pan",
         [] { return with<Pan>([](Pan& r) { r.setMinimumNumberOfTouches(2); }); },
         [&](auto& t) {
             // The last argument puts two fingers down, which satisfies the minimum that the
             // single finger above did not.
             t.touches.drag(p, {p.x, p.y + 100}, 500, 2);
         },
         {kBegan, kChanged, kEnded}},
        {"two fingers to a one-finger pan",
         [] { return with<Pan>([](Pan& r) { r.setMaximumNumberOfTouches(1); }); },
         [&](auto& t) {
             // With a maximum of one, the second finger keeps the pan from starting, even though
             // the distance is ample.
             t.touches.drag(p, {p.x, p.y + 100}, 500, 2);
         },
         {}},
        {"pinch",
         [] { return with<ui::PinchGestureRecognizer>(); },
         [&](auto& t) { t.touches.pinch(p, 100, 200, 0.5); },
         {kBegan, kChanged, kEnded}},
        {"pinch of 10 points",
         [] { return with<ui::PinchGestureRecognizer>(); },
         [&](auto& t) { t.touches.pinch(p, 100, 90, 0.5); },
         {}},
        {"one finger to a pinch",
         [] { return with<ui::PinchGestureRecognizer>(); },
         [&](auto& t) {
             t.touches.drag(p, {p.x + 100, p.y}, 500);
         },
         {}},
        {"rotation",
         [] { return with<ui::RotationGestureRecognizer>(); },
         [&](auto& t) { t.touches.rotate(p, 100, 0.5, 0.5); },
         {kBegan, kChanged, kEnded}},
        {"turn of 0.015 rad",
         [] { return with<ui::RotationGestureRecognizer>(); },
         [&](auto& t) { t.touches.rotate(p, 100, -0.015, 0.5); },
         {}},
        {"pan from the left edge",
         [&] { return with<ui::ScreenEdgePanGestureRecognizer>(leftEdge); },
         [&](auto& t) {
             // x 20 still counts as the edge, and drifting 10 points down over 100 across is
             // accepted. The next row starts at 21 and gets nothing.
             t.touches.drag({20, 240}, {120, 250}, 500);
         },
         {kBegan, kChanged, kEnded}},
        {"pan from 21 points off the edge",
         [&] { return with<ui::ScreenEdgePanGestureRecognizer>(leftEdge); },
         [&](auto& t) {
             t.touches.drag({21, 240}, {121, 240}, 500);
         },
         {}},
        {"pan along the left edge",
         [&] { return with<ui::ScreenEdgePanGestureRecognizer>(leftEdge); },
         [&](auto& t) {
             // Starts close enough to the edge but goes 100 points down and just 10 across, so the
             // direction rules it out.
             t.touches.drag({5, 240}, {15, 340}, 500);
         },
         {}},
        {"pan from the right edge to a left-edge pan",
         [&] { return with<ui::ScreenEdgePanGestureRecognizer>(leftEdge); },
         [&](auto& t) {
             // Only 5 points from the right edge of the 320-point window, but the recognizer was
             // set up for the left one.
             t.touches.drag({315, 240}, {215, 240}, 500);
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto recognizer = c.make();
        view->addGestureRecognizer(recognizer);
        StateLog log(*recognizer);
        c.gesture(*this);
        EXPECT_EQ(log.states(), c.expected);
        // Holds for recognized and failed gestures alike: afterwards the recognizer is ready again
        // and holds no touches.
        EXPECT_EQ(recognizer->state(), GestureRecognizerState::Possible);
        EXPECT_EQ(recognizer->numberOfTouches(), 0u);
        // The view is shared by all rows, so a recognizer left on it would compete with the next
        // one.
        view->removeGestureRecognizer(recognizer);
        clock->advance(1);
    }
}

TEST_F(GestureRecognizerTest, SingleTapWaitsForTheDoubleTapToFail) {
    // Two recognizers on one view want the same touches. The log shows which of them reported, and
    // in which order.
    const auto single = std::make_shared<ui::TapGestureRecognizer>();
    const auto twice = std::make_shared<ui::TapGestureRecognizer>();
    twice->setNumberOfTapsRequired(2);
    std::vector<std::string> log;
    single->addAction([&](GestureRecognizer&) { log.push_back("single"); });
    twice->addAction([&](GestureRecognizer&) { log.push_back("double"); });
    view->addGestureRecognizer(single);
    view->addGestureRecognizer(twice);

    // Without the requirement a double tap is a single tap first.
    touches.doubleTap({100, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"single", "double"}));

    log.clear();
    clock->advance(1);
    // From here on the single tap may report only after the double tap has failed, so a completed
    // double tap silences it.
    single->requireGestureRecognizerToFail(twice);
    touches.doubleTap({100, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"double"}));

    // A single tap is reported once the double tap gave up, 0.35 s after the lift.
    log.clear();
    clock->advance(1);
    touches.tap({100, 100});
    // The finger is up, but the double tap could still be completed. The single tap holds back and
    // meanwhile shows itself as possible.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(single->state(), GestureRecognizerState::Possible);
    clock->advance(0.34);
    EXPECT_TRUE(log.empty());
    // 0.34 + 0.02 = 0.36 s after the lift, just past the 0.35 s limit.
    clock->advance(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"single"}));
    // The late report still knows where the finger was, though the touch ended long before.
    EXPECT_EQ(single->locationInView(view.get()), (Point{100, 100}));
}

TEST_F(GestureRecognizerTest, DelegatesAllowSimultaneousRecognitionAndRefuseTouchesOrBeginning) {
    const auto press = std::make_shared<ui::LongPressGestureRecognizer>();
    const auto pan = std::make_shared<ui::PanGestureRecognizer>();
    view->addGestureRecognizer(press);
    view->addGestureRecognizer(pan);
    StateLog pressLog(*press);
    StateLog panLog(*pan);
    // Holds for 0.6 s, which is enough for the press to begin, then drags 5 × 10 = 50 points,
    // which is enough for a pan. Both recognizers would qualify, so the outcome depends on how
    // they exclude each other.
    const auto holdThenDrag = [&] {
        send(1, TouchPhase::Began, {100, 100});
        clock->advance(0.6);
        move(1, {100, 100}, {0, 10}, 5);
        send(1, TouchPhase::Ended, {100, 150});
        clock->advance(1);
    };

    // The press began first and keeps the pan from beginning.
    holdThenDrag();
    EXPECT_EQ(pressLog.states(), (States{kBegan, kChanged, kEnded}));
    EXPECT_TRUE(panLog.states().empty());

    const auto delegate = std::make_shared<Delegate>();
    delegate->simultaneous = true;
    // The delegate is set on the pan alone. The consent of one side is enough for both to run.
    pan->setDelegate(delegate);
    holdThenDrag();
    // The pan reported nothing in the first run, so the log holds exactly one sequence, all of it
    // from the second.
    EXPECT_EQ(panLog.states(), (States{kBegan, kChanged, kEnded}));

    // A delegate that refuses to begin makes the pan fail; one that refuses
    // the touch keeps it away altogether.
    view->removeGestureRecognizer(press);
    const auto tap = std::make_shared<ui::TapGestureRecognizer>();
    StateLog tapLog(*tap);
    view->addGestureRecognizer(tap);
    delegate->shouldBegin = false;
    touches.drag({100, 100}, {100, 200}, 500);
    // The three entries come from the run before, so an unchanged size means the drag was not
    // reported at all.
    EXPECT_EQ(panLog.states().size(), 3u);

    delegate->shouldBegin = true;
    // A null view asks for window coordinates, so only touches below y 200 are let through. The
    // pan shares this delegate.
    delegate->receives = [](ui::Touch& touch) { return touch.locationInView(nullptr).y > 200; };
    tap->setDelegate(delegate);
    touches.tap({100, 100});
    EXPECT_TRUE(tapLog.states().empty());
    touches.tap({100, 300});
    EXPECT_EQ(tapLog.states(), (States{kRecognized}));
    // The tap at y 300 was recognized, so the view got a cancellation in place of the end of that
    // touch.
    EXPECT_EQ(view->log.back(), "cancelled");
}

TEST_F(GestureRecognizerTest, RecognizingTakesTheTouchesFromTheView) {
    // `viewSees` is what the view itself is told, with repeated moves folded. `cancels` decides
    // whether a recognized gesture takes the touches away from it.
    struct Case {
        std::string name;
        std::function<std::shared_ptr<GestureRecognizer>()> make;
        bool cancels;
        std::function<void(GestureRecognizerTest&)> gesture;
        std::vector<std::string> viewSees;
    };
    // 60 points is well past what a pan needs, so the view hears the first moves before the pan
    // begins.
    const auto drag = [](GestureRecognizerTest& t) { t.touches.drag({100, 100}, {100, 160}, 300); };
    const auto tap = [](GestureRecognizerTest& t) { t.touches.tap({100, 100}); };
    const std::vector<Case> cases = {
        {"pan",
         [] { return std::make_shared<ui::PanGestureRecognizer>(); },
         true,
         drag,
         {"began", "moved", "cancelled"}},
        {"pan that leaves the touches",
         [] { return std::make_shared<ui::PanGestureRecognizer>(); },
         false,
         drag,
         {"began", "moved", "ended"}},
        {"tap", [] { return std::make_shared<ui::TapGestureRecognizer>(); }, true, tap, {"began", "cancelled"}},
        {"long press, on the clock",
         [] { return std::make_shared<ui::LongPressGestureRecognizer>(); },
         true,
         [](GestureRecognizerTest& t) {
             t.send(1, TouchPhase::Began, {100, 100});
             t.clock->advance(0.5);
             // Checked while the finger is still down: the cancellation must come from the clock
             // reaching 0.5 s and not from the lift that follows.
             EXPECT_EQ(t.view->log.back(), "cancelled");
             t.send(1, TouchPhase::Ended, {100, 100});
         },
         {"began", "cancelled"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto recognizer = c.make();
        recognizer->setCancelsTouchesInView(c.cancels);
        view->addGestureRecognizer(recognizer);
        // The log lives on the shared view and still holds the previous row's calls.
        view->log.clear();
        c.gesture(*this);
        EXPECT_EQ(view->log, c.viewSees);
        view->removeGestureRecognizer(recognizer);
        clock->advance(1);
    }
}

TEST_F(GestureRecognizerTest, RecognizersOfAncestorsSeeTouchesOfSubviews) {
    const auto child = std::make_shared<TouchLogView>(graphics::Rect{50, 50, 100, 100});
    // Covers 50 to 150 in both directions, so the taps at (60, 60) hit this child and not the view
    // carrying the recognizer.
    view->addSubview(child);
    const auto outer = std::make_shared<ui::TapGestureRecognizer>();
    const auto windowTap = std::make_shared<ui::TapGestureRecognizer>();
    // Lets the child hear the end of the first tap. The window's recognizer keeps the default and
    // cancels the second one.
    outer->setCancelsTouchesInView(false);
    windowTap->setNumberOfTapsRequired(2);
    view->addGestureRecognizer(outer);
    window->addGestureRecognizer(windowTap);
    int outerTaps = 0;
    outer->addAction([&](GestureRecognizer&) { ++outerTaps; });
    StateLog windowLog(*windowTap);

    // The single tap fires on the first tap; the double tap then wins the second.
    touches.doubleTap({60, 60});
    // One and not two: the second tap belongs to the window's double tap.
    EXPECT_EQ(outerTaps, 1);
    EXPECT_EQ(windowLog.states(), (States{kRecognized}));
    EXPECT_EQ(outer->view(), view);
    // The first two calls are the first tap, left alone. The last two are the second tap,
    // cancelled when the double tap was recognized.
    EXPECT_EQ(child->log, (std::vector<std::string>{"began", "ended", "began", "cancelled"}));

    // A recognizer moved to another view leaves the first one.
    child->addGestureRecognizer(windowTap);
    EXPECT_TRUE(window->gestureRecognizers().empty());
    EXPECT_EQ(windowTap->view(), child);
    // Adding it again to the view it is already on must not list it twice.
    child->addGestureRecognizer(windowTap);
    EXPECT_EQ(child->gestureRecognizers().size(), 1u);
}

// The common idiom of a drag handler: take the step, reset the translation.
// The speed of the fling at the end is the fingers' speed all the same.
TEST_F(GestureRecognizerTest, AHandlerThatResetsTheTranslationStillSeesTheFlingsSpeed) {
    const auto pan = std::make_shared<ui::PanGestureRecognizer>();
    view->addGestureRecognizer(pan);
    Point dragged, endVelocity;
    pan->addAction([&](GestureRecognizer& r) {
        // The cast is valid because this action is attached to a pan and nothing else.
        auto& p = static_cast<ui::PanGestureRecognizer&>(r);
        const Point step = p.translationInView(view.get());
        dragged = {dragged.x + step.x, dragged.y + step.y};
        // After the reset the next call sees just its own step, so the steps can be added up
        // without counting any distance twice.
        p.setTranslation({0, 0}, view.get());
        // Read after the reset on purpose: a velocity worked out from the translation would be
        // spoiled here.
        if (p.state() == GestureRecognizerState::Ended) endVelocity = p.velocityInView(view.get());
    });
    send(1, TouchPhase::Began, {100, 300});
    // Six steps of -8 take the finger from 300 to 252, where it is then lifted.
    move(1, {100, 300}, {0, -8}, 6);
    send(1, TouchPhase::Ended, {100, 252});
    EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);
    // The sum covers the whole way from touch-down, 6 × -8 = -48, including the steps made before
    // the pan began.
    EXPECT_EQ(dragged, (Point{0, -48}));
    EXPECT_LT(endVelocity.y, -100) << "moving up at 8 points a step";
    EXPECT_NEAR(endVelocity.x, 0, 1e-9);
}

TEST_F(GestureRecognizerTest, PanTranslationAndVelocityInAScaledAndRotatedView) {
    const auto pan = std::make_shared<ui::PanGestureRecognizer>();
    const auto zoomed = std::make_shared<ui::View>(graphics::Rect{60, 140, 200, 200});
    // The frame's centre (160, 240) is where the finger goes down. A quarter turn with a doubling
    // maps (4, 0) on the screen to (0, -2) in the view.
    zoomed->setTransform(graphics::AffineTransform::makeRotation(std::numbers::pi / 2).scaled(2, 2));
    view->addSubview(zoomed);
    zoomed->addGestureRecognizer(pan);
    StateLog log(*pan);
    std::vector<Point> translations;
    pan->addAction([&](GestureRecognizer& r) {
        translations.push_back(static_cast<ui::PanGestureRecognizer&>(r).translationInView(nullptr));
    });

    send(1, TouchPhase::Began, {160, 240});
    move(1, {160, 240}, {4, 0}, 3);
    EXPECT_EQ(pan->state(), GestureRecognizerState::Began);
    // One report after three moves: 4 and 8 points were not enough, and at 12 the pan begins. Its
    // translation counts from touch-down and not from the point where it began.
    EXPECT_EQ(translations, (std::vector<Point>{{12, 0}}));
    move(1, {172, 240}, {4, 0}, 2);
    // 240 points a second to the right on the screen: in the view, turned
    // a quarter and zoomed twice, that is up its y axis at half the speed.
    const Point velocity = pan->velocityInView(zoomed.get());
    EXPECT_NEAR(velocity.x, 0, 1e-6);
    EXPECT_NEAR(velocity.y, -120, 1e-6);
    // Five steps of 4 are 20 points on the screen, half of that in the view and along its negative
    // y axis.
    EXPECT_NEAR(pan->translationInView(zoomed.get()).y, -10, 1e-9);

    pan->setTranslation({0, 0}, zoomed.get());
    EXPECT_NEAR(pan->velocityInView(zoomed.get()).y, -120, 1e-6) << "the velocity follows the fingers";
    move(1, {180, 240}, {0, 4}, 1);
    const Point translation = pan->translationInView(zoomed.get());
    // Four points down on the screen become 2 points along the view's x axis. The earlier 20
    // points are gone with the reset.
    EXPECT_NEAR(translation.x, 2, 1e-9);
    EXPECT_NEAR(translation.y, 0, 1e-9);
    EXPECT_EQ(pan->locationInView(nullptr), (Point{180, 244}));

    // A second finger that comes and goes makes no jump.
    send(2, TouchPhase::Began, {300, 400});
    // The middle of both fingers would be (240, 322), far from the first finger at (180, 244). A
    // translation taken from it without correction would leap by (60, 78).
    EXPECT_EQ(pan->numberOfTouches(), 2u);
    send(2, TouchPhase::Ended, {300, 400});
    EXPECT_EQ(pan->translationInView(nullptr), (Point{0, 4}));

    // Disabling the recognizer cancels the pan; the rest of the touch goes unseen.
    const auto count = translations.size();
    pan->setEnabled(false);
    // Cancelling is itself reported, which makes one more call. The moves after it add none.
    EXPECT_EQ(translations.size(), count + 1);
    EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);
    move(1, {180, 244}, {0, 4}, 2);
    EXPECT_EQ(translations.size(), count + 1);
    // Cancelled takes the place of an end, so a handler that cleans up at the end has to deal with
    // it as well.
    EXPECT_EQ(log.states(), (States{kBegan, kChanged, kCancelled}));
}

TEST_F(GestureRecognizerTest, PinchAndRotationValues) {
    const auto pinch = std::make_shared<ui::PinchGestureRecognizer>();
    const auto rotation = std::make_shared<ui::RotationGestureRecognizer>();
    const auto delegate = std::make_shared<Delegate>();
    delegate->simultaneous = true;
    // Both recognizers want the same two fingers, so one of them has to consent to running
    // together.
    rotation->setDelegate(delegate);
    view->addGestureRecognizer(pinch);
    view->addGestureRecognizer(rotation);
    // Copied while the action runs. Reading them after the gesture would be too late, just as the
    // rotation is back at 0 at the end of this test.
    double scale = 0, scaleVelocity = 0;
    pinch->addAction([&](GestureRecognizer&) {
        scale = pinch->scale();
        scaleVelocity = pinch->velocity();
    });
    touches.pinch({160, 240}, 100, 200, 0.5);
    EXPECT_NEAR(scale, 2, 1e-9);
    // The scale grows from 1 to 2 in 0.5 s, which is 2 per second.
    EXPECT_NEAR(scaleVelocity, 2, 1e-6);

    // Turning: one finger lifted freezes the angle until a second is back.
    std::vector<double> angles;
    rotation->addAction([&](GestureRecognizer&) { angles.push_back(rotation->rotation()); });
    // Finger 1 is at (110, 240) and finger 2 starts 100 points to its right. This point is on the
    // circle around finger 1, turned by 0.1 rad.
    const Point turned{110 + 100 * std::cos(0.1), 240 + 100 * std::sin(0.1)};
    send(1, TouchPhase::Began, {110, 240});
    send(2, TouchPhase::Began, {210, 240});
    clock->advance(0.1);
    send(2, TouchPhase::Moved, turned);
    EXPECT_NEAR(angles.back(), 0.1, 1e-9);
    // 0.1 rad in the 0.1 s that the clock was advanced.
    EXPECT_NEAR(rotation->velocity(), 1, 1e-6);
    send(2, TouchPhase::Ended, turned);
    // With one finger left there is no line between two fingers to measure, so this move must not
    // change the angle.
    send(1, TouchPhase::Moved, {100, 200});
    EXPECT_NEAR(angles.back(), 0.1, 1e-9);
    EXPECT_EQ(rotation->numberOfTouches(), 1u);
    send(3, TouchPhase::Began, {200, 200});
    send(3, TouchPhase::Moved, {100, 100});
    // Finger 3 starts directly to the right of finger 1 and ends directly above it. As y grows
    // downwards that is a quarter turn back, added to the frozen angle: 0.1 - 1.571 = -1.471.
    // Putting the finger down does not itself turn anything.
    EXPECT_NEAR(angles.back(), 0.1 - std::numbers::pi / 2, 1e-9);
    // Both fingers are lifted in one event, so there is no moment with a single finger left.
    window->sendTouches({{1, TouchPhase::Ended, {100, 200}}, {3, TouchPhase::Ended, {100, 100}}});
    EXPECT_EQ(rotation->state(), GestureRecognizerState::Possible);
    EXPECT_EQ(rotation->rotation(), 0);
}

TEST_F(GestureRecognizerTest, TargetsAndActions) {
    struct Target : foundation::Object {
        std::vector<std::string> log;
        // The action takes the recognizer as its concrete type. The log entry tells whether a
        // recognizer of that type arrived or a null pointer.
        void tapped(const std::shared_ptr<ui::TapGestureRecognizer>& sender) {
            log.push_back(sender ? "tap" : "not a tap");
        }
        void poked() { log.push_back("poked"); }
    };
    auto target = std::make_shared<Target>();
    const auto tap = std::make_shared<ui::TapGestureRecognizer>(target, &Target::tapped);
    // The constructor has already registered this pair. Adding it again must not make the action
    // run twice, so the log below has just one "tap".
    tap->addTarget(target, &Target::tapped);
    tap->addTarget(target, &Target::poked);
    view->addGestureRecognizer(tap);
    touches.tap({10, 10});
    EXPECT_EQ(target->log, (std::vector<std::string>{"tap", "poked"}));

    // Removes one action of the target and leaves the other: two entries from before plus one new
    // "tap" make three.
    tap->removeTarget(target, ui::Selector(&Target::poked));
    touches.tap({200, 10});
    EXPECT_EQ(target->log.back(), "tap");
    EXPECT_EQ(target->log.size(), 3u);

    // Targets are held weakly.
    std::weak_ptr<Target> weak = target;
    target.reset();
    // `target` was the only strong reference in the test, so this would fail if the recognizer
    // held another.
    EXPECT_TRUE(weak.expired());
    clock->advance(1);
    // Nothing is left to check by value. The tap has to get past the vanished target without
    // calling it.
    touches.tap({10, 10});
}

TEST_F(GestureRecognizerTest, ASubclassCanRecognizeOnTheFirstTouch) {
    // Closes a menu on any touch, as a control of the kit does.
    struct AnyTouch : GestureRecognizer {
        void touchesBegan(const ui::TouchList&, const ui::EventPtr&) override {
            // Goes from possible straight to ended without a beginning, as a one-shot gesture
            // does. The guard keeps a further finger from firing it again before it has been
            // reset.
            if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Ended);
        }
    };
    const auto recognizer = std::make_shared<AnyTouch>();
    int fired = 0;
    recognizer->addAction([&](GestureRecognizer&) { ++fired; });
    window->addGestureRecognizer(recognizer);
    touches.tap({10, 10});
    touches.drag({10, 10}, {100, 100}, 300);
    // Once for the tap and once for the drag: it fires on touch-down, and the moves that follow
    // add nothing.
    EXPECT_EQ(fired, 2);
    // The view never heard of touches taken before it saw them.
    EXPECT_TRUE(view->log.empty());

    // Driven without a window it acts at once and is possible again on the next turn.
    window->removeGestureRecognizer(recognizer);
    // The override uses neither argument, so an empty list and a null event will do.
    recognizer->touchesBegan({}, nullptr);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(recognizer->state(), GestureRecognizerState::Ended);
    // The return to possible is a task on the main run loop. Until that runs, the recognizer stays
    // ended and would ignore another touch.
    foundation::RunLoop::main().runPendingTasks();
    EXPECT_EQ(recognizer->state(), GestureRecognizerState::Possible);
}
