#include "controls/Categories/ImageTinting.h"

#include "Platform/Graphics/ImageContext.h"

graphics::ImagePtr tintWithColor(const graphics::Image& image, const graphics::Color& color) {
    const graphics::Rect rect{{0, 0}, image.size()};
    // The alpha is the mask also where every pixel is opaque: a clip to the
    // image as a mask would use the luminance of such an image instead.
    const graphics::ImagePtr colored = image.tinted(color);
    auto result = graphics::ImageContext::render(
        image.size(), [&](graphics::Context& context) { context.drawImage(*colored, rect); });
    return result ? result->withRenderingMode(graphics::ImageRenderingMode::AlwaysOriginal) : nullptr;
}

graphics::ImagePtr scaleToSize(const graphics::Image& image, graphics::Size size) {
    const graphics::Size resized = CGSizeResized(image.size(), size, false);
    return graphics::ImageContext::render(resized, [&](graphics::Context& context) {
        context.drawImage(image, {{0, 0}, resized});
    });
}

graphics::Size CGSizeResized(graphics::Size source, graphics::Size target, bool fill) {
    if (source == target) return source;
    const double r = source.width / source.height;
    const double t = target.width / target.height;
    const bool byWidth = fill ? t > r : r > t;
    if (byWidth) return {target.width, target.width / r};
    return {target.height * r, target.height};
}

void UIImageTintingCategoriesInclude() {}
