/*
 * Keeps a finger's start, current and previous locations in window coordinates and answers each
 * through one shared conversion. The window is held weakly, so a touch does not keep it alive.
 */
#include "Platform/UI/Gestures/Touch.h"

#include "Platform/UI/Views/Window.h"

namespace ui {

Touch::Touch(const std::shared_ptr<Window>& window, std::shared_ptr<View> view, graphics::Point location,
             double timestamp, std::size_t tapCount)
    : window_(window), view_(std::move(view)), startLocation_(location), location_(location),
      previousLocation_(location), timestamp_(timestamp), tapCount_(tapCount) {}

graphics::Point Touch::locationInView(const View* view) const { return convert(location_, view); }

graphics::Point Touch::previousLocationInView(const View* view) const { return convert(previousLocation_, view); }

graphics::Point Touch::startLocationInView(const View* view) const { return convert(startLocation_, view); }

graphics::Point Touch::convert(graphics::Point location, const View* view) const {
    const auto window = window_.lock();
    // With no view, with the window gone or with the window itself as the view, the stored
    // location is returned unconverted.
    if (!view || !window || view == window.get()) return location;
    return view->convertPointFromView(location, window.get());
}

} // namespace ui
