#pragma once

#include "Platform/UI/Layers/Layer.h"

#include <vector>

namespace ui {

enum class GradientType { Axial, Radial };

// A layer that fills its bounds with a gradient of `colors` at `locations`
// (fractions 0…1; empty = evenly spread) from `startPoint` to `endPoint`,
// both in unit coordinates of the bounds. Axial runs along the line; radial
// runs from the start point outwards over the ellipse centred there whose
// half-width and half-height are the end point's distances from it along x
// and y (a circle through the end point when one of them is zero). The end
// colours go on beyond the ends. Animatable keys beyond the layer's:
// "colors", "locations", "startPoint", "endPoint". It draws itself
// (drawInContext), and the renderer asks it again at every rendering.
class GradientLayer : public Layer {
public:
    GradientLayer() = default;
    LayerPtr copyLayer() const override;

    // Fills the bounds with the gradient; nothing without colours.
    void drawInContext(graphics::Context& context) override;
    bool renderOwnContent(graphics::Context& context) override { return renderByDrawingInContext(context); }

    const std::vector<graphics::Color>& colors() const { return colors_; }
    void setColors(std::vector<graphics::Color> colors);
    const std::vector<double>& locations() const { return locations_; }
    void setLocations(std::vector<double> locations);
    // (0.5, 0) by default.
    graphics::Point startPoint() const { return startPoint_; }
    void setStartPoint(graphics::Point point);
    // (0.5, 1) by default.
    graphics::Point endPoint() const { return endPoint_; }
    void setEndPoint(graphics::Point point);
    GradientType type() const { return type_; }
    void setType(GradientType type) {
        type_ = type;
        noteChange();
    }

protected:
    std::optional<AnimatableValue> propertyValue(const std::string& key) const override;
    bool setPropertyValue(const std::string& key, const AnimatableValue& value) override;
    GradientLayer(const GradientLayer& other) = default;

private:
    std::vector<graphics::Color> colors_;
    std::vector<double> locations_;
    graphics::Point startPoint_{0.5, 0};
    graphics::Point endPoint_{0.5, 1};
    GradientType type_ = GradientType::Axial;
};

} // namespace ui
