#pragma once

#include "EmbeddedLibs/svgreader/SVGShapeElement.h"

// "ellipse": centre ("cx", "cy") and radii ("rx", "ry"); "r" sets both radii
// and wins over them.
class OV_SVGEllipseElement : public OV_SVGShapeElement {
public:
    using OV_SVGShapeElement::OV_SVGShapeElement;

    double cx() const { return cx_; }
    double cy() const { return cy_; }
    double rx() const { return rx_; }
    double ry() const { return ry_; }

    void parseAttributes(const OV_SVGAttributes& attributes) override;

private:
    double cx_ = 0;
    double cy_ = 0;
    double rx_ = 0;
    double ry_ = 0;
};
