/*
 * Keeps the screen's scale and its bounds in points, with mutex_ held for each read or write of
 * them. setScale checks its argument before locking, so a rejected value leaves the old scale in
 * place.
 */
#include "Platform/Graphics/Screen.h"

#include "Platform/Foundation/Exception.h"
#include "Platform/Graphics/Point.h"

namespace graphics {

double Screen::scale() const {
    foundation::MutexLock lock(mutex_);
    return scale_;
}

void Screen::setScale(double scale) {
    if (scale != 1 && scale != 2 && scale != 3)
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "Screen::setScale: the scale must be 1, 2 or 3, not " + formatCoordinate(scale));
    foundation::MutexLock lock(mutex_);
    scale_ = scale;
}

Rect Screen::bounds() const {
    foundation::MutexLock lock(mutex_);
    return bounds_;
}

void Screen::setBounds(const Rect& bounds) {
    foundation::MutexLock lock(mutex_);
    bounds_ = bounds;
}

Rect Screen::nativeBounds() const {
    // One lock covers both fields; calling bounds() and scale() instead could combine values from
    // before and after a change.
    foundation::MutexLock lock(mutex_);
    return {bounds_.origin.x * scale_, bounds_.origin.y * scale_, bounds_.size.width * scale_,
            bounds_.size.height * scale_};
}

} // namespace graphics
