/*
 * Turns a layer tree into text that tests can compare, going depth first with each parent before
 * its sublayers. One output stream is handed down the recursion; each layer writes its common part
 * first, then what its kind adds. Paint and shadow settings that hold the values tested for below
 * are left out, so lines stay short.
 */
#include "Tests/Support/LayerTreeDump.h"

#include "Platform/Graphics/Point.h"
#include "Platform/UI/Layers/ShapeLayer.h"
#include "Platform/UI/Layers/TextLayer.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace testsupport {

namespace {

std::string hex(const graphics::Color& color) {
    // Rounds to the nearest step instead of truncating: a component of 0.5 gives 127.5, hence 128,
    // printed as 80.
    const auto byte = [](double component) { return static_cast<int>(std::lround(component * 255)); };
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(color.r), byte(color.g), byte(color.b), byte(color.a));
    return text;
}

// Rounding noise of curve extrema (1e-31 for 0) left out.
graphics::Rect cleaned(graphics::Rect rect) {
    // The pointers reach into the by-value copy, so the caller's rectangle stays as it is. The
    // cut-off also turns a negative zero into plain 0.
    for (double* value : {&rect.origin.x, &rect.origin.y, &rect.size.width, &rect.size.height})
        if (std::fabs(*value) < 1e-9) *value = 0;
    return rect;
}

std::string colorText(const std::optional<graphics::Color>& color) { return color ? hex(*color) : "none"; }

void dumpShape(std::ostringstream& out, const ui::ShapeLayer& shape) {
    out << " fill " << colorText(shape.fillColor());
    if (shape.strokeColor())
        out << " stroke " << hex(*shape.strokeColor()) << "/" << graphics::formatCoordinate(shape.lineWidth());
    // A cap, join or miter limit shows up only when it differs from butt, miter and 10, so
    // changing one of these constants changes the text of existing dumps.
    if (shape.lineCap() != graphics::LineCap::Butt) out << " cap " << static_cast<int>(shape.lineCap());
    if (shape.lineJoin() != graphics::LineJoin::Miter) out << " join " << static_cast<int>(shape.lineJoin());
    if (shape.miterLimit() != 10) out << " miter " << graphics::formatCoordinate(shape.miterLimit());
    // An offset alone is enough to print the shadow, even at opacity 0.
    if (shape.shadowOpacity() != 0 || shape.shadowOffset() != graphics::Size{})
        out << " shadow " << shape.shadowOffset().description() << " r"
            << graphics::formatCoordinate(shape.shadowRadius()) << " o"
            << graphics::formatCoordinate(shape.shadowOpacity()) << " " << hex(shape.shadowColor());
    for (const auto& [key, value] : shape.style()) out << " " << key << "=" << value;
    if (!shape.path()) {
        out << " no path";
        return;
    }
    out << " path " << shape.path()->elements().size() << " " << cleaned(shape.path()->pathBoundingBox()).description();
}

void dump(std::ostringstream& out, const ui::Layer& layer, int depth) {
    out << std::string(static_cast<std::size_t>(2 * depth), ' ');
    // The kind comes from the run-time type, so a subclass of ShapeLayer also prints as "shape",
    // and a layer that is neither kind prints as "layer".
    const auto* shape = dynamic_cast<const ui::ShapeLayer*>(&layer);
    const auto* text = dynamic_cast<const ui::TextLayer*>(&layer);
    out << (shape ? "shape" : text ? "text" : "layer") << " \"" << layer.name() << "\" ";
    // A text layer's size is the measured text, which depends on the font
    // files installed: only its origin is shown.
    out << (text ? layer.frame().origin.description() : layer.frame().description());
    if (layer.opacity() != 1) out << " opacity " << graphics::formatCoordinate(layer.opacity());
    if (shape) dumpShape(out, *shape);
    if (text) out << " \"" << text->string() << "\" " << text->fontName() << " " << text->fontSize();
    out << "\n";
    // Sublayers keep their order in the tree, so reordering them changes the dump.
    for (const auto& sublayer : layer.sublayers()) dump(out, *sublayer, depth + 1);
}

} // namespace

std::string layerTreeDump(const ui::Layer& root) {
    std::ostringstream out;
    dump(out, root, 0);
    return out.str();
}

} // namespace testsupport
