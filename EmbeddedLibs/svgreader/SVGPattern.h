#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"

#include <memory>
#include <optional>

// A paint that replaces a shape's fill colour: a plain colour, or an image
// repeated as a pattern. Reading never makes one.
class OV_SVGPattern : public foundation::Object {
public:
    static std::shared_ptr<OV_SVGPattern> patternWithUIColor(const graphics::Color& color);
    static std::shared_ptr<OV_SVGPattern> patternWithImage(graphics::ImagePtr image);

    // The plain colour; none for an image pattern.
    std::optional<graphics::Color> CGColor() const { return color_; }
    // The repeated image; nullptr for a plain colour.
    const graphics::ImagePtr& image() const { return image_; }

private:
    std::optional<graphics::Color> color_;
    graphics::ImagePtr image_;
};
