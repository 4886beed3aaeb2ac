#pragma once

#include "Platform/Graphics/Image.h"

namespace ui {

class Layer;

// Composites a layer tree into a bitmap, as the screen would show it.
//
// Before drawing, the root's delegate brings its layout up to date
// (LayerDelegate::layerWillRender: for a view, its layout pass, and in a
// window every visible window's), the tree is laid out and every layer
// marked for display redraws its content (a tiled layer draws the tiles it
// has and queues the missing ones). Each layer is then drawn as its presentation layer shows it
// (so running animations appear at the clock's current time), in z-position
// then insertion order: placed by position, anchor point and transform;
// with its shadow, background and contents image, its drawn content, its
// sublayers (clipped to the rounded bounds when it masks to bounds) and its
// border on top; the whole masked by the mask layer's alpha and faded by the
// opacity as one group. Hidden layers and their sublayers are skipped.
//
// The root is drawn in its own bounds coordinates (its position and
// transform do not apply; everything else about it does) into an image of
// its bounds size at the renderer's scale.
class Renderer {
public:
    // At the main screen's scale.
    Renderer();
    // `scale` pixels per point; a scale that is not positive means the main screen's.
    explicit Renderer(double scale);

    double scale() const { return scale_; }

    // nullptr when the layer's bounds are empty.
    graphics::ImagePtr renderLayer(Layer& layer) const;
    // The layer tree of a view (a window's included), or of anything else
    // with a layer(); nullptr when its bounds are empty.
    template <class LayerOwner>
    graphics::ImagePtr renderView(LayerOwner& view) const {
        return renderLayer(*view.layer());
    }

private:
    double scale_;
};

} // namespace ui
