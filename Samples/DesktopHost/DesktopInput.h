#pragma once

#include "Platform/Graphics/Point.h"
#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Views/Window.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

union SDL_Event;

namespace desktop {

// The mouse and the keyboard of a desktop window as the touches and the
// typing a phone's window gets, through the same Window::sendTouches that
// the kit's synthetic gestures use (ui::TouchSynthesis):
//
// - the left button is one finger: tap, double tap, long press, drag (with
//   its speed, for flings);
// - the wheel pinches about the pointer: two fingers on a horizontal line
//   through it, PinchSpan apart, come closer or go apart by PinchStep a
//   notch, and lift PinchIdle seconds after the last notch;
// - a drag with the right button turns two fingers, PinchSpan apart, about
//   where it began, by RadiansPerPoint for each point moved sideways;
// - typed text, backspace and return go to the first responder when it
//   takes typing (ui::KeyInput).
//
// Touches and typing go to the application's key window (`window` when
// there is none); the fingers of one gesture stay with the window they
// went down in.
//
// `toPoints` turns the window's mouse coordinates into points. Main thread.
class DesktopInput {
public:
    static constexpr double PinchSpan = 200;
    static constexpr double PinchStep = 1.15;
    static constexpr double PinchIdle = 0.15;
    static constexpr double RadiansPerPoint = 0.01;

    using PointConverter = std::function<graphics::Point(double x, double y)>;
    DesktopInput(std::shared_ptr<ui::Window> window, PointConverter toPoints);

    // Whether the first responder takes typing: keys are text then.
    bool isTyping() const;
    // Handles a mouse, wheel or typing event; false for any other event.
    bool handle(const SDL_Event& event);
    // Lifts the fingers of a wheel pinch whose last notch is PinchIdle
    // seconds old at `uptime`; the host calls it at every turn of its loop.
    void liftIdlePinch(double uptime);

private:
    // The two fingers of a pinch and of a turn.
    static constexpr int kPinchFingers[2] = {2, 3};
    static constexpr int kTurnFingers[2] = {4, 5};

    struct TwoFingers {
        graphics::Point centre;
        double span = PinchSpan;
        double angle = 0;
        double lastMove = 0; // uptime
    };

    void finger(ui::TouchPhase phase, graphics::Point point);
    void wheel(graphics::Point pointer, double notches);
    void beginTurn(graphics::Point point);
    void turn(graphics::Point point);
    void twoFingers(ui::TouchPhase phase, const TwoFingers& fingers, const int (&ids)[2]);
    bool type(const SDL_Event& event);
    void send(const std::vector<ui::TouchInput>& touches);
    std::shared_ptr<ui::Window> keyWindow() const;

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::Window> touchWindow_;
    int fingersOnTouchWindow_ = 0;
    PointConverter toPoints_;
    bool fingerDown_ = false;
    std::optional<TwoFingers> pinch_;
    std::optional<TwoFingers> turn_;
    double turnStartX_ = 0;
};

} // namespace desktop
