/*
 * Builds a polygon's path from "points", if present, after the base class has read the attributes.
 */
#include "EmbeddedLibs/svgreader/SVGPolygonElement.h"

void OV_SVGPolygonElement::parseAttributes(const OV_SVGAttributes& attributes) {
    OV_SVGShapeElement::parseAttributes(attributes);
    if (const auto* points = attributes.find("points")) loadPath(OV_SVGCreatePathFromPointsInString(*points, true));
}
