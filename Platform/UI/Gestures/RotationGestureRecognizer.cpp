/*
 * Sums the turn of the line between the first two followed touches, one move at a time, and begins
 * once the sum is large enough in either direction. Each step compares the previous and current
 * positions of the same pair, so a change of fingers adds no turn of its own. The running angle is
 * also what the velocity tracker samples, as the x of a point.
 */
#include "Platform/UI/Gestures/RotationGestureRecognizer.h"

#include "Platform/UI/Gestures/Event.h"

#include <cmath>
#include <numbers>

namespace ui {

using State = GestureRecognizerState;

namespace {

double angle(graphics::Point from, graphics::Point to) { return std::atan2(to.y - from.y, to.x - from.x); }

// The turn from `before` to `after`, the short way round.
double turn(double before, double after) {
    // atan2 jumps between pi and -pi, so a small turn across that line looks like almost a full
    // one: from 3.1 to -3.1 the difference is -6.2, and adding 2 * pi gives about 0.08.
    double delta = after - before;
    while (delta > std::numbers::pi) delta -= 2 * std::numbers::pi;
    while (delta <= -std::numbers::pi) delta += 2 * std::numbers::pi;
    return delta;
}

} // namespace

void RotationGestureRecognizer::touchesBegan(const TouchList&, const std::shared_ptr<Event>& event) {
    velocity_.addSample(event->timestamp(), {rotation_, 0});
}

void RotationGestureRecognizer::touchesMoved(const TouchList&, const std::shared_ptr<Event>& event) {
    if (numberOfTouches() >= 2) {
        const auto& a = touches()[0];
        const auto& b = touches()[1];
        // Only the single step is wrapped, not the sum, so rotation_ can grow past a full turn.
        rotation_ += turn(angle(a->previousLocationInView(nullptr), b->previousLocationInView(nullptr)),
                          angle(a->locationInView(nullptr), b->locationInView(nullptr)));
    }
    velocity_.addSample(event->timestamp(), {rotation_, 0});
    if (state() != State::Possible) return setState(State::Changed);
    if (std::abs(rotation_) > MinimumRotation) setState(State::Began);
}

void RotationGestureRecognizer::touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event) {
    velocity_.addSample(event->timestamp(), {rotation_, 0});
    const std::size_t remaining = numberOfTouches() - touches.size();
    if (state() == State::Possible) {
        if (remaining < 2) setState(State::Failed);
    } else if (remaining == 0) {
        setState(State::Ended);
    }
}

void RotationGestureRecognizer::touchesCancelled(const TouchList&, const std::shared_ptr<Event>&) {
    setState(state() == State::Possible ? State::Failed : State::Cancelled);
}

void RotationGestureRecognizer::reset() {
    rotation_ = 0;
    velocity_.reset();
}

} // namespace ui
