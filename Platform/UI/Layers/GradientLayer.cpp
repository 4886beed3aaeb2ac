/*
 * Fills a layer's bounds with a linear or radial gradient and lets its colours, stops and end
 * points be read, set and animated by key. drawInContext turns the unit start and end points into
 * the layer's own coordinates and draws between them. The key lookups answer for the gradient's
 * four keys and hand other keys to Layer, and writes by key go through the same setters as direct
 * calls.
 */
#include "Platform/UI/Layers/GradientLayer.h"

#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Gradient.h"

#include <cmath>

namespace ui {

// The copy constructor is protected, out of reach of std::make_shared, so the copy is made with
// new.
LayerPtr GradientLayer::copyLayer() const { return LayerPtr(new GradientLayer(*this)); }

void GradientLayer::drawInContext(graphics::Context& context) {
    const graphics::Rect b = bounds().standardized();
    if (colors_.empty() || b.isEmpty()) return;
    const auto inBounds = [&](graphics::Point unit) {
        return graphics::Point{b.origin.x + unit.x * b.size.width, b.origin.y + unit.y * b.size.height};
    };
    // For bounds {10, 20, 200, 100}, a start of (0.5, 0.5) becomes (110, 70) and an end of (1, 1)
    // becomes (210, 120); the radial case then has rx 100 and ry 50.
    const graphics::Point start = inBounds(startPoint_), end = inBounds(endPoint_);
    const graphics::Gradient gradient(colors_, locations_);
    constexpr unsigned extended = graphics::GradientDrawsBeforeStartLocation | graphics::GradientDrawsAfterEndLocation;
    context.saveGState();
    context.clipToRect(b);
    if (type_ == GradientType::Axial) {
        context.drawLinearGradient(gradient, start, end, extended);
    } else {
        const double rx = std::abs(end.x - start.x), ry = std::abs(end.y - start.y);
        if (rx > 0 && ry > 0) {
            // The unit circle stretched into the ellipse.
            context.translateCTM(start.x, start.y);
            context.scaleCTM(rx, ry);
            context.drawRadialGradient(gradient, {0, 0}, 0, {0, 0}, 1, extended);
        } else {
            // A zero scale would flatten the drawing, so when rx or ry is zero the other one
            // becomes the radius of a plain circle: 40 and 0 give 40.
            context.drawRadialGradient(gradient, start, 0, start, std::hypot(rx, ry), extended);
        }
    }
    context.restoreGState();
}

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
    if (key == "colors") return assignValue<std::vector<graphics::Color>>(value, [&](auto v) { setColors(v); });
    if (key == "locations") return assignValue<std::vector<double>>(value, [&](auto v) { setLocations(v); });
    if (key == "startPoint") return assignValue<graphics::Point>(value, [&](auto v) { setStartPoint(v); });
    if (key == "endPoint") return assignValue<graphics::Point>(value, [&](auto v) { setEndPoint(v); });
    return Layer::setPropertyValue(key, value);
}

} // namespace ui
