#pragma once

#include "EmbeddedLibs/svgreader/SVGShapeElement.h"

// "polyline": an open path through its "points"; without them, no geometry.
class OV_SVGPolylineElement : public OV_SVGShapeElement {
public:
    using OV_SVGShapeElement::OV_SVGShapeElement;
    void parseAttributes(const OV_SVGAttributes& attributes) override;
};
