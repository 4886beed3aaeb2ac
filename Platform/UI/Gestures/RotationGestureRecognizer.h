#pragma once

#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Gestures/VelocityTracker.h"

namespace ui {

// A continuous gesture of two fingers turning about each other: it begins
// once the line between them turned by more than MinimumRotation radians
// and ends when the last finger lifts. With one finger left the rotation
// stays; a second finger that comes back goes on from there. A finger that
// lifts before it begins makes it fail.
class RotationGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double MinimumRotation = 0.02;

    using GestureRecognizer::GestureRecognizer;

    // Radians since the fingers touched down, positive clockwise on the
    // screen (y down).
    double rotation() const { return rotation_; }
    // Radians per second, from the latest movement.
    double velocity() const { return velocity_.velocity().x; }

    void touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesMoved(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesCancelled(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void reset() override;

private:
    double rotation_ = 0;
    VelocityTracker velocity_;
};

} // namespace ui
