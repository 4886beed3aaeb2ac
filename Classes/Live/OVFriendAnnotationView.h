#pragma once

#include "Classes/Annotations/OVAnnotationView.h"
#include "Classes/Annotations/OVURLImageView.h"
#include "Platform/Graphics/Color.h"
#include "Platform/UI/Layers/ShapeLayer.h"
#include "Platform/UI/Text/Label.h"

#include <memory>
#include <string>

class OVFriend;

// Reuse identifier of friend markers.
inline constexpr const char* OVFriendAnnotationViewReuseIdentifier = "OVFriend";

// The marker of a friend on the floor map: a round 56-point badge with the
// friend's picture, or without one the friend's monogram in white on a
// coloured disc (orange unless set). Unselected it stands at 0.7 of its
// size and grows to full size when selected. Throws
// InternalInconsistencyException for an annotation that is not an OVFriend.
// Main thread only.
class OVFriendAnnotationView : public OVAnnotationView {
public:
    static constexpr double Size = 56;

    // The marker with its badge built, unselected.
    static std::shared_ptr<OVFriendAnnotationView> create(OVAnnotationPtr annotation, std::string reuseIdentifier);

    void setAnnotation(OVAnnotationPtr annotation) override;
    // Checks the kind, then shows the friend's monogram and picture.
    void applyAnnotation(const OVAnnotationPtr& annotation);
    // Stores the flag and always bounces the badge to its size for it.
    void setSelected(bool selected, bool animated) override;
    // Always 56 x 56.
    graphics::Size sizeThatFits(graphics::Size size) const override;

    const ui::ViewPtr& container() const { return container_; }
    const std::shared_ptr<ui::ShapeLayer>& dotLayer() const { return dotLayer_; }
    const OVURLImageViewPtr& profileImageView() const { return profileImageView_; }
    const std::shared_ptr<ui::Label>& label() const { return label_; }
    const graphics::Color& color() const { return color_; }
    // Refills the disc only when the colour differs.
    void setColor(const graphics::Color& color);

private:
    OVFriendAnnotationView(OVAnnotationPtr annotation, std::string reuseIdentifier);
    void buildSubviews();

    ui::ViewPtr container_;
    std::shared_ptr<ui::ShapeLayer> dotLayer_;
    OVURLImageViewPtr profileImageView_;
    std::shared_ptr<ui::Label> label_;
    graphics::Color color_ = graphics::Color::orange();
};
