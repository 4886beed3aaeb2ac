/*
 * Carries a group from its attributes to an arranged layer. The start tag fixes the class
 * properties, each child that joins reads them, and layer() and layoutLayer() later make the layer
 * and fit it around its sublayers.
 */
#include "EmbeddedLibs/svgreader/SVGGroupElement.h"

#include "EmbeddedLibs/svgreader/SVGDefsElement.h"
#include "EmbeddedLibs/svgreader/SVGDocument.h"
#include "EmbeddedLibs/svgreader/SVGNumbers.h"

void OV_SVGGroupElement::addChild(const OV_SVGElementPtr& child) {
    OV_SVGElement::addChild(child);
    if (styleAttribs_ && child) child->parseAttributes(OV_SVGAttributes(*styleAttribs_));
}

void OV_SVGGroupElement::parseAttributes(const OV_SVGAttributes& attributes) {
    OV_SVGElement::parseAttributes(attributes);
    if (const auto* opacity = attributes.find("opacity")) opacity_ = OV_SVGNumberFromString(*opacity);
    const auto* styleClass = attributes.find("class");
    if (!styleClass) return;
    const auto document = this->document();
    const auto defs = document ? document->defs() : nullptr;
    if (!defs) return;
    const auto& style = defs->lastStyleElement();
    if (style) styleAttribs_ = style->propertiesForSelector("." + *styleClass);
}

ui::LayerPtr OV_SVGGroupElement::layer() const {
    auto layer = makeLayer();
    if (identifier()) layer->setName(*identifier());
    layer->setOpacity(static_cast<float>(opacity_));
    layer->setShouldRasterize(true);
    return layer;
}

void OV_SVGGroupElement::layoutLayer(ui::Layer& layer) const {
    // The null rectangle is the neutral start of the union; beginning with (0, 0, 0, 0) would
    // stretch the frame to the origin.
    graphics::Rect bounds = graphics::Rect::null();
    for (const auto& sublayer : layer.sublayers())
        if (hasGeometry(*sublayer)) bounds = bounds.unionWith(sublayer->frame());
    if (bounds.isNull()) return;
    const graphics::Rect frame = bounds.integral();
    layer.setFrame(frame);
    for (const auto& sublayer : layer.sublayers()) {
        if (!hasGeometry(*sublayer)) continue;
        // With the group's frame at (2, 3), a sublayer at (2.5, 3) sized 4 by 4 becomes (0, 0, 5,
        // 4): shifted first, then rounded outward to whole units.
        sublayer->setFrame(sublayer->frame().offsetBy(-frame.minX(), -frame.minY()).integral());
    }
}
