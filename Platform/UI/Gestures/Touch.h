#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Point.h"

#include <cstddef>
#include <memory>

namespace ui {

class GestureEnvironment;
class View;
class Window;

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

// One step of one finger, as a host or a test feeds it to
// Window::sendTouches: the finger's identifier (any number, unique among the
// fingers down), its phase and where it is, in window coordinates.
struct TouchInput {
    int finger = 0;
    TouchPhase phase = TouchPhase::Began;
    graphics::Point location;
};

// A finger on the screen from the moment it touches down until it lifts or
// is cancelled. Hit testing at touch-down picks its view, which it keeps for
// its life. Locations are kept in window coordinates and converted on
// request; the timestamp is the clock's uptime at the last change.
class Touch : public foundation::Object {
public:
    Touch(const std::shared_ptr<Window>& window, std::shared_ptr<View> view, graphics::Point location, double timestamp,
          std::size_t tapCount);

    TouchPhase phase() const { return phase_; }
    double timestamp() const { return timestamp_; }
    // 1 for a touch-down away from the last tap; 2, 3, … for touch-downs
    // that follow a tap closely in time and place.
    std::size_t tapCount() const { return tapCount_; }
    const std::shared_ptr<View>& view() const { return view_; }
    std::shared_ptr<Window> window() const { return window_.lock(); }

    // In `view`'s coordinates; nullptr: the window's.
    graphics::Point locationInView(const View* view) const;
    graphics::Point previousLocationInView(const View* view) const;
    // Where the finger came down. A view that a recognizer held the touch
    // back from hears of it late, where the finger is by then: this tells
    // it how far the finger has gone.
    graphics::Point startLocationInView(const View* view) const;

private:
    friend class GestureEnvironment;

    graphics::Point convert(graphics::Point location, const View* view) const;

    std::weak_ptr<Window> window_;
    std::shared_ptr<View> view_;
    graphics::Point startLocation_;
    graphics::Point location_;
    graphics::Point previousLocation_;
    double timestamp_;
    std::size_t tapCount_;
    TouchPhase phase_ = TouchPhase::Began;
    // Set once a recognizer that cancels touches in its view, or one that
    // held the touch back from it, recognized with this touch: the view
    // hears no more of it.
    bool cancelledInView_ = false;
    // Whether the view has been told that the touch began.
    bool deliveredToView_ = false;
};

using TouchPtr = std::shared_ptr<Touch>;

} // namespace ui
