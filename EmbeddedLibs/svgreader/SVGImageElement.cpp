/*
 * Reads an image's rectangle and address and gives its layer that rectangle as frame, in document
 * coordinates until the layout of an enclosing group makes it relative.
 */
#include "EmbeddedLibs/svgreader/SVGImageElement.h"

#include "EmbeddedLibs/svgreader/SVGNumbers.h"

void OV_SVGImageElement::parseAttributes(const OV_SVGAttributes& attributes) {
    const auto read = [&](const char* name, double& field) {
        // A missing attribute leaves the field as it was.
        if (const auto* text = attributes.find(name)) field = OV_SVGNumberFromString(*text);
    };
    read("x", x_);
    read("y", y_);
    read("width", width_);
    read("height", height_);
    if (const auto* href = attributes.find("href")) href_ = *href;
}

ui::LayerPtr OV_SVGImageElement::layer() const {
    auto layer = makeLayer();
    if (identifier()) layer->setName(*identifier());
    layer->setFrame({x_, y_, width_, height_});
    return layer;
}
