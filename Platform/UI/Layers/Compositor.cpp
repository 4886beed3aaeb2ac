#include "Platform/UI/Layers/Compositor.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/LayerPainter.h"

namespace ui {

Compositor::Compositor() : Compositor(0) {}

Compositor::Compositor(double scale) : scale_(scale > 0 ? scale : graphics::Screen::main().scale()) {}

Compositor::~Compositor() = default;

bool Compositor::renderLayer(Layer& layer) {
    foundation::assertMainThread();
    LayerPainter::prepare(layer);
    const graphics::Rect bounds = layer.presentationLayer()->bounds().standardized();
    if (bounds.isEmpty()) return false;
    if (!frame_ || size_ != bounds.size) {
        frame_ = std::make_unique<graphics::Context>(bounds.size, scale_);
        size_ = bounds.size;
    } else {
        frame_->clearRect({{0, 0}, size_});
    }
    LayerPainter::paint(layer, *frame_, scale_);
    return true;
}

graphics::ImagePtr Compositor::image() const { return frame_ ? frame_->makeImage() : nullptr; }

} // namespace ui
