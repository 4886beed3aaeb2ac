/*
 * Blurs the pixels beneath a layer and cuts the result down to the part shown. The caller supplies
 * a margin of reach() pixels on every side, which the blur needs and the result drops. The last
 * input and result are kept for reuse.
 */
#include "Platform/UI/Layers/BackdropLayer.h"

#include "Platform/Graphics/AlphaBlur.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace ui {

BackdropLayer::BackdropLayer() : last_(std::make_shared<Blur>()) {}

LayerPtr BackdropLayer::copyLayer() const { return LayerPtr(new BackdropLayer(*this)); }

void BackdropLayer::setBlurRadius(double radius) {
    // A negative radius, or one that is not a number, becomes 0.
    blurRadius_ = std::max(0.0, radius);
    noteChange();
}

int BackdropLayer::reach(double pixelsPerPoint) const {
    return graphics::AlphaBlur::reachFor(blurRadius_ * pixelsPerPoint);
}

graphics::ImagePtr BackdropLayer::blurredBackdrop(std::vector<std::uint32_t> pixels, int width, int height,
                                                  double pixelsPerPoint) const {
    const int margin = reach(pixelsPerPoint);
    // With a reach of 12, an input of 124 by 74 pixels shows 100 by 50.
    const int shownWidth = width - 2 * margin, shownHeight = height - 2 * margin;
    if (shownWidth <= 0 || shownHeight <= 0 || pixels.size() != std::size_t(width) * std::size_t(height))
        return nullptr;
    Blur& last = *last_;
    // The pixel comparison comes last, so a changed size, scale or radius is found without it.
    if (last.image && last.width == width && last.height == height && last.pixelsPerPoint == pixelsPerPoint &&
        last.radius == blurRadius_ && last.backdrop == pixels)
        return last.image;

    // The copy must be taken before the blur, which overwrites `pixels` in place; later calls
    // compare against the unblurred input.
    last.backdrop = pixels;
    // Premultiplied colour stays within its alpha: every mean is rounded alike.
    graphics::AlphaBlur(blurRadius_ * pixelsPerPoint)
        .applyToPixels(pixels.data(), width, height, width, margin, shownHeight);
    std::vector<std::uint32_t> shown(std::size_t(shownWidth) * std::size_t(shownHeight));
    for (int y = 0; y < shownHeight; ++y) {
        // Skips the top margin's rows and the left margin's columns. Widening before the
        // multiplication keeps the offset from overflowing an int.
        const auto from = pixels.begin() + std::ptrdiff_t(y + margin) * width + margin;
        std::copy(from, from + shownWidth, shown.begin() + std::ptrdiff_t(y) * shownWidth);
    }
    last.image = std::make_shared<graphics::Image>(shownWidth, shownHeight, std::move(shown));
    last.width = width;
    last.height = height;
    last.pixelsPerPoint = pixelsPerPoint;
    last.radius = blurRadius_;
    return last.image;
}

} // namespace ui
