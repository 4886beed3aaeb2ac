#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/Graphics/Size.h"
#include "Platform/UI/Layers/LayerPainter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace graphics {
class Context;
}

namespace ui {

class Layer;

// Composites a layer tree frame after frame into a frame buffer it keeps,
// as a window's screen does: the buffer is made once for a size and scale
// and drawn into again at every frame, so a frame costs the drawing and not
// the memory. What a frame shows is what the renderer would draw (see
// LayerPainter). A frame of the same tree when nothing changed since the
// last one (no change counted by Layer::changeCount, and no animation at a
// new time) draws nothing: the buffer already shows it. Otherwise only the
// pixels that can differ are drawn again: where a layer that changed (see
// Layer::contentStamp), moved, animates, came or went was and is now, with
// its sublayers (LayerPainter::footprints). The frame favours
// speed in motion (see graphics::Context): what turns or scales between two
// frames may be drawn roughly, and a shape's kept drawing that moves by
// fractions of a pixel lands on whole pixels (see ShapeLayer); both are
// drawn exactly again in the first frame after they stop.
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

    // Brings the frame up to date with the tree; false, drawing nothing,
    // when the layer's bounds are empty.
    bool renderLayer(Layer& layer);
    template <class LayerOwner>
    bool renderView(LayerOwner& view) {
        return renderLayer(*view.layer());
    }

    // The frame as last drawn; nullptr before the first one.
    const graphics::Context* frame() const { return frame_.get(); }
    // A copy of the frame's pixels; nullptr before the first frame.
    graphics::ImagePtr image() const;
    // Frames drawn, and frames that found nothing to draw.
    std::size_t framesDrawn() const { return framesDrawn_; }
    std::size_t framesSkipped() const { return framesSkipped_; }
    // What the last frame drew, in points (whole pixels); empty when it
    // drew nothing.
    const graphics::Rect& lastDamage() const { return lastDamage_; }

private:
    bool isCurrent(const Layer& layer, double time) const;
    // The pixels to draw again for these footprints, which become the ones
    // the frame shows.
    graphics::Rect damage(const std::vector<LayerPainter::Footprint>& footprints, bool whole);

    double scale_;
    graphics::Size size_;
    std::unique_ptr<graphics::Context> frame_;
    // What the frame shows: the tree, its change count and the time.
    const Layer* root_ = nullptr;
    std::uint64_t changeCount_ = 0;
    double time_ = 0;
    std::unordered_map<const Layer*, LayerPainter::Footprint> shown_;
    graphics::Rect lastDamage_;
    std::size_t framesDrawn_ = 0;
    std::size_t framesSkipped_ = 0;
};

} // namespace ui
