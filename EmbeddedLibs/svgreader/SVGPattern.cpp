/*
 * Makes patterns of a colour or of an image; each factory sets one member and leaves the other
 * empty.
 */
#include "EmbeddedLibs/svgreader/SVGPattern.h"

std::shared_ptr<OV_SVGPattern> OV_SVGPattern::patternWithUIColor(const graphics::Color& color) {
    auto pattern = std::make_shared<OV_SVGPattern>();
    pattern->color_ = color;
    return pattern;
}

std::shared_ptr<OV_SVGPattern> OV_SVGPattern::patternWithImage(graphics::ImagePtr image) {
    auto pattern = std::make_shared<OV_SVGPattern>();
    pattern->image_ = std::move(image);
    return pattern;
}
