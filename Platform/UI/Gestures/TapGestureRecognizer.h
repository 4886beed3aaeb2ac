#pragma once

#include "Platform/UI/Gestures/GestureRecognizer.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace foundation {
class Timer;
}

namespace ui {

// A discrete gesture: numberOfTapsRequired taps, each of
// numberOfTouchesRequired fingers that touch down together and lift. It
// fails when a finger moves more than MaximumMovement points from where it
// touched down, when a later tap lands more than that from the first, when
// more fingers touch than required, or when the next tap does not begin
// within MaximumTapInterval seconds (on the clock) of the last lift. A tap
// that needs fewer taps does not keep it from recognizing (without a
// failure requirement, a double tap recognizes a single tap first).
class TapGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double MaximumMovement = 10;
    static constexpr double MaximumTapInterval = 0.35;

    using GestureRecognizer::GestureRecognizer;
    ~TapGestureRecognizer() override;

    // 1 by default.
    std::size_t numberOfTapsRequired() const { return numberOfTapsRequired_; }
    void setNumberOfTapsRequired(std::size_t taps) { numberOfTapsRequired_ = taps; }
    // 1 by default.
    std::size_t numberOfTouchesRequired() const { return numberOfTouchesRequired_; }
    void setNumberOfTouchesRequired(std::size_t touches) { numberOfTouchesRequired_ = touches; }

    void touchesBegan(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesMoved(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesEnded(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void touchesCancelled(const TouchList& touches, const std::shared_ptr<Event>& event) override;
    void reset() override;

protected:
    bool canBePreventedByGestureRecognizer(const GestureRecognizer& preventing) const override;

private:
    void fail();
    void stopTimer();

    std::size_t numberOfTapsRequired_ = 1;
    std::size_t numberOfTouchesRequired_ = 1;
    std::size_t tapsCompleted_ = 0;
    // The fingers of the tap under way and where each touched down (window coordinates).
    std::vector<std::pair<TouchPtr, graphics::Point>> tapStarts_;
    graphics::Point firstTapLocation_;
    std::shared_ptr<foundation::Timer> timer_;
};

} // namespace ui
