#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Layers/Layer.h"

#include <memory>
#include <optional>

// The compass cone of the user marker: a gradient wedge of half-angle
// `accuracy` pointing up before the layer is turned by `angle` (clockwise
// on screen). Only colour and accuracy changes redraw it.
class OVHeadingLayer : public ui::Layer {
public:
    OVHeadingLayer();

    double accuracy() const { return accuracy_; }
    void setAccuracy(double accuracy);
    double angle() const { return angle_; }
    void setAngle(double angle);
    const std::optional<graphics::Color>& color() const { return color_; }
    void setColor(std::optional<graphics::Color> color);

    void drawInContext(graphics::Context& context) override;

private:
    double accuracy_ = 0;
    double angle_ = 0;
    std::optional<graphics::Color> color_;
};

using OVHeadingLayerPtr = std::shared_ptr<OVHeadingLayer>;
