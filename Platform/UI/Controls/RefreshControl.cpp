/*
 * Turns a pull distance reported from outside into a ring of ticks, and into one ValueChanged
 * action when the pull reaches the threshold. One flag says that a refresh is running, another
 * that the current pull has already counted; they are separate because a refresh can end while the
 * content is still pulled down. Changes only mark the control for redrawing, and drawRect reads
 * the state back through pullProgress.
 */
#include "Platform/UI/Controls/RefreshControl.h"

#include "Platform/Graphics/Context.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

constexpr double kSpinnerInnerRadius = 5;
constexpr double kSpinnerOuterRadius = 10;
constexpr double kTickWidth = 2;
// Between the spinner's bottom and the title's top.
constexpr double kTitleGap = 4;

} // namespace

RefreshControl::RefreshControl() : Control(graphics::Rect{0, 0, 0, Height}) {
    setOpaque(false);
    setContentMode(ContentMode::Redraw);
}

void RefreshControl::beginRefreshing() {
    if (refreshing_) return;
    refreshing_ = true;
    setNeedsDisplay();
}

void RefreshControl::endRefreshing() {
    if (!refreshing_) return;
    refreshing_ = false;
    setNeedsDisplay();
}

void RefreshControl::setAttributedTitle(std::optional<graphics::AttributedText> title) {
    attributedTitle_ = std::move(title);
    setNeedsDisplay();
}

void RefreshControl::setPullDistance(double distance) {
    pullDistance_ = distance;
    // Only this re-arms the control. Of the distances 100, 120, 60, 110, 0, 100, just the first
    // and the last can send actions, since 60 is not yet back at rest.
    if (distance <= 0) pullTriggered_ = false;
    setNeedsDisplay();
    if (pullTriggered_ || distance < TriggerDistance) return;
    // A pull past the threshold counts once, also while refreshing already:
    // ending that refresh does not start another in the same pull.
    pullTriggered_ = true;
    if (refreshing_) return;
    // Refreshing starts before the actions run, so a handler sees isRefreshing() true and may call
    // endRefreshing() at once.
    beginRefreshing();
    sendActionsForControlEvents(ControlEventValueChanged);
}

double RefreshControl::pullProgress() const {
    if (refreshing_) return 1;
    return std::clamp(pullDistance_ / TriggerDistance, 0.0, 1.0);
}

graphics::Size RefreshControl::sizeThatFits(graphics::Size size) const { return {size.width, Height}; }

void RefreshControl::tintColorDidChange() {
    Control::tintColorDidChange();
    setNeedsDisplay();
}

void RefreshControl::drawRect(const graphics::Rect&) {
    const graphics::Rect area = bounds();
    if (!attributedTitle_ || attributedTitle_->empty()) {
        drawSpinner(area.center());
        return;
    }
    const graphics::Size titleSize = attributedTitle_->size();
    const double contentHeight = 2 * kSpinnerOuterRadius + kTitleGap + titleSize.height;
    // Centres spinner, gap and title as one block. A 16-point title in bounds 60 high gives 20 + 4
    // + 16 = 40: the block starts at 10 and the title at 34.
    const double top = area.midY() - contentHeight / 2;
    drawSpinner({area.midX(), top + kSpinnerOuterRadius});
    attributedTitle_->drawAtPoint({area.midX() - titleSize.width / 2, top + 2 * kSpinnerOuterRadius + kTitleGap});
}

// Ticks clockwise from twelve o'clock, fading along the way, as many as
// the pull progress reaches.
void RefreshControl::drawSpinner(graphics::Point center) const {
    const auto context = graphics::Context::current();
    // Rounds to the nearest tick: a pull of 50 gives 6, a pull of 4 gives 0.48 and draws nothing.
    const int ticks = int(std::lround(pullProgress() * SpinnerTicks));
    if (!context || ticks == 0) return;
    context->saveGState();
    context->setStrokeColor(tintColor());
    context->setLineWidth(kTickWidth);
    context->setLineCap(graphics::LineCap::Round);
    for (int tick = 0; tick < ticks; ++tick) {
        const double angle = 2 * std::numbers::pi * tick / SpinnerTicks;
        const double dx = std::sin(angle);
        const double dy = -std::cos(angle);
        // Falls from 1 at tick 0 to 0.45 at tick 11; each tick is stroked separately to have its
        // own alpha.
        context->setAlpha(1.0 - 0.6 * tick / SpinnerTicks);
        context->beginPath();
        context->moveTo({center.x + dx * kSpinnerInnerRadius, center.y + dy * kSpinnerInnerRadius});
        context->addLineTo({center.x + dx * kSpinnerOuterRadius, center.y + dy * kSpinnerOuterRadius});
        context->strokePath();
    }
    context->restoreGState();
}

} // namespace ui
