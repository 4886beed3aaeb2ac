/*
 * Draws new bitmaps for badges: one filled with a single colour, one with its corners cut away.
 */
#include "controls/Helpers/ImageColorBackground.h"

#include "Platform/Graphics/ImageContext.h"
#include "Platform/Graphics/Path.h"

graphics::ImagePtr setBackgroundImageByColor(const graphics::Image&, const graphics::Color& color,
                                             const graphics::Rect& frame) {
    // Only the frame's size counts; its origin is dropped.
    const graphics::Rect bounds{0, 0, frame.width(), frame.height()};
    return graphics::ImageContext::render(bounds.size, [&](graphics::Context& context) {
        context.setFillColor(color);
        context.fill(bounds);
    });
}

graphics::ImagePtr makeRoundCornersWithRadius(const graphics::Image& image, double radius) {
    const graphics::Rect bounds = graphics::Rect{{0, 0}, image.size()}.integral();
    return graphics::ImageContext::render(image.size(), [&](graphics::Context& context) {
        // The clip has to be set before the image is drawn, as it limits later drawing only.
        context.clipToPath(graphics::Path::withRoundedRect(bounds, radius, radius));
        image.drawInRect({{0, 0}, image.size()});
    });
}
