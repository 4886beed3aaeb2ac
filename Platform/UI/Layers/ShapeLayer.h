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
// "lineDashPattern", "strokeStart", "strokeEnd".
//
// It draws itself (drawInContext) at every rendering, so that it stays
// sharp under any transform, with one exception: into a context that draws
// frame after frame (graphics::Context::favorsSpeedInMotion), a stroke of
// many segments (a route) keeps what it drew, pixels aligned to the
// frame's, and copies them while its path, style and the frame's scale and
// turn stay the same, however it moves (see renderOwnContent).
class ShapeLayer : public Layer {
public:
    ShapeLayer();
    ~ShapeLayer() override;
    LayerPtr copyLayer() const override;

    // Fills the path, then strokes the part between strokeStart and strokeEnd.
    void drawInContext(graphics::Context& context) override;
    // Draws as drawInContext does or, for a stroke of many segments into a
    // context that favours speed in motion, copies the pixels it drew there
    // before when the shape and the linear part of the context's transform
    // are those it drew them with and it lands on them pixel for pixel.
    // While the shape moves by fractions of a pixel the copy lands on the
    // nearest whole pixel, and the shape counts a change so that the first
    // frame at rest draws it in its exact place. A shape that animates,
    // turns or scales from one drawing to the next, or whose pixels would be
    // very many, is drawn. A copy blended over the frame may differ from the
    // drawing by a unit where an edge covers a pixel faintly.
    bool renderOwnContent(graphics::Context& context) override;
    // The bounds and the reach of the stroke round the path.
    graphics::Rect contentExtent() const override;
    // The later of the layer's and the last change counted for a copy that
    // landed on whole pixels.
    std::uint64_t contentStamp() const override;

    const std::optional<graphics::Path>& path() const { return style_.path; }
    void setPath(std::optional<graphics::Path> path);
    std::optional<graphics::Color> fillColor() const { return style_.fillColor; }
    void setFillColor(std::optional<graphics::Color> color);
    // The platform's "non-zero" (Winding) or "even-odd".
    graphics::FillRule fillRule() const { return style_.fillRule; }
    void setFillRule(graphics::FillRule rule) {
        style_.fillRule = rule;
        noteChange();
    }
    std::optional<graphics::Color> strokeColor() const { return style_.strokeColor; }
    void setStrokeColor(std::optional<graphics::Color> color);
    double lineWidth() const { return style_.lineWidth; }
    void setLineWidth(double width);
    graphics::LineCap lineCap() const { return style_.lineCap; }
    void setLineCap(graphics::LineCap cap) {
        style_.lineCap = cap;
        noteChange();
    }
    graphics::LineJoin lineJoin() const { return style_.lineJoin; }
    void setLineJoin(graphics::LineJoin join) {
        style_.lineJoin = join;
        noteChange();
    }
    double miterLimit() const { return style_.miterLimit; }
    void setMiterLimit(double limit);
    // Dash and gap lengths; empty = a solid line.
    const std::vector<double>& lineDashPattern() const { return style_.lineDashPattern; }
    void setLineDashPattern(std::vector<double> pattern);
    double lineDashPhase() const { return style_.lineDashPhase; }
    void setLineDashPhase(double phase);
    double strokeStart() const { return style_.strokeStart; }
    void setStrokeStart(double start);
    double strokeEnd() const { return style_.strokeEnd; }
    void setStrokeEnd(double end);

protected:
    std::optional<AnimatableValue> propertyValue(const std::string& key) const override;
    bool setPropertyValue(const std::string& key, const AnimatableValue& value) override;
    ShapeLayer(const ShapeLayer& other) = default;

private:
    // Everything that decides the shape's pixels but the transform.
    struct Style {
        std::optional<graphics::Path> path;
        std::optional<graphics::Color> fillColor = graphics::Color::black();
        graphics::FillRule fillRule = graphics::FillRule::Winding;
        std::optional<graphics::Color> strokeColor;
        double lineWidth = 1;
        graphics::LineCap lineCap = graphics::LineCap::Butt;
        graphics::LineJoin lineJoin = graphics::LineJoin::Miter;
        double miterLimit = 10;
        std::vector<double> lineDashPattern;
        double lineDashPhase = 0;
        double strokeStart = 0;
        double strokeEnd = 1;
        bool operator==(const Style&) const = default;
    };
    // What the layer drew for a frame, shared by the model layer and its
    // presentation copies (the renderer draws the copies).
    struct Drawn;

    // Where the path's fill and stroke may reach, in bounds coordinates.
    graphics::Rect pathExtent() const;
    // Whether the shape keeps its drawing for frames: a stroke of many
    // segments that fills nothing.
    bool keepsDrawing() const;
    // Draws into a new bitmap on the pixels of the context's transform and
    // keeps it; false when that would take too many pixels.
    bool drawAndKeep(const graphics::AffineTransform& transform);
    // Draws the kept bitmap at the device pixel (x, y).
    void drawKept(graphics::Context& context, const graphics::AffineTransform& transform, double x, double y) const;
    // Whether the model layer has animations that still run.
    bool animates() const;

    Style style_;
    std::shared_ptr<Drawn> drawn_;
};

} // namespace ui
