/*
 * Gives a layer's shape properties two ways in: typed setters, and access by string key for code
 * that handles properties as AnimatableValue. Setters hand changeValue the key, the field and the
 * new value, and keyed writes go through those same setters. Keys not known here go on to Layer. A
 * new property therefore needs its setter and a branch in both keyed methods, all with the same
 * key string.
 */
#include "Platform/UI/ShapeLayer.h"

namespace ui {

// Copies through the copy constructor as a ShapeLayer, so the shape properties survive when the
// caller knows only a LayerPtr.
LayerPtr ShapeLayer::copyLayer() const { return LayerPtr(new ShapeLayer(*this)); }

void ShapeLayer::setPath(std::optional<graphics::Path> path) { changeValue("path", path_, std::move(path)); }
void ShapeLayer::setFillColor(std::optional<graphics::Color> color) { changeValue("fillColor", fillColor_, color); }
void ShapeLayer::setStrokeColor(std::optional<graphics::Color> color) {
    changeValue("strokeColor", strokeColor_, color);
}
void ShapeLayer::setLineWidth(double width) { changeValue("lineWidth", lineWidth_, width); }
void ShapeLayer::setMiterLimit(double limit) { changeValue("miterLimit", miterLimit_, limit); }
void ShapeLayer::setLineDashPattern(std::vector<double> pattern) {
    changeValue("lineDashPattern", lineDashPattern_, std::move(pattern));
}
void ShapeLayer::setLineDashPhase(double phase) { changeValue("lineDashPhase", lineDashPhase_, phase); }
void ShapeLayer::setStrokeStart(double start) { changeValue("strokeStart", strokeStart_, start); }
void ShapeLayer::setStrokeEnd(double end) { changeValue("strokeEnd", strokeEnd_, end); }

// The path and the two colors may be unset and so go through toAnimatable; the other fields hold a
// plain value and convert directly.
std::optional<AnimatableValue> ShapeLayer::propertyValue(const std::string& key) const {
    if (key == "path") return toAnimatable(path_);
    if (key == "fillColor") return toAnimatable(fillColor_);
    if (key == "strokeColor") return toAnimatable(strokeColor_);
    if (key == "lineWidth") return lineWidth_;
    if (key == "miterLimit") return miterLimit_;
    if (key == "lineDashPattern") return lineDashPattern_;
    if (key == "lineDashPhase") return lineDashPhase_;
    if (key == "strokeStart") return strokeStart_;
    if (key == "strokeEnd") return strokeEnd_;
    return Layer::propertyValue(key);
}

// Calls the setters instead of writing the fields, so that a keyed change also reaches
// changeValue. The optional helper serves the same three properties that may be unset.
bool ShapeLayer::setPropertyValue(const std::string& key, const AnimatableValue& value) {
    using graphics::Color;
    if (key == "path") return assignOptionalValue<graphics::Path>(value, [&](auto v) { setPath(v); });
    if (key == "fillColor") return assignOptionalValue<Color>(value, [&](auto v) { setFillColor(v); });
    if (key == "strokeColor") return assignOptionalValue<Color>(value, [&](auto v) { setStrokeColor(v); });
    if (key == "lineWidth") return assignValue<double>(value, [&](auto v) { setLineWidth(v); });
    if (key == "miterLimit") return assignValue<double>(value, [&](auto v) { setMiterLimit(v); });
    if (key == "lineDashPattern")
        return assignValue<std::vector<double>>(value, [&](auto v) { setLineDashPattern(v); });
    if (key == "lineDashPhase") return assignValue<double>(value, [&](auto v) { setLineDashPhase(v); });
    if (key == "strokeStart") return assignValue<double>(value, [&](auto v) { setStrokeStart(v); });
    if (key == "strokeEnd") return assignValue<double>(value, [&](auto v) { setStrokeEnd(v); });
    return Layer::setPropertyValue(key, value);
}

} // namespace ui
