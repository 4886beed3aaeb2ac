/*
 * Renders a layer to an image by preparing its tree, sizing a bitmap to its presented bounds and
 * painting into it.
 */
#include "Platform/UI/Layers/Renderer.h"

#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Layers/Layer.h"
#include "Platform/UI/Layers/LayerPainter.h"

namespace ui {

Renderer::Renderer() : Renderer(0) {}

Renderer::Renderer(double scale) : scale_(scale > 0 ? scale : graphics::Screen::main()->scale()) {}

graphics::ImagePtr Renderer::renderLayer(Layer& layer) const {
    LayerPainter::prepare(layer);
    // Measured only after prepare(), since the layout it runs can still change the bounds.
    const graphics::Rect bounds = layer.presentationLayer()->bounds().standardized();
    if (bounds.isEmpty()) return nullptr;
    graphics::Context context(bounds.size, scale_);
    LayerPainter::paint(layer, context, scale_);
    return context.makeImage();
}

} // namespace ui
