// The layer tree of a document.

#include "EmbeddedLibs/svgreader/SVGDocument.h"

#include "Platform/Foundation/MainThread.h"

ui::LayerPtr OV_SVGDocument::layerTree() {
    foundation::assertMainThread();
    if (!layerTree_) layerTree_ = layerWithElement(*this);
    return layerTree_;
}

// Builds the layers while letting go of the elements, so the document has no children afterwards.
// A tree already cached by layerTree() is returned as it is, and the elements go all the same.
ui::LayerPtr OV_SVGDocument::takeLayerTree() {
    foundation::assertMainThread();
    if (!layerTree_) layerTree_ = takeLayerWithElement(*this);
    defs_ = nullptr;
    takeChildren();
    return layerTree_;
}

// Works from the bottom up: a child's layer is finished before its parent's, since a group's
// layout unites the frames its sublayers already have. An element without a layer side drops out
// with everything below it.
ui::LayerPtr OV_SVGDocument::layerWithElement(const OV_SVGElement& element) const {
    const SVGLayeredElement* layered = element.layered();
    if (!layered) return nullptr;
    ui::LayerPtr layer = layered->layer();
    if (element.children().empty()) return layer;
    for (const auto& child : element.children()) {
        if (!child->layered()) continue;
        if (auto sublayer = layerWithElement(*child)) layer->addSublayer(sublayer);
    }
    finishLayer(element, *layer);
    return layer;
}

ui::LayerPtr OV_SVGDocument::takeLayerWithElement(OV_SVGElement& element) const {
    const SVGLayeredElement* layered = element.layered();
    if (!layered) return nullptr;
    ui::LayerPtr layer = layered->layer();
    auto children = element.takeChildren();
    if (children.empty()) return layer;
    for (auto& child : children) {
        if (child->layered())
            if (auto sublayer = takeLayerWithElement(*child)) layer->addSublayer(sublayer);
        // Lets go of each element once its layer exists, so that elements and layers need not both
        // be held in full.
        child = nullptr;
    }
    finishLayer(element, *layer);
    return layer;
}

void OV_SVGDocument::finishLayer(const OV_SVGElement& element, ui::Layer& layer) const {
    // The document itself is not laid out, so top-level frames stay in document coordinates.
    if (&element != this) element.layered()->layoutLayer(layer);
    layer.setNeedsDisplay();
}

ui::LayerPtr OV_SVGDocument::layerWithIdentifier(const std::string& identifier) {
    return layerWithIdentifier(identifier, layerTree());
}

// Looks at the layer before its sublayers, depth first, so of several layers with one name the
// first in document order is found.
ui::LayerPtr OV_SVGDocument::layerWithIdentifier(const std::string& identifier, const ui::LayerPtr& layer) {
    if (!layer) return nullptr;
    if (layer->name() == identifier) return layer;
    for (const auto& sublayer : layer->sublayers())
        if (auto found = layerWithIdentifier(identifier, sublayer)) return found;
    return nullptr;
}
