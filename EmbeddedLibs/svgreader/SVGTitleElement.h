/*
 * Opts in to content storage; construction and the rest are inherited.
 */
#pragma once

#include "EmbeddedLibs/svgreader/SVGElement.h"

// "title": keeps its text.
class OV_SVGTitleElement : public OV_SVGElement {
public:
    using OV_SVGElement::OV_SVGElement;
    bool shouldStoreContent() const override { return true; }
};
