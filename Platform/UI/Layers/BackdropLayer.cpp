#include "Platform/UI/Layers/BackdropLayer.h"

#include "Platform/Graphics/AlphaBlur.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace ui {

BackdropLayer::BackdropLayer() : last_(std::make_shared<Blur>()) {}

LayerPtr BackdropLayer::copyLayer() const { return LayerPtr(new BackdropLayer(*this)); }

void BackdropLayer::setBlurRadius(double radius) {
    blurRadius_ = std::max(0.0, radius);
    noteChange();
}

int BackdropLayer::reach(double pixelsPerPoint) const {
    return graphics::AlphaBlur::reachFor(blurRadius_ * pixelsPerPoint);
}

graphics::ImagePtr BackdropLayer::blurredBackdrop(std::vector<std::uint32_t> pixels, int width, int height,
                                                  double pixelsPerPoint) const {
    const int margin = reach(pixelsPerPoint);
    const int shownWidth = width - 2 * margin, shownHeight = height - 2 * margin;
    if (shownWidth <= 0 || shownHeight <= 0 || pixels.size() != std::size_t(width) * std::size_t(height))
        return nullptr;
    Blur& last = *last_;
    if (last.image && last.width == width && last.height == height && last.pixelsPerPoint == pixelsPerPoint &&
        last.radius == blurRadius_ && last.backdrop == pixels)
        return last.image;

    // Each channel alone: premultiplied colour stays within its alpha, as
    // every mean of the blur is rounded alike. A backdrop that is opaque
    // throughout (a map, a screen) stays opaque without blurring its alpha.
    graphics::AlphaBlur blur(blurRadius_ * pixelsPerPoint);
    const std::size_t count = pixels.size();
    const bool opaque = std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p >> 24 == 0xFF; });
    std::vector<std::uint32_t> shown(std::size_t(shownWidth) * std::size_t(shownHeight), opaque ? 0xFF000000u : 0);
    std::vector<std::uint8_t> plane(count);
    for (const int shift : {0, 8, 16, 24}) {
        if (shift == 24 && opaque) break;
        for (std::size_t i = 0; i < count; ++i) plane[i] = static_cast<std::uint8_t>(pixels[i] >> shift);
        blur.apply(plane.data(), width, height, width);
        for (int y = 0; y < shownHeight; ++y) {
            const std::uint8_t* from = plane.data() + std::size_t(y + margin) * std::size_t(width) + margin;
            std::uint32_t* to = shown.data() + std::size_t(y) * std::size_t(shownWidth);
            for (int x = 0; x < shownWidth; ++x) to[x] |= std::uint32_t(from[x]) << shift;
        }
    }
    last.image = std::make_shared<graphics::Image>(shownWidth, shownHeight, std::move(shown));
    last.backdrop = std::move(pixels);
    last.width = width;
    last.height = height;
    last.pixelsPerPoint = pixelsPerPoint;
    last.radius = blurRadius_;
    return last.image;
}

} // namespace ui
