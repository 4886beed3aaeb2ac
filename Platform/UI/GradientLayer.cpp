/*
 * Adds four gradient properties to a layer, each reachable by its setter or by a string key.
 * Writes by key go through the same setters, so both routes end in changeValue under the same key.
 * Keys not handled here fall through to Layer.
 */
#include "Platform/UI/GradientLayer.h"

namespace ui {

// Copies as a GradientLayer, so a copy made through the base interface keeps the gradient
// properties.
LayerPtr GradientLayer::copyLayer() const { return LayerPtr(new GradientLayer(*this)); }

void GradientLayer::setColors(std::vector<graphics::Color> colors) {
    changeValue("colors", colors_, std::move(colors));
}
void GradientLayer::setLocations(std::vector<double> locations) {
    changeValue("locations", locations_, std::move(locations));
}
void GradientLayer::setStartPoint(graphics::Point point) { changeValue("startPoint", startPoint_, point); }
void GradientLayer::setEndPoint(graphics::Point point) { changeValue("endPoint", endPoint_, point); }

std::optional<AnimatableValue> GradientLayer::propertyValue(const std::string& key) const {
    if (key == "colors") return colors_;
    if (key == "locations") return locations_;
    if (key == "startPoint") return startPoint_;
    if (key == "endPoint") return endPoint_;
    return Layer::propertyValue(key);
}

bool GradientLayer::setPropertyValue(const std::string& key, const AnimatableValue& value) {
    // The value type named here must match the alternative that propertyValue returns for the key,
    // so that a value read can be written back.
    if (key == "colors") return assignValue<std::vector<graphics::Color>>(value, [&](auto v) { setColors(v); });
    if (key == "locations") return assignValue<std::vector<double>>(value, [&](auto v) { setLocations(v); });
    if (key == "startPoint") return assignValue<graphics::Point>(value, [&](auto v) { setStartPoint(v); });
    if (key == "endPoint") return assignValue<graphics::Point>(value, [&](auto v) { setEndPoint(v); });
    return Layer::setPropertyValue(key, value);
}

} // namespace ui
