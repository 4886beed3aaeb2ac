#pragma once

#include "EmbeddedLibs/svgreader/SVGShapeElement.h"

// "rect": "x", "y", "width", "height" and the corner radii "rx" and "ry".
// Equal radii round the corners (held to half the shorter side); different
// radii are not supported: the message "Unsupported corner-radius
// configuration: rx differs from ry" and no geometry.
class OV_SVGRectElement : public OV_SVGShapeElement {
public:
    using OV_SVGShapeElement::OV_SVGShapeElement;

    double x() const { return x_; }
    double y() const { return y_; }
    double width() const { return width_; }
    double height() const { return height_; }
    double rx() const { return rx_; }
    double ry() const { return ry_; }

    // Reads what is present and builds the path anew from all six values.
    void parseAttributes(const OV_SVGAttributes& attributes) override;

private:
    double x_ = 0;
    double y_ = 0;
    double width_ = 0;
    double height_ = 0;
    double rx_ = 0;
    double ry_ = 0;
};
