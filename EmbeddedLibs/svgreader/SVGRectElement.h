#pragma once

#include "EmbeddedLibs/svgreader/SVGShapeElement.h"

#include <optional>

// "rect": "x", "y", "width", "height" and the corner radii "rx" and "ry";
// a radius given alone stands for both, as in SVG. Equal radii round the
// corners (held to half the shorter side); different radii are not
// supported: the message "Unsupported corner-radius configuration: rx
// differs from ry" and no geometry.
class OV_SVGRectElement : public OV_SVGShapeElement {
public:
    using OV_SVGShapeElement::OV_SVGShapeElement;

    double x() const { return x_; }
    double y() const { return y_; }
    double width() const { return width_; }
    double height() const { return height_; }
    // The corner radii in effect: each the other's when only one was given.
    double rx() const { return rx_.value_or(ry_.value_or(0)); }
    double ry() const { return ry_.value_or(rx_.value_or(0)); }

    // Reads what is present and builds the path anew from all six values.
    void parseAttributes(const OV_SVGAttributes& attributes) override;

private:
    double x_ = 0;
    double y_ = 0;
    double width_ = 0;
    double height_ = 0;
    // As read; none until given.
    std::optional<double> rx_;
    std::optional<double> ry_;
};
