/*
 * Draws an image at the left of a canvas that may be wider, then recolours it through its own
 * alpha.
 */
#include "controls/Categories/ImageOVDColorSize.h"

#include "Platform/Graphics/ImageContext.h"

graphics::ImagePtr ovd_imageWithWidthPadding(const graphics::Image& image, double width,
                                             const std::optional<graphics::Color>& color) {
    const graphics::Size size = image.size();
    const graphics::Rect rect{{0, 0}, size};
    // A smaller width never crops: a 20-point image with width 30 gets 10 clear points on its
    // right, with width 10 none.
    const double canvasWidth = width > size.width ? width : size.width;
    return graphics::ImageContext::render({canvasWidth, size.height}, [&](graphics::Context& context) {
        if (color) context.setFillColor(*color);
        // Images draw upright in this context, so no vertical flip is needed.
        context.setBlendMode(graphics::BlendMode::ColorBurn);
        context.drawImage(image, rect);
        // From here the fill takes the alpha already drawn, so the image must come first.
        context.setBlendMode(graphics::BlendMode::SourceIn);
        context.addRect(rect);
        context.fillPath();
    });
}
