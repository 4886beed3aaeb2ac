#pragma once

#include "EmbeddedLibs/svgreader/SVGElement.h"

// "description": keeps its text. (The SVG element "desc" is not this one:
// it is read as an unknown element.)
class OV_SVGDescriptionElement : public OV_SVGElement {
public:
    using OV_SVGElement::OV_SVGElement;
    bool shouldStoreContent() const override { return true; }
};
