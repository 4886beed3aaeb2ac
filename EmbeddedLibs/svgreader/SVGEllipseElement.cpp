/*
 * Reads the centre and radii after the shape's own attributes, then builds the path from the
 * rectangle around the ellipse.
 */
#include "EmbeddedLibs/svgreader/SVGEllipseElement.h"

#include "EmbeddedLibs/svgreader/SVGNumbers.h"

void OV_SVGEllipseElement::parseAttributes(const OV_SVGAttributes& attributes) {
    OV_SVGShapeElement::parseAttributes(attributes);
    const auto read = [&](const char* name, double& field) {
        if (const auto* text = attributes.find(name)) field = OV_SVGNumberFromString(*text);
    };
    read("cx", cx_);
    read("cy", cy_);
    read("rx", rx_);
    read("ry", ry_);
    if (const auto* r = attributes.find("r")) rx_ = ry_ = OV_SVGNumberFromString(*r);
    // Centre (10, 20) with radii 4 and 3 gives the rectangle (6, 17, 8, 6).
    loadPath(graphics::Path::withEllipseInRect({cx_ - rx_, cy_ - ry_, 2 * rx_, 2 * ry_}));
}
