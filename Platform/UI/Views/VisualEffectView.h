#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>

namespace ui {

// In the platform's values.
enum class BlurEffectStyle { ExtraLight = 0, Light = 1, Dark = 2, Regular = 4, Prominent = 5 };

// A view that blurs what lies behind it: its layer is a BackdropLayer
// that blurs by kBlurRadius points, under a translucent fill of the
// effect's colour (see fillColorForStyle) over the whole bounds, rounded
// and clipped with the layer like any content.
//
// Content goes into contentView, which always covers the bounds (it
// resizes with them); subviews added to the effect view itself would sit
// beside the fill rather than in front of it on the platform, so kit code
// adds to contentView.
class VisualEffectView : public View {
public:
    using BlurEffectStyle = ui::BlurEffectStyle;

    // nullopt: no effect (nothing is filled).
    explicit VisualEffectView(std::optional<BlurEffectStyle> effect = std::nullopt);
    ~VisualEffectView() override;

    std::optional<BlurEffectStyle> effect() const { return effect_; }
    void setEffect(std::optional<BlurEffectStyle> effect);

    // Made with the view; a subview from the first time the view is shared
    // (asked for it, moved into a superview or laid out).
    const ViewPtr& contentView() const;

    void willMoveToSuperview(const ViewPtr& newSuperview) override;
    void layoutSubviews() override;

    // The tint over the blur of each style.
    static graphics::Color fillColorForStyle(BlurEffectStyle style);
    // The blur's standard deviation, in points, for every style.
    static constexpr double kBlurRadius = 10;

private:
    // Subviews can join only once a shared pointer owns this view (not
    // during construction).
    void attachSubviewsIfNeeded();

    std::optional<BlurEffectStyle> effect_;
    // Under the content view: carries the fill.
    ViewPtr backdropView_;
    ViewPtr contentView_;
};

using VisualEffectViewPtr = std::shared_ptr<VisualEffectView>;

} // namespace ui
