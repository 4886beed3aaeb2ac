#pragma once

#include "EmbeddedLibs/svgreader/SVGElement.h"
#include "EmbeddedLibs/svgreader/SVGLayeredElement.h"
#include "EmbeddedLibs/svgreader/SVGStyleElement.h"

#include <memory>
#include <string>

// "g": a group, whose layer is named by its identifier. A group with a
// "class" hands the properties of that CSS class (from the last style
// element of the document's first definitions element, as far as it was
// read by the group's start tag) to its direct children, which read them
// as a second attribute table when they join it: the class overrides their
// own attributes. Nested groups do not hand them further down.
class OV_SVGGroupElement : public OV_SVGElement, public SVGLayeredElement {
public:
    using OV_SVGElement::OV_SVGElement;

    double opacity() const { return opacity_; }
    void setOpacity(double opacity) { opacity_ = opacity; }
    // Never filled: always empty.
    const std::string& styleClass() const { return styleClass_; }

    void addChild(const OV_SVGElementPtr& child) override;
    void parseAttributes(const OV_SVGAttributes& attributes) override;

    const SVGLayeredElement* layered() const override { return this; }
    // A plain layer named by the identifier, with the group's opacity,
    // marked to rasterize.
    ui::LayerPtr layer() const override;
    // The frame becomes the integral bounding rectangle of the sublayers'
    // frames, and each sublayer's frame is moved to be relative to it.
    // Shape layers without geometry take no part; a group with nothing else
    // keeps the frame (0, 0, 0, 0).
    void layoutLayer(ui::Layer& layer) const override;

private:
    double opacity_ = 1.0;
    std::string styleClass_;
    std::shared_ptr<const OV_SVGStyleElement::Properties> styleAttribs_;
};
