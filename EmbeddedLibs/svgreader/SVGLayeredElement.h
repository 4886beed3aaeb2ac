#pragma once

#include "Platform/UI/Layers/Layer.h"

#include <memory>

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

    // Whether the layer has geometry: shape layers of shapes without any
    // have no path and take no part in arranging.
    static bool hasGeometry(const ui::Layer& layer);

protected:
    // A new layer anchored at its top-left corner: its position is the
    // frame's origin, so a frame keeps its origin exactly however far from
    // it the layer reaches (a centre point would round it away).
    template <class T = ui::Layer>
    static std::shared_ptr<T> makeLayer() {
        auto layer = std::make_shared<T>();
        layer->setAnchorPoint({0, 0});
        return layer;
    }

    // Makes the frames of the sublayers, given in the document's
    // coordinates, relative to the layer's own frame. Shapes, text and
    // images hold nothing in valid SVG; what a file puts inside them still
    // lands where it was drawn.
    static void moveSublayersIntoFrame(ui::Layer& layer);

    SVGLayeredElement() = default;
    SVGLayeredElement(const SVGLayeredElement&) = default;
    SVGLayeredElement& operator=(const SVGLayeredElement&) = default;
};
