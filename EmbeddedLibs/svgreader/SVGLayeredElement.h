#pragma once

#include "Platform/UI/Layers/Layer.h"

// An element that takes part in the layer tree: the document, groups,
// shapes, text and images. Other elements, and everything inside them, do
// not.
class SVGLayeredElement {
public:
    virtual ~SVGLayeredElement() = default;

    // A new layer for the element alone, without sublayers.
    virtual ui::LayerPtr layer() const = 0;
    // Arranges the element's layer once its children's layers were added.
    virtual void layoutLayer(ui::Layer& layer) const = 0;

protected:
    SVGLayeredElement() = default;
    SVGLayeredElement(const SVGLayeredElement&) = default;
    SVGLayeredElement& operator=(const SVGLayeredElement&) = default;
};
