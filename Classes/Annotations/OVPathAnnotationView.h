#pragma once

#include "Classes/Annotations/OVAnnotationView.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"

#include <optional>
#include <string>

// The marker of a ground-truth point of a test walk: a draggable red dot
// on a white disc. Once walked it turns blue, grows by half, shows a white
// check mark and can no longer be dragged. While dragged it floats 50
// screen points above the finger, so the finger does not hide it.
class OVPathAnnotationView : public OVAnnotationView {
public:
    OVPathAnnotationView(OVAnnotationPtr annotation, std::string reuseIdentifier);

    bool walked() const { return walked_; }
    void setWalked(bool walked);

    const ui::LayerPtr& containerLayer() const { return containerLayer_; }
    const ui::LayerPtr& whiteDotLayer() const { return whiteDotLayer_; }
    const ui::LayerPtr& colorDotLayer() const { return colorDotLayer_; }
    const ui::LayerPtr& checkmarkLayer() const { return checkmarkLayer_; }
    // Declared for hosts; the view does not use it.
    const std::optional<graphics::Color>& annotationColor() const { return annotationColor_; }
    void setAnnotationColor(std::optional<graphics::Color> color) { annotationColor_ = color; }

    // Starting moves on to Dragging, Canceling and Ending settle to None.
    void setDragState(OVAnnotationViewDragState state, bool animated) override;
    using OVAnnotationView::setDragState;
    void setCenter(graphics::Point center) override;

    // (0, 50) screen points in this view's transformed space, as a size.
    graphics::Size mapOffsetFromScreenOffset(graphics::Point offset) const;
    static graphics::ImagePtr circleImageWithColor(const graphics::Color& color, float height);

private:
    bool walked_ = false;
    ui::LayerPtr containerLayer_;
    ui::LayerPtr whiteDotLayer_;
    ui::LayerPtr colorDotLayer_;
    ui::LayerPtr checkmarkLayer_;
    std::optional<graphics::Color> annotationColor_;
};
