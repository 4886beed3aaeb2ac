/*
 * Plays scripted gestures into a window as a series of touch inputs. Each gesture takes fresh
 * finger identifiers, sends a touch-down, moves time on, sends any movements and then the lift.
 * The calls are synchronous: one returns after its lift has been sent, having advanced the manual
 * clock or run the main run loop on the way.
 */
#include "Platform/UI/Gestures/TouchSynthesis.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Steps of StepInterval seconds (at least one) covering `duration`.
std::size_t stepsFor(double duration) {
    // The small subtraction keeps a quotient that rounding left just above a whole number from
    // gaining a step. Half a second gives 30 steps; a duration of 0 gives 0 here, raised to 1
    // below, so that a moving gesture sends at least one move.
    const double steps = std::ceil(duration / TouchSynthesis::StepInterval - 1e-9);
    return std::max<std::size_t>(1, static_cast<std::size_t>(steps));
}

graphics::Point between(graphics::Point from, graphics::Point to, double fraction) {
    return {from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction};
}

// Two points `distance` apart about `center`, on a line at `angle`.
std::vector<graphics::Point> pair(graphics::Point center, double distance, double angle) {
    // Each finger stands half the distance from the centre: 100 apart at angle 0 gives x offsets
    // of -50 and 50.
    const double dx = std::cos(angle) * distance / 2;
    const double dy = std::sin(angle) * distance / 2;
    return {{center.x - dx, center.y - dy}, {center.x + dx, center.y + dy}};
}

} // namespace

TouchSynthesis::TouchSynthesis(std::shared_ptr<Window> window) : window_(std::move(window)) {}

void TouchSynthesis::tap(graphics::Point point, std::size_t taps, std::size_t touches) {
    const auto points = row(point, touches);
    for (std::size_t tap = 0; tap < taps; ++tap) {
        if (tap > 0) wait(TapInterval);
        // Each tap has new identifiers, so the window sees new fingers rather than the earlier
        // ones returning.
        const auto fingers = takeFingers(touches);
        send(fingers, TouchPhase::Began, points);
        wait(TapDuration);
        send(fingers, TouchPhase::Ended, points);
    }
}

void TouchSynthesis::longPress(graphics::Point point, double duration, std::size_t touches) {
    const auto points = row(point, touches);
    const auto fingers = takeFingers(touches);
    send(fingers, TouchPhase::Began, points);
    wait(duration);
    send(fingers, TouchPhase::Ended, points);
}

void TouchSynthesis::drag(graphics::Point from, graphics::Point to, double speed, std::size_t touches) {
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    // A speed of 0 or less makes the drag a single jump to the end without waiting. Otherwise 300
    // points at 600 per second take 0.5 seconds: 30 steps of 10 points.
    const double duration = speed > 0 ? length / speed : 0;
    const std::size_t steps = stepsFor(duration);
    const auto fingers = takeFingers(touches);
    send(fingers, TouchPhase::Began, row(from, touches));
    for (std::size_t step = 1; step <= steps; ++step) {
        // The duration is split evenly over the rounded-up steps, so the total time stays exact
        // and a step may be shorter than StepInterval.
        wait(duration / static_cast<double>(steps));
        send(fingers, TouchPhase::Moved, row(between(from, to, static_cast<double>(step) / steps), touches));
    }
    // This pause is shorter than VelocityTracker::Horizon (1/60 against 0.1 seconds), so a tracker
    // fed these locations does not take the finger as rested before the lift.
    wait(StepInterval);
    send(fingers, TouchPhase::Ended, row(to, touches));
}

void TouchSynthesis::pinch(graphics::Point center, double fromDistance, double toDistance, double duration) {
    const std::size_t steps = stepsFor(duration);
    const auto fingers = takeFingers(2);
    send(fingers, TouchPhase::Began, pair(center, fromDistance, 0));
    for (std::size_t step = 1; step <= steps; ++step) {
        wait(duration / static_cast<double>(steps));
        const double fraction = static_cast<double>(step) / steps;
        send(fingers, TouchPhase::Moved, pair(center, fromDistance + (toDistance - fromDistance) * fraction, 0));
    }
    wait(StepInterval);
    send(fingers, TouchPhase::Ended, pair(center, toDistance, 0));
}

void TouchSynthesis::rotate(graphics::Point center, double distance, double angle, double duration) {
    const std::size_t steps = stepsFor(duration);
    const auto fingers = takeFingers(2);
    send(fingers, TouchPhase::Began, pair(center, distance, 0));
    for (std::size_t step = 1; step <= steps; ++step) {
        wait(duration / static_cast<double>(steps));
        // The angle is measured from the starting line at each step, not added to the last
        // position, so rounding does not build up.
        send(fingers, TouchPhase::Moved, pair(center, distance, angle * static_cast<double>(step) / steps));
    }
    wait(StepInterval);
    send(fingers, TouchPhase::Ended, pair(center, distance, angle));
}

void TouchSynthesis::wait(double seconds) {
    if (seconds <= 0) return;
    if (const auto clock = std::dynamic_pointer_cast<foundation::ManualClock>(foundation::Clock::current())) {
        clock->advance(seconds);
    } else {
        foundation::RunLoop::main().runFor(seconds);
    }
}

std::vector<int> TouchSynthesis::takeFingers(std::size_t count) {
    std::vector<int> fingers;
    for (std::size_t i = 0; i < count; ++i) fingers.push_back(nextFinger_++);
    return fingers;
}

void TouchSynthesis::send(const std::vector<int>& fingers, TouchPhase phase,
                          const std::vector<graphics::Point>& points) {
    std::vector<TouchInput> inputs;
    // Pairs fingers and points by index: `points` must hold at least as many entries as `fingers`.
    // All go in one call, so the fingers change together.
    for (std::size_t i = 0; i < fingers.size(); ++i) inputs.push_back({fingers[i], phase, points[i]});
    window_->sendTouches(inputs);
}

std::vector<graphics::Point> TouchSynthesis::row(graphics::Point center, std::size_t count) const {
    std::vector<graphics::Point> points;
    for (std::size_t i = 0; i < count; ++i) {
        // Offsets are symmetric about the centre: two fingers stand at -10 and 10, three at -20, 0
        // and 20.
        const double offset = (static_cast<double>(i) - static_cast<double>(count - 1) / 2) * TouchSpacing;
        points.push_back({center.x + offset, center.y});
    }
    return points;
}

} // namespace ui
