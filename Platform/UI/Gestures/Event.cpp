/*
 * Picks out an event's touches for one view by comparing addresses, keeping the event's order.
 */
#include "Platform/UI/Gestures/Event.h"

#include "Platform/UI/Gestures/Touch.h"

namespace ui {

TouchList Event::touchesForView(const View& view) const {
    TouchList touches;
    for (const auto& touch : touches_)
        if (touch->view().get() == &view) touches.push_back(touch);
    return touches;
}

} // namespace ui
