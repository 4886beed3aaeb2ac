/*
 * Builds the scale as a product of small ratios, one for each move, taken between the first two
 * followed touches. The signed change in their distance is summed separately and decides when the
 * pinch begins, while the scale itself is sampled for the velocity, in the x of a point whose y
 * stays 0.
 */
#include "Platform/UI/Gestures/PinchGestureRecognizer.h"

#include "Platform/UI/Gestures/Event.h"

#include <cmath>

namespace ui {

using State = GestureRecognizerState;

namespace {

double distance(graphics::Point a, graphics::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

} // namespace

void PinchGestureRecognizer::touchesBegan(const TouchList&, const std::shared_ptr<Event>& event) {
    velocity_.addSample(event->timestamp(), {scale_, 0});
}

void PinchGestureRecognizer::touchesMoved(const TouchList&, const std::shared_ptr<Event>& event) {
    if (numberOfTouches() >= 2) {
        const auto& a = touches()[0];
        const auto& b = touches()[1];
        const double before = distance(a->previousLocationInView(nullptr), b->previousLocationInView(nullptr));
        const double now = distance(a->locationInView(nullptr), b->locationInView(nullptr));
        // The guard avoids dividing by zero when both fingers were at the same spot. Moving from
        // 100 to 110 and then to 121 points apart gives 1.1 * 1.1 = 1.21.
        if (before > 0) scale_ *= now / before;
        distanceChange_ += now - before;
    }
    velocity_.addSample(event->timestamp(), {scale_, 0});
    if (state() != State::Possible) return setState(State::Changed);
    // Opposite changes cancel out in the sum, so fingers that spread 6 points and close 6 again
    // have not come nearer to beginning.
    if (std::abs(distanceChange_) > MinimumDistanceChange) setState(State::Began);
}

void PinchGestureRecognizer::touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event) {
    velocity_.addSample(event->timestamp(), {scale_, 0});
    const std::size_t remaining = numberOfTouches() - touches.size();
    if (state() == State::Possible) {
        if (remaining < 2) setState(State::Failed);
    } else if (remaining == 0) {
        setState(State::Ended);
    }
}

void PinchGestureRecognizer::touchesCancelled(const TouchList&, const std::shared_ptr<Event>&) {
    setState(state() == State::Possible ? State::Failed : State::Cancelled);
}

void PinchGestureRecognizer::reset() {
    scale_ = 1;
    distanceChange_ = 0;
    velocity_.reset();
}

} // namespace ui
