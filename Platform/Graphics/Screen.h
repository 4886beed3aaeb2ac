#pragma once

#include "Platform/Foundation/Mutex.h"
#include "Platform/Graphics/Rect.h"

#include <mutex>

namespace graphics {

// The device's main screen, as settings the host (or a test) chooses: the
// scale (points to pixels: 1, 2 or 3) and the bounds in points.
class Screen {
public:
    static Screen& main();

    // 2 unless set.
    double scale() const;
    // Throws foundation::Exception (InvalidArgumentException) for anything but 1, 2 or 3.
    void setScale(double scale);

    // {{0, 0}, {375, 667}} unless set.
    Rect bounds() const;
    void setBounds(const Rect& bounds);
    // The bounds in pixels.
    Rect nativeBounds() const;

private:
    Screen() = default;

    mutable foundation::Mutex mutex_;
    double scale_ GUARDED_BY(mutex_) = 2;
    Rect bounds_ GUARDED_BY(mutex_){0, 0, 375, 667};
};

} // namespace graphics
