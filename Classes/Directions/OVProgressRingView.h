#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Layers/ShapeLayer.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>

// The ring of a progress message: a faint full circle (the track) under an
// arc that grows clockwise from the top as the progress goes from 0 to 1.
// Both layers are made on first use and sit at the view's top-left corner,
// (radius + thickness / 2 + 5) × 2 points square. Main thread only.
class OVProgressRingView : public ui::View {
public:
    explicit OVProgressRingView(const graphics::Rect& frame = {});
    ~OVProgressRingView() override;

    // The track (the stroke colour at alpha 0.1) and the arc (stroke end
    // the progress), each made when first asked for.
    const std::shared_ptr<ui::ShapeLayer>& ringBackgroundLayer();
    const std::shared_ptr<ui::ShapeLayer>& ringAnimatedLayer();

    double radius() const { return radius_; }
    // A new radius drops both layers; layout makes them again.
    void setRadius(double radius);
    double strokeThickness() const { return strokeThickness_; }
    // The arc takes the width at once; the track on its next rebuild.
    void setStrokeThickness(double thickness);
    const std::optional<graphics::Color>& strokeColor() const { return strokeColor_; }
    // The arc takes the colour at once; the track on its next rebuild.
    void setStrokeColor(std::optional<graphics::Color> color);
    double progress() const { return progress_; }
    // The arc's stroke end; exactly 0 also drops the arc, which layout makes
    // again, at the progress set by then.
    void setProgress(double progress);

    // Adds whichever layer is missing.
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ShapeLayer> ringLayerWithColor(std::optional<graphics::Color> color, double width) const;

    std::shared_ptr<ui::ShapeLayer> backgroundLayer_;
    std::shared_ptr<ui::ShapeLayer> animatedLayer_;
    double radius_ = 0;
    double strokeThickness_ = 0;
    std::optional<graphics::Color> strokeColor_;
    double progress_ = 0;
};
