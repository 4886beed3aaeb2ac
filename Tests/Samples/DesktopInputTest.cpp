// The desktop host's mouse as touches, fed events with their times as SDL
// hands them on (a busy host handles some late), on the manual clock.

#include "Samples/DesktopHost/DesktopInput.h"
#include "Classes/MapSurface/OVMapScrollView.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Text/TextField.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

using desktop::DesktopInput;
using graphics::Point;
using ui::GestureRecognizerState;

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr double kPi = std::numbers::pi;
// The window's middle, about which the right button's fingers turn.
constexpr Point kMiddle{300, 225};

// Counts what the map does of a gesture that it tells.
class MapDelegate : public OVMapScrollViewDelegate {
public:
    void mapScrollViewWasTappedWithRecognizer(OVMapScrollView&, ui::GestureRecognizer&) override { ++taps; }
    void mapScrollViewWasLongPresssedWithRecognizer(OVMapScrollView&, ui::GestureRecognizer& recognizer) override {
        if (recognizer.state() == GestureRecognizerState::Began) ++presses;
        if (recognizer.state() == GestureRecognizerState::Ended) ++pressesEnded;
    }
    void mapScrollViewWasLongDoublePressedWithRecognizer(OVMapScrollView&, ui::GestureRecognizer& recognizer) override {
        if (recognizer.state() == GestureRecognizerState::Began) ++holds;
        if (recognizer.state() == GestureRecognizerState::Ended) ++holdsEnded;
    }
    int taps = 0;
    int holds = 0;
    int holdsEnded = 0;
    int presses = 0;
    int pressesEnded = 0;
};

// A window filled by the kit's map, with its own recognizers: turning,
// taps of one and two fingers, and the debug menu's two fingers held for
// 2 seconds.
class DesktopInputTest : public ::testing::Test {
protected:
    DesktopInputTest() {
        window->makeKeyAndVisible();
        showMap();
    }
    // A new map, north up, zoomed in so that a two-finger tap would zoom it out.
    void showMap() {
        if (map) map->removeFromSuperview();
        map = OVMapScrollView::create(window->bounds(), std::make_shared<ui::View>(graphics::Rect{0, 0, 1000, 1000}));
        map->setMaximumZoomScale(4);
        map->setDelegate(delegate);
        window->addSubview(map);
        window->layoutIfNeeded();
        map->scrollView()->setZoomScale(1);
        for (const auto& recognizer : map->gestureRecognizers())
            if (std::dynamic_pointer_cast<ui::TapGestureRecognizer>(recognizer))
                recognizer->addAction([this](ui::GestureRecognizer&) { ++taps; });
        delegate->holds = 0;
        taps = 0;
    }
    double now() const { return foundation::Clock::current()->uptime(); }
    // The map's turn, clockwise on the screen.
    double mapAngle() const { return std::atan2(map->contentTransform().b, map->contentTransform().a); }
    // The map point under the window's middle.
    Point mapPointInTheMiddle() const { return map->contentView()->convertPointFromView(kMiddle, nullptr); }
    // Time goes on a frame at a time, the host lifting what is due at each.
    void frames(double seconds) {
        for (double left = seconds; left > 1e-9; left -= kFrame) {
            clock->advance(std::min(kFrame, left));
            input.liftDueFingers(now());
        }
    }
    // The pointer moved from `from` to `to` in `steps` frames, each handled
    // as it comes.
    void moveAlong(Point from, Point to, int steps) {
        for (int step = 1; step <= steps; ++step) {
            frames(kFrame);
            const double f = double(step) / steps;
            input.pointerMoved({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}, now());
        }
    }

    ui::Application::Scope application;
    foundation::ManualClock::Scope clock;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 600, 450});
    std::shared_ptr<OVMapScrollView> map;
    std::shared_ptr<MapDelegate> delegate = std::make_shared<MapDelegate>();
    DesktopInput input{window, [](double x, double y) { return Point{x, y}; }};
    int taps = 0;
};

