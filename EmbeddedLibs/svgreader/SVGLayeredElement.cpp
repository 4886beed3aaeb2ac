/*
 * Tells which layers count when frames are arranged and shifts sublayers into their parent's
 * coordinates.
 */
#include "EmbeddedLibs/svgreader/SVGLayeredElement.h"

#include "Platform/UI/Layers/ShapeLayer.h"

bool SVGLayeredElement::hasGeometry(const ui::Layer& layer) {
    const auto* shape = dynamic_cast<const ui::ShapeLayer*>(&layer);
    return !shape || shape->path().has_value();
}

// With the layer at (10, 5), a sublayer at (12, 9) moves to (2, 4).
void SVGLayeredElement::moveSublayersIntoFrame(ui::Layer& layer) {
    const graphics::Point origin = layer.frame().origin;
    if (origin == graphics::Point{}) return;
    for (const auto& sublayer : layer.sublayers())
        if (hasGeometry(*sublayer)) sublayer->setFrame(sublayer->frame().offsetBy(-origin.x, -origin.y));
}
