#pragma once

#include "Platform/Graphics/Point.h"
#include "Platform/UI/Gestures/Touch.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace ui {

class Window;

// Whole gestures injected into a window through Window::sendTouches, with
// time moved on between the steps: a manual clock (tests) advances, the
// system clock (the demo) is waited for on the main run loop. Only an
// installed ManualClock itself is advanced: under a clock that wraps one,
// the steps would wait real time while the manual clock stands. Fingers of
// multi-finger taps and presses stand TouchSpacing points apart in a row
// centred on the point; movements go in steps of StepInterval seconds. The
// fingers of a moving gesture lift where they last moved, a step after it,
// as a device reports a lift.
class TouchSynthesis {
public:
    static constexpr double StepInterval = 1.0 / 60;
    // How long a finger of a tap stays down.
    static constexpr double TapDuration = 0.05;
    // From one lift to the next touch-down of a multiple tap.
    static constexpr double TapInterval = 0.1;
    static constexpr double TouchSpacing = 20;

    explicit TouchSynthesis(std::shared_ptr<Window> window);

    // `taps` taps of `touches` fingers at `point` (window coordinates).
    void tap(graphics::Point point, std::size_t taps = 1, std::size_t touches = 1);
    void doubleTap(graphics::Point point, std::size_t touches = 1) { tap(point, 2, touches); }
    // Fingers held still for `duration` seconds, then lifted.
    void longPress(graphics::Point point, double duration, std::size_t touches = 1);
    // From `from` to `to` at `speed` points per second, then lifted.
    void drag(graphics::Point from, graphics::Point to, double speed, std::size_t touches = 1);
    // Two fingers on a horizontal line through `center`, `fromDistance`
    // apart, moved to `toDistance` apart over `duration` seconds.
    void pinch(graphics::Point center, double fromDistance, double toDistance, double duration);
    // Two fingers `distance` apart about `center`, starting on a horizontal
    // line, turned by `angle` radians (clockwise on the screen) over
    // `duration` seconds.
    void rotate(graphics::Point center, double distance, double angle, double duration);

    // Moves time on by `seconds`.
    static void wait(double seconds);

private:
    std::vector<int> takeFingers(std::size_t count);
    void send(const std::vector<int>& fingers, TouchPhase phase, const std::vector<graphics::Point>& points);
    std::vector<graphics::Point> row(graphics::Point center, std::size_t count) const;

    std::shared_ptr<Window> window_;
    int nextFinger_ = 1000;
};

} // namespace ui
