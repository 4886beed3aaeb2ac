// The desktop host's mouse as touches, fed events with their times as SDL
// hands them on (a busy host handles some late), on the manual clock.

#include "Samples/DesktopHost/DesktopInput.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Gestures/LongPressGestureRecognizer.h"
#include "Platform/UI/Gestures/RotationGestureRecognizer.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using desktop::DesktopInput;
using graphics::Point;
using ui::GestureRecognizerState;

namespace {

constexpr double kFrame = 1.0 / 60;
// The window's middle, about which the right button's fingers turn.
constexpr Point kMiddle{300, 225};

// A window with the map's recognizers of two fingers: turning, and the
// debug menu's two fingers held for 2 seconds.
class DesktopInputTest : public ::testing::Test {
protected:
    DesktopInputTest() {
        window->makeKeyAndVisible();
        window->addSubview(view);
        hold->setNumberOfTouchesRequired(2);
        hold->setMinimumPressDuration(2);
        for (const ui::GestureRecognizerPtr& recognizer : std::vector<ui::GestureRecognizerPtr>{rotation, hold})
            view->addGestureRecognizer(recognizer);
        rotation->addAction([this](ui::GestureRecognizer&) { turned = rotation->rotation(); });
        hold->addAction([this](ui::GestureRecognizer&) {
            if (hold->state() == GestureRecognizerState::Began) ++holds;
        });
    }
    double now() const { return foundation::Clock::current()->uptime(); }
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
    std::shared_ptr<ui::View> view = std::make_shared<ui::View>(graphics::Rect{0, 0, 600, 450});
    std::shared_ptr<ui::RotationGestureRecognizer> rotation = std::make_shared<ui::RotationGestureRecognizer>();
    std::shared_ptr<ui::LongPressGestureRecognizer> hold = std::make_shared<ui::LongPressGestureRecognizer>();
    DesktopInput input{window, [](double x, double y) { return Point{x, y}; }};
    double turned = 0;
    int holds = 0;
};

// A right drag turns the map by the angle the pointer sweeps about the
// window's middle, up, down or sideways alike.
TEST_F(DesktopInputTest, ARightDragTurnsByTheAngleThePointerSweepsAboutTheMiddle) {
    const struct Case {
        const char* name;
        Point from, to;
        double angle; // clockwise on the screen
    } cases[] = {
        {"down, right of the middle", {450, 225}, {450, 375}, std::numbers::pi / 4},
        {"up, right of the middle", {450, 225}, {450, 75}, -std::numbers::pi / 4},
        {"sideways, above the middle", {300, 75}, {450, 75}, std::numbers::pi / 4},
        {"down, left of the middle", {150, 225}, {150, 375}, -std::numbers::pi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        turned = 0;
        input.button(DesktopInput::Button::Right, true, c.from, now());
        moveAlong(c.from, c.to, 15);
        input.button(DesktopInput::Button::Right, false, c.to, now());
        frames(0.1);
        EXPECT_NEAR(turned, c.angle, 1e-9);
        EXPECT_EQ(holds, 0) << "a drag is no hold";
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
        holds = 0;
        input.button(DesktopInput::Button::Right, true, c.from, now());
        moveAlong(c.from, c.to, 150); // over 2.5 seconds
        input.button(DesktopInput::Button::Right, false, c.to, now());
        frames(0.1);
        EXPECT_EQ(holds, c.holds);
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
    EXPECT_EQ(holds, 0);
    frames(2.1);
    EXPECT_EQ(holds, 1) << "the fingers were held 2 seconds on the host's clock";
    frames(0.5);
    EXPECT_EQ(hold->state(), GestureRecognizerState::Possible) << "and lifted";
}

// The left button too: pressed, held still and let go, all handled late
// together, its finger stays down as long as the button was held, so that
// a long press (and a drag's rest before the button goes up) is seen.
TEST_F(DesktopInputTest, ALeftButtonHandledLateStillLastsAsLongAsItWasHeld) {
    const auto press = std::make_shared<ui::LongPressGestureRecognizer>();
    int presses = 0;
    press->addAction([&](ui::GestureRecognizer&) {
        if (press->state() == GestureRecognizerState::Began) ++presses;
    });
    view->addGestureRecognizer(press);
    frames(3);
    const double pressed = now() - 2;
    input.button(DesktopInput::Button::Left, true, {200, 200}, pressed);
    input.pointerMoved({202, 201}, pressed + 0.1);
    input.button(DesktopInput::Button::Left, false, {202, 201}, pressed + 0.8);
    EXPECT_EQ(presses, 0);
    frames(0.65);
    EXPECT_EQ(presses, 1) << "the finger was held 0.7 seconds after its last move on the host's clock";
    frames(0.1);
    EXPECT_EQ(press->state(), GestureRecognizerState::Possible) << "and lifted";
}

} // namespace
