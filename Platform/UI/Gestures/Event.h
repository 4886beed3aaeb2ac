#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/UI/Views/Responder.h"

namespace ui {

class View;

// One delivery of touches: every finger that is down (or lifts) at that
// moment, in the phase it has now, and the clock's uptime.
class Event : public foundation::Object {
public:
    Event(double timestamp, TouchList touches) : timestamp_(timestamp), touches_(std::move(touches)) {}

    double timestamp() const { return timestamp_; }
    const TouchList& allTouches() const { return touches_; }
    // The touches whose view (picked at touch-down) is `view`.
    TouchList touchesForView(const View& view) const;

private:
    double timestamp_;
    TouchList touches_;
};

using EventPtr = std::shared_ptr<Event>;

} // namespace ui
