/*
 * Reads the shared attributes, then loads the points as an open path; without "points", loadPath
 * is not called.
 */
#include "EmbeddedLibs/svgreader/SVGPolylineElement.h"

void OV_SVGPolylineElement::parseAttributes(const OV_SVGAttributes& attributes) {
    OV_SVGShapeElement::parseAttributes(attributes);
    if (const auto* points = attributes.find("points")) loadPath(OV_SVGCreatePathFromPointsInString(*points, false));
}
