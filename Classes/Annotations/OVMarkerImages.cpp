/*
 * Finds a drawn image by look and scale, and draws only when no live image is held under that key.
 * The table has weak pointers, so the caller must keep the returned image.
 */
#include "Classes/Annotations/OVMarkerImages.h"

#include "Platform/Foundation/MainThread.h"

#include <algorithm>
#include <cstdio>

graphics::ImagePtr OVMarkerImages::imageFor(const std::string& look, double scale,
                                            const std::function<graphics::ImagePtr()>& draw) {
    foundation::assertMainThread();
    char scaled[32];
    std::snprintf(scaled, sizeof scaled, "@%.17g", scale);
    const std::string key = look + scaled;
    if (graphics::ImagePtr held = images_[key].lock()) return held;
    graphics::ImagePtr drawn = draw();
    // A null drawing is stored as an expired pointer, so the next request for that look draws
    // again.
    images_[key] = drawn;
    if (images_.size() >= pruneAt_) {
        std::erase_if(images_, [](const auto& entry) { return entry.second.expired(); });
        // With 50 live entries left the next sweep comes at 100; with 20 it stays at 64.
        pruneAt_ = std::max<std::size_t>(64, images_.size() * 2);
    }
    return drawn;
}

std::size_t OVMarkerImages::count() const {
    foundation::assertMainThread();
    return static_cast<std::size_t>(
        std::count_if(images_.begin(), images_.end(), [](const auto& entry) { return !entry.second.expired(); }));
}
