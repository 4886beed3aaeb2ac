/*
 * Draws a fading wedge from the layer's centre to its top edge and turns it by transform, so a
 * change of heading reuses what is already drawn. Setting an equal value does nothing.
 */
#include "Classes/Annotations/OVHeadingLayer.h"

#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Gradient.h"
#include "Platform/UI/Layers/Transform3D.h"

#include <cmath>

OVHeadingLayer::OVHeadingLayer() { setNeedsDisplay(); }

void OVHeadingLayer::setColor(std::optional<graphics::Color> color) {
    if (color == color_) return;
    color_ = color;
    setNeedsDisplay();
}

void OVHeadingLayer::setAccuracy(double accuracy) {
    if (accuracy == accuracy_) return;
    accuracy_ = accuracy;
    setNeedsDisplay();
}

void OVHeadingLayer::setAngle(double angle) {
    if (angle == angle_) return;
    angle_ = angle;
    // Turning by -angle about (0, 0, -1) equals turning by angle about (0, 0, 1); the angle is in
    // radians.
    setTransform(ui::Transform3D::makeRotation(-angle, 0, 0, -1));
}

void OVHeadingLayer::drawInContext(graphics::Context& context) {
    if (!color_) return;
    const graphics::Rect b = bounds();
    const graphics::Point c{b.midX(), b.midY()};
    // Half the wedge's width at the top edge: an accuracy of pi/4 on a layer 100 high gives 1 * 50
    // = 50.
    const double spread = std::tan(accuracy_) * b.size.height / 2;
    context.saveGState();
    context.beginPath();
    context.moveTo(c);
    context.addLineTo({c.x + spread, c.y - b.size.height / 2});
    context.addLineTo({c.x - spread, c.y - b.size.height / 2});
    context.closePath();
    context.clip();
    const graphics::Color& color = *color_;
    graphics::Gradient gradient({{graphics::Color::rgba(color.r, color.g, color.b, 0.66 * color.a), 0},
                                 {graphics::Color::rgba(color.r, color.g, color.b, 0), 1}});
    // The gradient is round; the clip cuts it to the wedge, and restoring the state removes the
    // clip.
    context.drawRadialGradient(gradient, c, 0, c, b.size.width / 2, graphics::GradientDrawsAfterEndLocation);
    context.restoreGState();
}
