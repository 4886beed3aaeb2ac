#pragma once

#include "Platform/UI/Gestures/GestureRecognizer.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace foundation {
class Timer;
}

namespace ui {

// A continuous gesture: numberOfTouchesRequired fingers held for
// minimumPressDuration seconds (on the clock) begin it; every movement
// after that changes it and a lift ends it. It fails when a finger moves
// more than allowableMovement points before then, lifts early, or more
// fingers touch than required.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;

    // 0.5 s by default.
    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double duration) { minimumPressDuration_ = duration; }
    // 1 by default.
    std::size_t numberOfTouchesRequired() const { return numberOfTouchesRequired_; }
    void setNumberOfTouchesRequired(std::size_t touches) { numberOfTouchesRequired_ = touches; }
    // 10 points by default.
    double allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(double movement) { allowableMovement_ = movement; }

    void touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesMoved(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesCancelled(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void reset() override;

private:
    void fail();
    void stopTimer();

    double minimumPressDuration_ = 0.5;
    std::size_t numberOfTouchesRequired_ = 1;
    double allowableMovement_ = 10;
    // Where each finger touched down (window coordinates).
    std::vector<std::pair<TouchPtr, graphics::Point>> starts_;
    std::shared_ptr<foundation::Timer> timer_;
};

} // namespace ui
