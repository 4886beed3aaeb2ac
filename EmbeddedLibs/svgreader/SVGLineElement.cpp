/*
 * Reads the two end points after the shape's own attributes and hands over a path of one segment.
 */
#include "EmbeddedLibs/svgreader/SVGLineElement.h"

#include "EmbeddedLibs/svgreader/SVGNumbers.h"

void OV_SVGLineElement::parseAttributes(const OV_SVGAttributes& attributes) {
    OV_SVGShapeElement::parseAttributes(attributes);
    const auto read = [&](const char* name, double& field) {
        if (const auto* text = attributes.find(name)) field = OV_SVGNumberFromString(*text);
    };
    read("x1", x1_);
    read("y1", y1_);
    read("x2", x2_);
    read("y2", y2_);
    // Uses the fields, so a second reading that names only "x2" keeps the other three coordinates.
    graphics::Path path;
    path.moveTo({x1_, y1_});
    path.lineTo({x2_, y2_});
    loadPath(std::move(path));
}
