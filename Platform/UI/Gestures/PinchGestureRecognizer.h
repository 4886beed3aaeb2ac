#pragma once

#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Gestures/VelocityTracker.h"

namespace ui {

// A continuous gesture of two fingers moving apart or together: it begins
// once their distance changed by more than MinimumDistanceChange points
// and ends when the last finger lifts. With one finger left the scale
// stays; a second finger that comes back goes on from there. A finger that
// lifts before it begins makes it fail.
class PinchGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double MinimumDistanceChange = 10;

    using GestureRecognizer::GestureRecognizer;

    // The distance between the fingers relative to where they touched down.
    double scale() const { return scale_; }
    // Scale per second, from the latest movement.
    double velocity() const { return velocity_.velocity().x; }

    void touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesMoved(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesCancelled(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void reset() override;

private:
    double scale_ = 1;
    double distanceChange_ = 0;
    VelocityTracker velocity_;
};

} // namespace ui
