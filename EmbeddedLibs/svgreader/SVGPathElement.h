#pragma once

#include "EmbeddedLibs/svgreader/SVGShapeElement.h"

#include <string_view>

// "path": the geometry comes from the path data "d" (SVGPathDataReader).
class OV_SVGPathElement : public OV_SVGShapeElement {
public:
    using OV_SVGShapeElement::OV_SVGShapeElement;

    void parseAttributes(const OV_SVGAttributes& attributes) override;
    // Builds and keeps the path of the path data.
    void parseData(std::string_view data);
};
