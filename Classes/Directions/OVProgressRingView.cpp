/*
 * Draws circular progress with two stroked layers built on the same circle, differing in colour
 * and stroke end. The setters store their value, update or drop the layers it affects and request
 * layout, which then builds and adds what is not held. The circle is fixed when a layer is built,
 * so a changed radius discards both layers instead of editing them.
 */
#include "Classes/Directions/OVProgressRingView.h"

#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Screen.h"

#include <nlohmann/json.hpp>
#include <numbers>

namespace {

constexpr double kLayerMargin = 5;
constexpr double kTrackAlpha = 0.1;

} // namespace

OVProgressRingView::OVProgressRingView(const graphics::Rect& frame) : View(frame) {}

OVProgressRingView::~OVProgressRingView() = default;

std::shared_ptr<ui::ShapeLayer> OVProgressRingView::ringLayerWithColor(std::optional<graphics::Color> color,
                                                                       double width) const {
    // The centre leaves room for half the stroke plus the margin, so the line is not cut at the
    // layer's edge. With radius 20 and thickness 4, c is 27 and the frame 54 square; the stroke
    // reaches 22 from the centre.
    const double c = radius_ + strokeThickness_ / 2 + kLayerMargin;
    graphics::Path path;
    // Starting at -π/2 puts the beginning of the path, from which the stroke end counts, at the
    // top; the sweep to 3π/2 is one full turn.
    path.addArc({c, c}, radius_, -std::numbers::pi / 2, 3 * std::numbers::pi / 2, true);
    auto layer = std::make_shared<ui::ShapeLayer>();
    layer->setContentsScale(graphics::Screen::main()->scale());
    layer->setFrame({0, 0, 2 * c, 2 * c});
    layer->setFillColor(graphics::Color::clear());
    layer->setStrokeColor(color);
    layer->setLineWidth(width);
    layer->setLineCap(graphics::LineCap::Round);
    layer->setLineJoin(graphics::LineJoin::Bevel);
    layer->setPath(path);
    return layer;
}

const std::shared_ptr<ui::ShapeLayer>& OVProgressRingView::ringBackgroundLayer() {
    if (!backgroundLayer_) {
        const auto faint = strokeColor_ ? std::optional(strokeColor_->withAlpha(kTrackAlpha)) : std::nullopt;
        backgroundLayer_ = ringLayerWithColor(faint, strokeThickness_);
    }
    return backgroundLayer_;
}

const std::shared_ptr<ui::ShapeLayer>& OVProgressRingView::ringAnimatedLayer() {
    if (!animatedLayer_) {
        animatedLayer_ = ringLayerWithColor(strokeColor_, strokeThickness_);
        // A progress set while no arc was held (the first message's, or one
        // after a 0) is drawn at once rather than waiting for the next.
        animatedLayer_->setStrokeEnd(progress_);
    }
    return animatedLayer_;
}

void OVProgressRingView::setRadius(double radius) {
    if (radius != radius_) {
        radius_ = radius;
        // The layers leave the layer tree before the pointers are cleared; otherwise the old ring
        // would stay on screen beside the new one.
        if (backgroundLayer_) backgroundLayer_->removeFromSuperlayer();
        if (animatedLayer_) animatedLayer_->removeFromSuperlayer();
        backgroundLayer_.reset();
        animatedLayer_.reset();
    }
    setNeedsLayout();
}

void OVProgressRingView::setStrokeThickness(double thickness) {
    strokeThickness_ = thickness;
    if (animatedLayer_) animatedLayer_->setLineWidth(thickness);
    setNeedsLayout();
}

void OVProgressRingView::setStrokeColor(std::optional<graphics::Color> color) {
    strokeColor_ = color;
    if (animatedLayer_) animatedLayer_->setStrokeColor(color);
    setNeedsLayout();
}

void OVProgressRingView::setProgress(double progress) {
    progress_ = progress;
    if (animatedLayer_) animatedLayer_->setStrokeEnd(progress);
    if (progress == 0 && animatedLayer_) {
        animatedLayer_->removeFromSuperlayer();
        animatedLayer_.reset();
    }
    setNeedsLayout();
}

void OVProgressRingView::layoutSubviews() {
    View::layoutSubviews();
    // The track goes in first so that the arc lies over it.
    if (!backgroundLayer_) layer()->addSublayer(ringBackgroundLayer());
    if (!animatedLayer_) layer()->addSublayer(ringAnimatedLayer());
}
