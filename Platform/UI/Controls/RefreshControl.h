#pragma once

#include "Platform/Graphics/AttributedText.h"
#include "Platform/UI/Controls/Control.h"

#include <optional>

namespace ui {

// The platform's pull-to-refresh control: a spinner, in the tint colour,
// with an optional title under it, shown above a scroll view's content.
//
// The scroll view that holds it reports how far its content is pulled
// down past its resting top (setPullDistance). Reaching TriggerDistance
// while not refreshing begins refreshing and sends ValueChanged, once per
// pull: the next pull starts when the distance is back to 0 or less.
// beginRefreshing and endRefreshing, called by the owner, send nothing.
class RefreshControl : public Control {
public:
    static constexpr double Height = 60;
    static constexpr double TriggerDistance = 100;
    static constexpr int SpinnerTicks = 12;

    RefreshControl();

    bool isRefreshing() const { return refreshing_; }
    void beginRefreshing();
    void endRefreshing();

    const std::optional<graphics::AttributedText>& attributedTitle() const { return attributedTitle_; }
    void setAttributedTitle(std::optional<graphics::AttributedText> title);

    // ---- For the scroll view that holds the control
    double pullDistance() const { return pullDistance_; }
    void setPullDistance(double distance);
    // The share of TriggerDistance pulled, 0 … 1 (1 while refreshing): the
    // share of the spinner's ticks drawn.
    double pullProgress() const;

    graphics::Size sizeThatFits(graphics::Size size) const override;
    void drawRect(const graphics::Rect& rect) override;
    void tintColorDidChange() override;

private:
    void drawSpinner(graphics::Point center) const;

    bool refreshing_ = false;
    double pullDistance_ = 0;
    // Whether this pull already reached TriggerDistance.
    bool pullTriggered_ = false;
    std::optional<graphics::AttributedText> attributedTitle_;
};

} // namespace ui