// A right drag turns the map by the angle the pointer sweeps about the
// window's middle, near it or far (across the top, where the pointer is
// farther from the middle than the fingers), whether the pointer's events
// come a point apart or many: the map neither zooms, nor moves, nor reads
// a tap.
TEST_F(DesktopInputTest, ARightDragTurnsTheMapByTheAngleItSweepsAtAnyDistanceAndEventSpacing) {
    // A quarter turn clockwise on a circle about the middle, from its top left.
    const auto arc = [](double radius) {
        return [radius](double f) {
            const double angle = -3 * kPi / 4 + f * kPi / 2;
            return Point{kMiddle.x + radius * std::cos(angle), kMiddle.y + radius * std::sin(angle)};
        };
    };
    const auto line = [](Point from, Point to) {
        return [from, to](double f) { return Point{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}; };
    };
    const auto sweep = [](Point from, Point to) {
        return std::remainder(std::atan2(to.y - kMiddle.y, to.x - kMiddle.x) -
                                  std::atan2(from.y - kMiddle.y, from.x - kMiddle.x),
                              2 * kPi);
    };
    const struct Case {
        std::string name;
        std::function<Point(double)> path;
        double length; // points
        double angle;  // clockwise on the screen
    } shapes[] = {
        {"arc at 40 points", arc(40), 40 * kPi / 2, kPi / 2},
        {"arc at 80 points", arc(80), 80 * kPi / 2, kPi / 2},
        {"arc at 120 points", arc(120), 120 * kPi / 2, kPi / 2},
        {"arc at 160 points", arc(160), 160 * kPi / 2, kPi / 2},
        {"arc at 200 points", arc(200), 200 * kPi / 2, kPi / 2},
        {"across the top, right to left", line({560, 15}, {40, 15}), 520, sweep({560, 15}, {40, 15})},
        {"down, right of the middle", line({450, 225}, {450, 375}), 150, kPi / 4},
        {"up, right of the middle", line({450, 225}, {450, 75}), 150, -kPi / 4},
        {"sideways, above the middle", line({300, 75}, {450, 75}), 150, kPi / 4},
        {"down, left of the middle", line({150, 225}, {150, 375}), 150, -kPi / 4},
    };
    for (const Case& shape : shapes)
        for (const double spacing : {1.0, 3.0, 10.0, 30.0}) {
            SCOPED_TRACE(shape.name + ", events " + std::to_string(int(spacing)) + " points apart");
            showMap();
            const Point middle = mapPointInTheMiddle();
            const double zoom = map->zoomScale();
            input.button(DesktopInput::Button::Right, true, shape.path(0), now());
            const int steps = std::max(1, int(std::lround(shape.length / spacing)));
            for (int step = 1; step <= steps; ++step) {
                frames(kFrame);
                input.pointerMoved(shape.path(double(step) / steps), now());
            }
            frames(0.05);
            input.button(DesktopInput::Button::Right, false, shape.path(1), now());
            frames(0.5);
            EXPECT_NEAR(mapAngle(), shape.angle, 1e-6);
            EXPECT_EQ(map->zoomScale(), zoom);
            EXPECT_NEAR(mapPointInTheMiddle().x, middle.x, 1e-6);
            EXPECT_NEAR(mapPointInTheMiddle().y, middle.y, 1e-6);
            EXPECT_EQ(taps, 0);
            EXPECT_EQ(delegate->holds, 0) << "a drag is no hold";
        }
}

