#pragma once

#include "Platform/Graphics/Context.h"
#include "Platform/UI/Layers/Layer.h"

#include <optional>
#include <vector>

namespace ui {

// A layer that draws a path: filled (opaque black unless set to none),
// stroked (none unless set) with the line settings, between strokeStart and
// strokeEnd (fractions of the path's length). The path is in the layer's
// bounds coordinates. Animatable keys beyond the layer's: "path",
// "fillColor", "strokeColor", "lineWidth", "miterLimit", "lineDashPhase",
// "lineDashPattern", "strokeStart", "strokeEnd". It draws itself
// (drawInContext), and the renderer asks it again at every rendering.
class ShapeLayer : public Layer {
public:
    ShapeLayer() = default;
    LayerPtr copyLayer() const override;

    // Fills the path, then strokes the part between strokeStart and strokeEnd.
    void drawInContext(graphics::Context& context) override;
    bool renderOwnContent(graphics::Context& context) override { return renderByDrawingInContext(context); }
    // The bounds and the reach of the stroke round the path.
    graphics::Rect contentExtent() const override;

    const std::optional<graphics::Path>& path() const { return path_; }
    void setPath(std::optional<graphics::Path> path);
    std::optional<graphics::Color> fillColor() const { return fillColor_; }
    void setFillColor(std::optional<graphics::Color> color);
    // The platform's "non-zero" (Winding) or "even-odd".
    graphics::FillRule fillRule() const { return fillRule_; }
    void setFillRule(graphics::FillRule rule) {
        fillRule_ = rule;
        noteChange();
    }
    std::optional<graphics::Color> strokeColor() const { return strokeColor_; }
    void setStrokeColor(std::optional<graphics::Color> color);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width);
    graphics::LineCap lineCap() const { return lineCap_; }
    void setLineCap(graphics::LineCap cap) {
        lineCap_ = cap;
        noteChange();
    }
    graphics::LineJoin lineJoin() const { return lineJoin_; }
    void setLineJoin(graphics::LineJoin join) {
        lineJoin_ = join;
        noteChange();
    }
    double miterLimit() const { return miterLimit_; }
    void setMiterLimit(double limit);
    // Dash and gap lengths; empty = a solid line.
    const std::vector<double>& lineDashPattern() const { return lineDashPattern_; }
    void setLineDashPattern(std::vector<double> pattern);
    double lineDashPhase() const { return lineDashPhase_; }
    void setLineDashPhase(double phase);
    double strokeStart() const { return strokeStart_; }
    void setStrokeStart(double start);
    double strokeEnd() const { return strokeEnd_; }
    void setStrokeEnd(double end);

protected:
    std::optional<AnimatableValue> propertyValue(const std::string& key) const override;
    bool setPropertyValue(const std::string& key, const AnimatableValue& value) override;
    ShapeLayer(const ShapeLayer& other) = default;

private:
    std::optional<graphics::Path> path_;
    std::optional<graphics::Color> fillColor_ = graphics::Color::black();
    graphics::FillRule fillRule_ = graphics::FillRule::Winding;
    std::optional<graphics::Color> strokeColor_;
    double lineWidth_ = 1;
    graphics::LineCap lineCap_ = graphics::LineCap::Butt;
    graphics::LineJoin lineJoin_ = graphics::LineJoin::Miter;
    double miterLimit_ = 10;
    std::vector<double> lineDashPattern_;
    double lineDashPhase_ = 0;
    double strokeStart_ = 0;
    double strokeEnd_ = 1;
};

} // namespace ui
