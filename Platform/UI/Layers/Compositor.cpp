#include "Platform/UI/Layers/Compositor.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/LayerPainter.h"

namespace ui {

Compositor::Compositor() : Compositor(0) {}

Compositor::Compositor(double scale) : scale_(scale > 0 ? scale : graphics::Screen::main().scale()) {}

Compositor::~Compositor() = default;

namespace {

bool animates(const Layer& layer) {
    if (layer.hasAnimations()) return true;
    if (const auto& mask = layer.mask(); mask && animates(*mask)) return true;
    for (const auto& sublayer : layer.sublayers())
        if (animates(*sublayer)) return true;
    return false;
}

} // namespace

bool Compositor::renderLayer(Layer& layer) {
    foundation::assertMainThread();
    LayerPainter::prepare(layer);
    const graphics::Rect bounds = layer.presentationLayer()->bounds().standardized();
    if (bounds.isEmpty()) return false;
    const double time = foundation::Clock::current()->uptime();
    if (frame_ && size_ == bounds.size && isCurrent(layer, time)) {
        ++framesSkipped_;
        return true;
    }
    if (!frame_ || size_ != bounds.size) {
        frame_ = std::make_unique<graphics::Context>(bounds.size, scale_);
        frame_->setFavorsSpeedInMotion(true);
        size_ = bounds.size;
    } else {
        frame_->clearRect({{0, 0}, size_});
    }
    // Counted before drawing: a tile that lands meanwhile makes the next frame draw.
    changeCount_ = Layer::changeCount();
    root_ = &layer;
    time_ = time;
    LayerPainter::paint(layer, *frame_, scale_);
    ++framesDrawn_;
    return true;
}

bool Compositor::isCurrent(const Layer& layer, double time) const {
    if (&layer != root_ || Layer::changeCount() != changeCount_) return false;
    return time == time_ || !animates(layer);
}

graphics::ImagePtr Compositor::image() const { return frame_ ? frame_->makeImage() : nullptr; }

} // namespace ui