// Only the right button held still, within a few points, opens the debug
// menu: not one dragged towards the middle (which turns nothing), nor one
// turning slowly.
TEST_F(DesktopInputTest, OnlyTheRightButtonHeldStillHoldsItsFingers) {
    const struct Case {
        const char* name;
        Point from, to;
        int holds;
    } cases[] = {
        {"held still", {450, 225}, {450, 225}, 1},
        {"held with a wobble of a few points", {450, 225}, {455, 227}, 1},
        {"dragged towards the middle", {580, 225}, {340, 225}, 0},
        {"turning slowly", {450, 225}, {450, 245}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->holds = 0;
        input.button(DesktopInput::Button::Right, true, c.from, now());
        moveAlong(c.from, c.to, 150); // over 2.5 seconds
        input.button(DesktopInput::Button::Right, false, c.to, now());
        frames(0.1);
        EXPECT_EQ(delegate->holds, c.holds);
    }
}

// A busy host that handles the button's going down and up together, long
// after the first, still holds the fingers down as long as the button was:
// the menu opens.
TEST_F(DesktopInputTest, AHoldHandledLateStillLastsAsLongAsTheButtonWasHeld) {
    frames(3);
    const double pressed = now() - 2.8;
    input.button(DesktopInput::Button::Right, true, {450, 225}, pressed);
    input.button(DesktopInput::Button::Right, false, {450, 225}, pressed + 2.5);
    EXPECT_EQ(delegate->holds, 0);
    frames(2.1);
    EXPECT_EQ(delegate->holds, 1) << "the fingers were held 2 seconds on the host's clock";
    frames(0.5);
    EXPECT_EQ(delegate->holdsEnded, 1) << "and lifted";
}

// The left button too: pressed, held still and let go, all handled late
// together, its finger stays down as long as the button was held, so that
// a long press (and a drag's rest before the button goes up) is seen.
TEST_F(DesktopInputTest, ALeftButtonHandledLateStillLastsAsLongAsItWasHeld) {
    frames(3);
    const double pressed = now() - 2;
    input.button(DesktopInput::Button::Left, true, {200, 200}, pressed);
    input.pointerMoved({202, 201}, pressed + 0.1);
    input.button(DesktopInput::Button::Left, false, {202, 201}, pressed + 0.8);
    EXPECT_EQ(delegate->presses, 0);
    frames(0.65);
    EXPECT_EQ(delegate->presses, 1) << "the finger was held 0.7 seconds after its last move on the host's clock";
    frames(0.1);
    EXPECT_EQ(delegate->pressesEnded, 1) << "and lifted";
}

// A swipe reaches the window as the pointer made it, however late a slow
// frame lets the host handle its events: five moves of 40 points over
// 0.5 s, let go 50 ms after the last, turn a paging strip's page by their
// speed (the 160 points the content follows are short of half a page),
// whether the host handles each as it comes, the lift after a slow frame,
// or the last move and the lift together after one. The same swipe held
// still before the button went up turns nothing, handled late or not.
TEST_F(DesktopInputTest, ASwipeHandledLateAfterASlowFrameKeepsItsSpeed) {
    const auto strip = std::make_shared<ui::ScrollView>();
    strip->setFrame(window->bounds());
    strip->setPagingEnabled(true);
    strip->setContentSize({3 * window->bounds().width(), window->bounds().height()});
    window->addSubview(strip);
    const struct Case {
        const char* name;
        // The host's turn this many seconds into the swipe draws a frame
        // that takes `slowFrame` seconds.
        double slowFrameAt;
        double slowFrame;
        double restBeforeLift;
        int pagesTurned;
    } cases[] = {
        {"each event handled as it comes", 0, 0, 0, 1},
        {"the lift handled late, after a slow frame", 0.5, 0.15, 0, 1},
        {"the last move handled late, with the lift", 0.45, 0.2, 0, 1},
        {"held still before the button went up", 0, 0, 0.3, 0},
        {"held still before the button went up, handled late", 0.45, 0.45, 0.3, 0},
    };
    enum class Kind { Down, Move, Up };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        strip->setContentOffset({0, 0});
        struct Step {
            double at;
            Kind kind;
            Point point;
        };
        std::vector<Step> steps{{0, Kind::Down, {400, 200}}};
        for (int move = 1; move <= 5; ++move) steps.push_back({0.1 * move, Kind::Move, {400.0 - 40 * move, 200}});
        steps.push_back({0.55 + c.restBeforeLift, Kind::Up, {200, 200}});
        const double start = now();
        std::size_t next = 0;
        for (double turn = 0; turn < 2;) {
            for (; next < steps.size() && steps[next].at <= turn + 1e-9; ++next) {
                const Step& step = steps[next];
                if (step.kind == Kind::Move) input.pointerMoved(step.point, start + step.at);
                else input.button(DesktopInput::Button::Left, step.kind == Kind::Down, step.point, start + step.at);
            }
            input.liftDueFingers(now());
            const bool slow = c.slowFrame > 0 && std::abs(turn - c.slowFrameAt) < kFrame / 2;
            const double frame = slow ? c.slowFrame : kFrame;
            clock->advance(frame);
            turn += frame;
        }
        EXPECT_EQ(strip->contentOffset().x, c.pagesTurned * window->bounds().width());
    }
}

