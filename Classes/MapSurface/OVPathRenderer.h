#pragma once

#include "Classes/MapSurface/OVPathOverlay.h"
#include "Classes/MapSurface/OVShapeLayer.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Path.h"
#include "Platform/UI/Layers/GradientLayer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Draws one overlay as a shape layer whose stroke keeps lineWidth screen
// points at every zoom scale of the map (the layer's width is lineWidth /
// mapZoomScale, in map points). Dash lengths are in map points and pass
// unscaled, so dashes grow and shrink with the zoom.
//
// The path is read from the overlay once, when the renderer is made; a
// caller may give it another with setPath. Fill and stroke start clear.
// With hasGradient a bare gradient layer, masked by the shape, takes the
// shape layer's place; `layer` is the one a host puts into its tree.
// Main thread only.
class OVPathRenderer : public foundation::Object {
public:
    explicit OVPathRenderer(std::shared_ptr<OVPathOverlay> overlay);

    const std::shared_ptr<OVPathOverlay>& overlay() const { return overlay_; }
    void setOverlay(std::shared_ptr<OVPathOverlay> overlay) { overlay_ = std::move(overlay); }
    const std::shared_ptr<OVShapeLayer>& shapeLayer() const { return shapeLayer_; }
    void setShapeLayer(std::shared_ptr<OVShapeLayer> layer) { shapeLayer_ = std::move(layer); }
    const std::shared_ptr<ui::GradientLayer>& gradientLayer() const { return gradientLayer_; }
    void setGradientLayer(std::shared_ptr<ui::GradientLayer> layer) { gradientLayer_ = std::move(layer); }
    // The gradient layer while there is one, else the shape layer.
    ui::LayerPtr layer() const;

    // ---- Width
    double lineWidth() const { return lineWidth_; }
    // Recomputed in the caller's transaction, so the width's standard action applies.
    void setLineWidth(double width);
    double mapZoomScale() const { return mapZoomScale_; }
    // Recomputed without animation.
    void setMapZoomScale(double scale);
    // The layer's width for the current width and zoom scale. Until a
    // positive zoom scale arrives there is nothing to divide by, and the
    // layer keeps the width it has.
    void reloadLineWidth();

    // ---- Forwarded to the shape layer
    const std::optional<graphics::Path>& path() const { return shapeLayer_->path(); }
    void setPath(std::optional<graphics::Path> path) { shapeLayer_->setPath(std::move(path)); }
    bool animates() const { return shapeLayer_->animates(); }
    void setAnimates(bool animates) { shapeLayer_->setAnimates(animates); }
    std::optional<graphics::Color> fillColor() const { return shapeLayer_->fillColor(); }
    void setFillColor(std::optional<graphics::Color> color) { shapeLayer_->setFillColor(color); }
    std::optional<graphics::Color> strokeColor() const { return shapeLayer_->strokeColor(); }
    void setStrokeColor(std::optional<graphics::Color> color) { shapeLayer_->setStrokeColor(color); }
    // 0 miter, 1 round; any other number gives a miter join.
    std::int64_t lineJoin() const;
    void setLineJoin(std::int64_t join);
    // 0 butt, 1 round; any other number gives a butt cap.
    std::int64_t lineCap() const;
    void setLineCap(std::int64_t cap);
    double miterLimit() const { return shapeLayer_->miterLimit(); }
    void setMiterLimit(double limit) { shapeLayer_->setMiterLimit(limit); }
    double lineDashPhase() const { return shapeLayer_->lineDashPhase(); }
    void setLineDashPhase(double phase) { shapeLayer_->setLineDashPhase(phase); }
    const std::vector<double>& lineDashPattern() const { return shapeLayer_->lineDashPattern(); }
    void setLineDashPattern(std::vector<double> pattern) { shapeLayer_->setLineDashPattern(std::move(pattern)); }

    // ---- Gradient
    bool hasGradient() const { return hasGradient_; }
    void setHasGradient(bool hasGradient);

private:
    void showGradient();
    void hideGradient();

    bool hasGradient_ = false;
    std::shared_ptr<OVPathOverlay> overlay_;
    double lineWidth_ = 0;
    std::shared_ptr<OVShapeLayer> shapeLayer_;
    std::shared_ptr<ui::GradientLayer> gradientLayer_;
    double mapZoomScale_ = 0;
};

using OVPathRendererPtr = std::shared_ptr<OVPathRenderer>;
