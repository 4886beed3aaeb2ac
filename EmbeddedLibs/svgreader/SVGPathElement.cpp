/*
 * Loads a path element's shape from "d" once the base class has read the attributes; without "d"
 * no path is loaded.
 */
#include "EmbeddedLibs/svgreader/SVGPathElement.h"

#include "EmbeddedLibs/svgreader/SVGPathDataReader.h"

void OV_SVGPathElement::parseAttributes(const OV_SVGAttributes& attributes) {
    OV_SVGShapeElement::parseAttributes(attributes);
    if (const auto* data = attributes.find("d")) parseData(*data);
}

void OV_SVGPathElement::parseData(std::string_view data) { loadPath(SVGPathDataReader::read(data)); }