// A view that counts the touches that end on it.
class TouchCounter : public ui::View {
public:
    using ui::View::View;
    void touchesEnded(const ui::TouchList& touches, const std::shared_ptr<ui::Event>&) override {
        ended += int(touches.size());
    }
    int ended = 0;
};

// A click handled late waits to lift as long as the button was down; a key
// or typed text that came after it is not handled before the touch ends (a
// tap on a field, then typing, reaches the field; a tap on a button, then a
// shortcut of the host's, finds the button's work done).
TEST_F(DesktopInputTest, AKeyAfterAClickIsHandledOnceTheClickHasEnded) {
    const auto counter = std::make_shared<TouchCounter>(graphics::Rect{0, 0, 100, 100});
    window->addSubview(counter);
    // The host's F3, as the desktop host takes it: what had ended when it acted.
    std::optional<int> endedWhenTheShortcutActed;
    input.setShortcuts([&](const SDL_Event& key) {
        if (key.key.keysym.sym != SDLK_F3) return false;
        endedWhenTheShortcutActed = counter->ended;
        return true;
    });
    const auto keyDown = [](SDL_Keycode code) {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = code;
        return key;
    };
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    const struct Case {
        const char* name;
        SDL_Event event;
        // The touches ended when the host's shortcut acted; none: it did not.
        std::optional<int> endedAtShortcut;
    } cases[] = {
        {"a shortcut of the host's", keyDown(SDLK_F3), 1},
        {"a key the host does not take", keyDown(SDLK_F4), std::nullopt},
        {"typed text", text, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frames(1);
        const double pressed = now() - 0.01;
        input.button(DesktopInput::Button::Left, true, {50, 50}, pressed);
        input.button(DesktopInput::Button::Left, false, {50, 50}, pressed + 0.3);
        ASSERT_EQ(counter->ended, 0) << "the click was held 0.3 seconds: its finger waits";
        EXPECT_EQ(input.handle(c.event), c.endedAtShortcut.has_value()) << "taken by the host";
        EXPECT_EQ(counter->ended, 1) << "the click ended before what came after it";
        EXPECT_EQ(endedWhenTheShortcutActed, c.endedAtShortcut) << "the shortcut acted before the click had ended";
        counter->ended = 0;
        endedWhenTheShortcutActed.reset();
    }
}

// The host's keys act once a press: the repeats of a key held down do not
// act again (a held space would pause and resume the walk many times a
// second). A field that holds the keys takes the key and its text instead,
// and none of them reaches the host.
TEST_F(DesktopInputTest, TheHostsKeysActOnceAPressAndNotWhileAFieldTakesTyping) {
    int acted = 0;
    input.setShortcuts([&](const SDL_Event& key) {
        if (key.key.keysym.sym != SDLK_d) return false;
        ++acted;
        return true;
    });
    const auto keyDown = [](bool repeat) {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.sym = SDLK_d;
        key.key.repeat = repeat ? 1 : 0;
        return key;
    };
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.text[0] = 'd';

    // Pressed and held, as SDL tells it: the key, its text, then repeats.
    for (const SDL_Event& event : {keyDown(false), text, keyDown(true), text, keyDown(true), text}) input.handle(event);
    EXPECT_EQ(acted, 1) << "the key held down acted again at its repeats";

    const auto field = std::make_shared<ui::TextField>(graphics::Rect{10, 10, 200, 30});
    window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    for (const SDL_Event& event : {keyDown(false), text, keyDown(true), text}) input.handle(event);
    EXPECT_EQ(acted, 1) << "the host acted on a key the field held";
    EXPECT_EQ(field->text(), "dd");
}

} // namespace
