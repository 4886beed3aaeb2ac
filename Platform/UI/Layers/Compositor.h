#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Size.h"

#include <memory>

namespace graphics {
class Context;
}

namespace ui {

class Layer;

// Composites a layer tree frame after frame into a frame buffer it keeps,
// as a window's screen does: the buffer is made once for a size and scale
// and drawn into again at every frame, so a frame costs the drawing and not
// the memory. What a frame shows is what the renderer would draw (see
// LayerPainter).
//
// Main thread only.
class Compositor {
public:
    // At the main screen's scale.
    Compositor();
    // `scale` pixels per point; a scale that is not positive means the main screen's.
    explicit Compositor(double scale);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    double scale() const { return scale_; }

    // Draws the tree into the frame; false, drawing nothing, when the
    // layer's bounds are empty.
    bool renderLayer(Layer& layer);
    template <class LayerOwner>
    bool renderView(LayerOwner& view) {
        return renderLayer(*view.layer());
    }

    // The frame as last drawn; nullptr before the first one.
    const graphics::Context* frame() const { return frame_.get(); }
    // A copy of the frame's pixels; nullptr before the first frame.
    graphics::ImagePtr image() const;

private:
    double scale_;
    graphics::Size size_;
    std::unique_ptr<graphics::Context> frame_;
};

} // namespace ui
