#pragma once

#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/Graphics/Size.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace graphics {
class Context;
}

namespace ui {

class Layer;

// Draws a layer tree as the screen shows it; the renderer and the
// compositor share it.
//
// prepare() brings the tree up to date before drawing: the root's delegate
// lays out (LayerDelegate::layerWillRender: for a view, its layout pass, and
// in a window every visible window's), the tree is laid out and every layer
// marked for display redraws its content (a tiled layer draws the tiles it
// has and queues the missing ones). A layer that shows nothing (hidden, or
// transparent without animations) gives up its displayed content instead,
// with its sublayers, and displays again once it shows.
//
// paint() draws each layer as its presentation layer shows it (so running
// animations appear at the clock's current time), in z-position then
// insertion order: placed by position, anchor point and transform; with its
// shadow, background and contents image, its drawn content, its sublayers
// (clipped to the rounded bounds when it masks to bounds) and its border on
// top; the whole masked by the mask layer's alpha and faded by the opacity as
// one group. Hidden layers and their sublayers are skipped. The root is
// drawn in its own bounds coordinates (its position and transform do not
// apply; everything else about it does), into a context whose user space is
// those coordinates and whose pixels are `scale` per point.
//
// footprints() tells, for every layer of the tree that shows (a layer that
// stops showing leaves no footprint, so what it covered is drawn again),
// where it and its sublayers may draw on a canvas of `scale` pixels per
// point, how its bounds map onto the canvas, with its content stamp,
// whether it animates and, for a backdrop layer, how far around it the
// pixels its blur reads reach: what a compositor compares from frame to
// frame to find the pixels to draw again.
class LayerPainter {
public:
    struct Footprint {
        const Layer* layer = nullptr; // the model layer
        std::uint64_t stamp = 0;      // Layer::contentStamp, its mask's included
        bool animated = false;        // it or its mask has animations
        graphics::Rect extent;        // canvas pixels
        double reads = 0;             // how far beyond the extent a backdrop reads what lies beneath, pixels
        // The layer's bounds space to canvas pixels.
        graphics::AffineTransform toCanvas;
    };

    static void prepare(Layer& root);
    static void paint(Layer& root, graphics::Context& context, double scale);
    static std::vector<Footprint> footprints(Layer& root, double scale);
    // The pixels paint() works through when it draws `drawn` (in the root's
    // bounds, clipped to it) of a frame of `frame` pixels: those of the frame,
    // and for each group (shadow, fade, mask) that meets them the bitmaps it
    // is made, blurred, masked and combined in. A part of a frame never
    // counts more than the whole frame: a group's bitmaps for a part lie
    // within its bitmaps for the whole, and a layer is drawn in part only
    // where that counts no more than drawing it whole with its kept shadow.
    static double work(Layer& root, double scale, graphics::Size frame, const graphics::Rect& drawn);
    // The pixels of the shadows paint() keeps with the model layer `layer`
    // to draw again: its whole shadow, and the part of it last drawn about a
    // change for as long as that part may be shown again.
    static std::size_t keptShadowPixels(const Layer& layer);
};

} // namespace ui
