#pragma once

#include "EmbeddedLibs/svgreader/SVGElement.h"

#include <memory>

class OV_SVGStyleElement;

// "defs": the definitions container. Groups read their class rules from the
// style elements among its children.
class OV_SVGDefsElement : public OV_SVGElement {
public:
    using OV_SVGElement::OV_SVGElement;

    void addChild(const OV_SVGElementPtr& child) override;

    // The last child that is a style element (of exactly that class), or
    // nullptr: the one whose rules decide.
    const std::shared_ptr<OV_SVGStyleElement>& lastStyleElement() const { return lastStyleElement_; }

private:
    std::shared_ptr<OV_SVGStyleElement> lastStyleElement_;
};
