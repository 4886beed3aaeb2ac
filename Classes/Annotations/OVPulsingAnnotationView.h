#pragma once

#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/Annotations/OVHeadingLayer.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"

#include <optional>
#include <string>

// A pulsing dot built from layers: a translucent halo behind, then a white
// 22-point disc with a soft shadow, a 16-point coloured disc that pulses for
// ever and the compass cone. It pops in the first time it moves into a
// superview.
class OVPulsingAnnotationView : public OVAnnotationView {
public:
    OVPulsingAnnotationView(OVAnnotationPtr annotation, std::string reuseIdentifier);

    const ui::LayerPtr& containerLayer() const { return containerLayer_; }
    const ui::LayerPtr& whiteDotLayer() const { return whiteDotLayer_; }
    const ui::LayerPtr& colorDotLayer() const { return colorDotLayer_; }
    const ui::LayerPtr& colorHaloLayer() const { return colorHaloLayer_; }
    const OVHeadingLayerPtr& headingLayer() const { return headingLayer_; }

    bool showsCompass() const { return !headingLayer_->isHidden(); }
    void setShowsCompass(bool shows) { headingLayer_->setHidden(!shows); }
    double heading() const { return heading_; }
    void setHeading(double heading);
    double rotationAngle() const { return rotationAngle_; }
    void setRotationAngle(double angle);
    double headingAccuracy() const { return headingAccuracy_; }
    void setHeadingAccuracy(double accuracy);
    const std::optional<graphics::Color>& annotationColor() const { return annotationColor_; }
    void setAnnotationColor(std::optional<graphics::Color> color);
    // The halo's diameter in points; below 40 there is none.
    double haloWidth() const { return colorHaloLayer_->bounds().size.width; }
    void setHaloWidth(double width);
    bool shouldPopIn() const { return shouldPopIn_; }
    void setShouldPopIn(bool popIn) { shouldPopIn_ = popIn; }

    void willMoveToSuperview(const ui::ViewPtr& newSuperview) override;

    // A filled circle of `height` points in `color`, at the screen's scale.
    static graphics::ImagePtr circleImageWithColor(const graphics::Color& color, float height);

private:
    ui::LayerPtr containerLayer_;
    ui::LayerPtr whiteDotLayer_;
    ui::LayerPtr colorDotLayer_;
    ui::LayerPtr colorHaloLayer_;
    OVHeadingLayerPtr headingLayer_;
    double heading_ = 0;
    double rotationAngle_ = 0;
    double headingAccuracy_ = 0;
    std::optional<graphics::Color> annotationColor_;
    bool shouldPopIn_ = true;
};
