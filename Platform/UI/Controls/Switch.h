#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Layers/ThumbLayer.h"

#include <memory>
#include <optional>

namespace ui {

// The platform's on/off switch: a rounded track with a round thumb that
// sits on the left when off and on the right when on. The size is fixed
// at 51 × 31 points: the constructors take only the frame's origin, and
// sizeThatFits and the intrinsic size answer that size.
//
// A tap (any touch lifted inside the control) toggles the switch, moving
// the thumb over 0.25 s, and sends ValueChanged; setOn sends nothing.
//
// The track and thumb are sublayers of the control's layer, named "track"
// and "thumb"; the thumb and the track's colours move with implicit layer
// animations when animated, and with actions disabled otherwise.
class Switch : public Control {
public:
    static constexpr double Width = 51;
    static constexpr double Height = 31;
    // The thumb's diameter and its inset from the track's edge.
    static constexpr double ThumbDiameter = 27;
    static constexpr double ThumbInset = 2;
    static constexpr double AnimationDuration = 0.25;

    Switch();
    explicit Switch(const graphics::Rect& frame);

    bool isOn() const { return on_; }
    // Moves the thumb over AnimationDuration when `animated`, else at once.
    void setOn(bool on, bool animated = false);

    // The track's fill when on; the platform's green when nullopt.
    std::optional<graphics::Color> onTintColor() const { return onTintColor_; }
    void setOnTintColor(std::optional<graphics::Color> color);
    // The thumb's colour; white when nullopt.
    std::optional<graphics::Color> thumbTintColor() const { return thumbTintColor_; }
    void setThumbTintColor(std::optional<graphics::Color> color);

    // The thumb's frame (this view's coordinates) for a state.
    static graphics::Rect thumbFrameForState(bool on);

    graphics::Size sizeThatFits(graphics::Size size) const override;
    graphics::Size intrinsicContentSize() const override;
    void endTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>& event) override;

private:
    void build();
    // Puts track colours and thumb position in line with the state.
    void applyState(bool animated);

    bool on_ = false;
    std::optional<graphics::Color> onTintColor_;
    std::optional<graphics::Color> thumbTintColor_;
    LayerPtr track_ = std::make_shared<Layer>();
    LayerPtr thumb_ = std::make_shared<ThumbLayer>(ThumbDiameter);
};

} // namespace ui
