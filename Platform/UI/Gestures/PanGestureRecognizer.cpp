/*
 * Follows the average movement of the fingers in two running sums, both in window coordinates:
 * translation_, which setTranslation may overwrite, and travelled_, which feeds the velocity
 * tracker. Each move adds its step to both before the state is looked at, so the threshold test
 * and whatever setState sets off work with the new values. Began is requested only when the finger
 * count, the length and the canBeginWithTranslation hook all agree.
 */
#include "Platform/UI/Gestures/PanGestureRecognizer.h"

#include "Platform/UI/Gestures/Event.h"
#include "Platform/UI/Views/View.h"
#include "Platform/UI/Views/Window.h"

#include <cmath>

namespace ui {

using State = GestureRecognizerState;

namespace {

// A vector of the window's coordinates in `view`'s, and back.
graphics::Point vectorToView(graphics::Point vector, const View* view, const Window* window) {
    if (!view || view == window) return vector;
    // Converting both ends and subtracting cancels the view's offset. In an unscaled view at (100,
    // 50), the vector (10, 0) gives origin (-100, -50) and end (-90, -50), so the result is (10,
    // 0) again; converting the vector alone as a point would give (-90, -50).
    const graphics::Point origin = view->convertPointFromView({0, 0}, window);
    const graphics::Point end = view->convertPointFromView(vector, window);
    return {end.x - origin.x, end.y - origin.y};
}

graphics::Point vectorFromView(graphics::Point vector, const View* view, const Window* window) {
    if (!view || view == window) return vector;
    const graphics::Point origin = view->convertPointToView({0, 0}, window);
    const graphics::Point end = view->convertPointToView(vector, window);
    return {end.x - origin.x, end.y - origin.y};
}

// The window of the touches followed; translations are kept in its coordinates.
std::shared_ptr<Window> windowOf(const View* view) { return view ? view->window() : nullptr; }

} // namespace

graphics::Point PanGestureRecognizer::translationInView(const View* view) const {
    return vectorToView(translation_, view, windowOf(view).get());
}

void PanGestureRecognizer::setTranslation(graphics::Point translation, const View* view) {
    translation_ = vectorFromView(translation, view, windowOf(view).get());
}

graphics::Point PanGestureRecognizer::velocityInView(const View* view) const {
    return vectorToView(velocity_.velocity(), view, windowOf(view).get());
}

void PanGestureRecognizer::touchesBegan(const TouchList&, const std::shared_ptr<Event>& event) {
    if (state() == State::Possible && numberOfTouches() > maximumNumberOfTouches_) return setState(State::Failed);
    velocity_.addSample(event->timestamp(), travelled_);
}

void PanGestureRecognizer::touchesMoved(const TouchList&, const std::shared_ptr<Event>& event) {
    // The centroid's step over the same fingers, so fingers that came or
    // went since the last step make no jump.
    graphics::Point step;
    for (const auto& touch : touches()) {
        const graphics::Point now = touch->locationInView(nullptr);
        const graphics::Point before = touch->previousLocationInView(nullptr);
        // Each finger adds its share of the average: with two fingers down, one moving 10 points
        // and the other resting, the step is 5.
        step.x += (now.x - before.x) / static_cast<double>(numberOfTouches());
        step.y += (now.y - before.y) / static_cast<double>(numberOfTouches());
    }
    translation_.x += step.x;
    translation_.y += step.y;
    travelled_.x += step.x;
    travelled_.y += step.y;
    velocity_.addSample(event->timestamp(), travelled_);
    if (state() != State::Possible) return setState(State::Changed);
    // A length of exactly MinimumMovement is not enough yet.
    if (numberOfTouches() < minimumNumberOfTouches_ || std::hypot(translation_.x, translation_.y) <= MinimumMovement)
        return;
    // While a requested began waits for another recognizer to fail, state() stays possible, so
    // later moves can come through here and ask the hook again.
    setState(canBeginWithTranslation(translation_) ? State::Began : State::Failed);
}

void PanGestureRecognizer::touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event) {
    velocity_.addSample(event->timestamp(), travelled_);
    // The lifting touches are still counted in numberOfTouches() here, since they are dropped only
    // after this call. With a minimum of 1, lifting one of two fingers leaves 2 - 1 = 1 and the
    // pan goes on.
    if (numberOfTouches() - touches.size() >= minimumNumberOfTouches_) return;
    setState(state() == State::Possible ? State::Failed : State::Ended);
}

void PanGestureRecognizer::touchesCancelled(const TouchList&, const std::shared_ptr<Event>&) {
    setState(state() == State::Possible ? State::Failed : State::Cancelled);
}

void PanGestureRecognizer::reset() {
    translation_ = {};
    travelled_ = {};
    velocity_.reset();
}

bool PanGestureRecognizer::canBeginWithTranslation(graphics::Point) { return true; }

} // namespace ui
