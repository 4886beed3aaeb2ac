/*
 * Turns an overlay's path and style into layers. Width and zoom scale are stored apart and meet in
 * reloadLineWidth, whichever of them changes. Switching the gradient swaps which layer stands in
 * the host's tree, with the shape layer serving as the gradient's mask in the meantime.
 */
#include "Classes/MapSurface/OVPathRenderer.h"

#include "Platform/Graphics/Context.h"
#include "Platform/UI/Animation/Transaction.h"

#include <cmath>

OVPathRenderer::OVPathRenderer(std::shared_ptr<OVPathOverlay> overlay)
    : overlay_(std::move(overlay)), shapeLayer_(std::make_shared<OVShapeLayer>()) {
    if (overlay_) shapeLayer_->setPath(overlay_->path());
    shapeLayer_->setAnimates(true);
    shapeLayer_->setFillColor(graphics::Color::clear());
    shapeLayer_->setStrokeColor(graphics::Color::clear());
}

ui::LayerPtr OVPathRenderer::layer() const {
    if (gradientLayer_) return gradientLayer_;
    return shapeLayer_;
}

// ---- Width

void OVPathRenderer::setLineWidth(double width) {
    lineWidth_ = width;
    reloadLineWidth();
}

void OVPathRenderer::setMapZoomScale(double scale) {
    mapZoomScale_ = scale;
    // The actions are turned off only inside this transaction, so width changes made through
    // setLineWidth keep theirs.
    ui::Transaction::begin();
    ui::Transaction::setDisableActions(true);
    reloadLineWidth();
    ui::Transaction::commit();
}

void OVPathRenderer::reloadLineWidth() {
    // The negated comparison also turns away NaN, and an infinite scale would make the width 0.
    if (!(mapZoomScale_ > 0) || !std::isfinite(mapZoomScale_)) return;
    // A width of 4 at scale 2 becomes 2 map points, which the map's zoom brings back to 4 on
    // screen.
    shapeLayer_->setLineWidth(lineWidth_ / mapZoomScale_);
}

// ---- Join and cap

std::int64_t OVPathRenderer::lineJoin() const { return shapeLayer_->lineJoin() == graphics::LineJoin::Round ? 1 : 0; }

void OVPathRenderer::setLineJoin(std::int64_t join) {
    shapeLayer_->setLineJoin(join == 1 ? graphics::LineJoin::Round : graphics::LineJoin::Miter);
}

std::int64_t OVPathRenderer::lineCap() const { return shapeLayer_->lineCap() == graphics::LineCap::Round ? 1 : 0; }

void OVPathRenderer::setLineCap(std::int64_t cap) {
    shapeLayer_->setLineCap(cap == 1 ? graphics::LineCap::Round : graphics::LineCap::Butt);
}

// ---- Gradient

void OVPathRenderer::setHasGradient(bool hasGradient) {
    if (hasGradient == hasGradient_) return;
    hasGradient_ = hasGradient;
    if (hasGradient) showGradient();
    else hideGradient();
}

void OVPathRenderer::showGradient() {
    gradientLayer_ = std::make_shared<ui::GradientLayer>();
    // The swap needs the shape still in its superlayer, so it comes before the shape becomes the
    // mask. With no superlayer yet, the host gets the gradient from layer().
    if (const auto superlayer = shapeLayer_->superlayer()) superlayer->replaceSublayer(shapeLayer_, gradientLayer_);
    gradientLayer_->setFrame(shapeLayer_->bounds());
    gradientLayer_->setMask(shapeLayer_);
}

void OVPathRenderer::hideGradient() {
    // The local pointer keeps the gradient alive for the steps below, while layer() already gives
    // the shape again.
    const auto gradient = std::move(gradientLayer_);
    gradientLayer_.reset();
    if (!gradient) return;
    // Frees the shape from its role as mask before it returns to the tree as a sublayer.
    gradient->setMask(nullptr);
    if (const auto superlayer = gradient->superlayer()) superlayer->replaceSublayer(gradient, shapeLayer_);
    shapeLayer_->setFrame(gradient->bounds());
}
