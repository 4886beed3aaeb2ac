#pragma once

#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/Annotations/OVURLImageView.h"
#include "Classes/Annotations/OVURLImageViewDelegate.h"
#include "Classes/Live/OVTag.h"
#include "Platform/UI/Layers/ShapeLayer.h"
#include "Platform/UI/Views/ImageView.h"

#include <memory>
#include <string>

// The map marker of an asset tag: the pin icon "IconAssetPin" in a 36-point
// square until the tag's picture has loaded (or when it has none), then the
// picture as a 60-point circle with a white rim. A marker that shows a
// picture bounces when selected or deselected. Centred on the tag's point.
// Throws InternalInconsistencyException for an annotation that is not a
// tag, at creation or later. Main thread only.
class OVTagAnnotationView : public OVAnnotationView, public OVURLImageViewDelegate {
public:
    static constexpr double kPinSide = 36;
    static constexpr double kPictureSide = 60;

    static std::shared_ptr<OVTagAnnotationView> create(OVAnnotationPtr annotation, std::string reuseIdentifier);

    void setAnnotation(OVAnnotationPtr annotation) override;
    // Checks the annotation's kind, shows its picture URL and hides the badge.
    virtual void applyAnnotation(const OVAnnotationPtr& annotation);
    OVTagPtr annotationAsTag() const;

    void setSelected(bool selected, bool animated) override;
    void layoutSubviews() override;
    graphics::Size sizeThatFits(graphics::Size size) const override;

    // OVURLImageViewDelegate: lays the marker out again on the next turn of
    // the main run loop. A failed load leaves the pin.
    void URLImageViewDidLoadImage(OVURLImageView& view) override;

    // Holds the pin, the picture and the badge; the part that bounces.
    const ui::ViewPtr& container() const { return container_; }
    const std::shared_ptr<ui::ImageView>& iconView() const { return iconView_; }
    const OVURLImageViewPtr& imageView() const { return imageView_; }
    // A small round badge at the top right; hidden whenever an annotation is applied.
    const std::shared_ptr<ui::ShapeLayer>& badgeLayer() const { return badgeLayer_; }

protected:
    OVTagAnnotationView(OVAnnotationPtr annotation, std::string reuseIdentifier);

private:
    // Views link to their superviews weakly, so this follows the constructor.
    void addSubviews();
    static graphics::Rect pictureFrame();
    double side() const;

    ui::ViewPtr container_;
    std::shared_ptr<ui::ImageView> iconView_;
    OVURLImageViewPtr imageView_;
    std::shared_ptr<ui::ShapeLayer> badgeLayer_;
};

using OVTagAnnotationViewPtr = std::shared_ptr<OVTagAnnotationView>;
