#pragma once

#include "EmbeddedLibs/svgreader/SVGEllipseElement.h"

// "circle": read as an ellipse, so it may also be given "rx" and "ry".
class OV_SVGCircleElement : public OV_SVGEllipseElement {
public:
    using OV_SVGEllipseElement::OV_SVGEllipseElement;

    // The radius when both radii agree; otherwise it logs "Undefined radius
    // of circle" and answers 0.
    double r() const;
};
