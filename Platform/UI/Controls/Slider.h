#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Controls/Control.h"
#include "Platform/UI/Layers/ThumbLayer.h"

#include <memory>
#include <optional>

namespace ui {

// The platform's slider: a thumb on a horizontal track, its value a
// single-precision number between a minimum and a maximum (0 and 1 unless
// set). The track spans the bounds' width; the part left of the thumb is
// drawn in the minimum track colour, the rest in the maximum track colour.
//
// Dragging the thumb (a touch that begins on it, within ThumbTouchSlop
// points) moves the value by the finger's horizontal movement in
// proportion to the thumb's travel (track width − thumb diameter),
// clamped to the range. A continuous slider sends ValueChanged on every
// movement that changes the value; otherwise once, when the touch ends or
// is cancelled, if the value changed. Touches that begin off the thumb do
// nothing. setValue sends nothing.
//
// The track parts and the thumb are sublayers of the control's layer,
// named "minimumTrack", "maximumTrack" and "thumb".
class Slider : public Control {
public:
    static constexpr double ThumbDiameter = 28;
    static constexpr double TrackHeight = 2;
    // The height the slider asks for (it has no width of its own).
    static constexpr double Height = 31;
    static constexpr double ThumbTouchSlop = 10;
    static constexpr double AnimationDuration = 0.25;

    Slider();
    explicit Slider(const graphics::Rect& frame);

    float value() const { return value_; }
    // Clamped to the range; moves the thumb over AnimationDuration when `animated`.
    void setValue(float value, bool animated = false);
    float minimumValue() const { return minimumValue_; }
    // A minimum above the maximum raises the maximum to it; the value is clamped.
    void setMinimumValue(float minimum);
    float maximumValue() const { return maximumValue_; }
    // A maximum below the minimum lowers the minimum to it; the value is clamped.
    void setMaximumValue(float maximum);

    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    // nullopt: the tint colour.
    std::optional<graphics::Color> minimumTrackTintColor() const { return minimumTrackTintColor_; }
    void setMinimumTrackTintColor(std::optional<graphics::Color> color);
    // nullopt: the platform's light grey.
    std::optional<graphics::Color> maximumTrackTintColor() const { return maximumTrackTintColor_; }
    void setMaximumTrackTintColor(std::optional<graphics::Color> color);
    // nullopt: white.
    std::optional<graphics::Color> thumbTintColor() const { return thumbTintColor_; }
    void setThumbTintColor(std::optional<graphics::Color> color);

    // The track: the bounds' width, TrackHeight high, centred vertically.
    virtual graphics::Rect trackRectForBounds(const graphics::Rect& bounds) const;
    // The thumb for `value`: along the track from its left end (minimum) to
    // its right end (maximum), centred on the track vertically.
    virtual graphics::Rect thumbRectForBounds(const graphics::Rect& bounds, const graphics::Rect& trackRect,
                                              float value) const;

    graphics::Size sizeThatFits(graphics::Size size) const override;
    graphics::Size intrinsicContentSize() const override;
    void layoutSubviews() override;
    void tintColorDidChange() override;

    bool beginTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>& event) override;
    bool continueTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>& event) override;
    void endTrackingWithTouch(const TouchPtr& touch, const std::shared_ptr<Event>& event) override;
    void cancelTrackingWithEvent(const std::shared_ptr<Event>& event) override;

private:
    void build();
    float clamped(float value) const;
    // Places the layers for the current value and colours.
    void updateLayers(bool animated);
    // Moves the value with the finger; a continuous slider reports a change.
    void dragTo(const Touch& touch);
    // Ends a drag: a non-continuous slider reports a changed value.
    void finishDrag();

    float value_ = 0;
    float minimumValue_ = 0;
    float maximumValue_ = 1;
    bool continuous_ = true;
    std::optional<graphics::Color> minimumTrackTintColor_;
    std::optional<graphics::Color> maximumTrackTintColor_;
    std::optional<graphics::Color> thumbTintColor_;
    LayerPtr minimumTrack_ = std::make_shared<Layer>();
    LayerPtr maximumTrack_ = std::make_shared<Layer>();
    LayerPtr thumb_ = std::make_shared<ThumbLayer>(ThumbDiameter);
    // The drag: where the finger and the value started.
    double dragStartX_ = 0;
    float dragStartValue_ = 0;
};

} // namespace ui
