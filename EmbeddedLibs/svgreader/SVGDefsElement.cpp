/*
 * Passes children to the base class, remembering the latest style element.
 */
#include "EmbeddedLibs/svgreader/SVGDefsElement.h"

#include "EmbeddedLibs/svgreader/SVGStyleElement.h"

#include <typeinfo>

void OV_SVGDefsElement::addChild(const OV_SVGElementPtr& child) {
    OV_SVGElement::addChild(child);
    if (!child) return;
    const OV_SVGElement& element = *child;
    // An exact type match, so the static cast below cannot miss.
    if (typeid(element) == typeid(OV_SVGStyleElement))
        lastStyleElement_ = std::static_pointer_cast<OV_SVGStyleElement>(child);
}
