#pragma once

#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Graphics/Rect.h"

#include <memory>

namespace graphics {

// The device's main screen, as settings the host (or a test) chooses: the
// scale (points to pixels: 1, 2 or 3) and the bounds in points. A test that
// changes them installs its own screen with a Scope. Any thread may read
// and set them.
class Screen : public foundation::Installable<Screen> {
public:
    // The installed screen (a fresh one until a host or a test installs
    // another).
    static std::shared_ptr<Screen> main() { return shared(); }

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
    mutable foundation::Mutex mutex_;
    double scale_ GUARDED_BY(mutex_) = 2;
    Rect bounds_ GUARDED_BY(mutex_){0, 0, 375, 667};
};

} // namespace graphics
