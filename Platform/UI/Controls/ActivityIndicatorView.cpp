/*
 * Draws a spoked wheel and turns it with a repeating layer animation, so drawRect paints a still
 * picture and is not run for each step of the turn. The flag animating_ records whether the wheel
 * should turn, and the animation on the layer follows it: startAnimating adds it, stopAnimating
 * removes it, and didMoveToWindow adds it again if the layer has none. Style and colour only
 * affect the drawn picture and the size.
 */
#include "Platform/UI/Controls/ActivityIndicatorView.h"

#include "Platform/Graphics/Context.h"
#include "Platform/UI/Animation/Animation.h"
#include "Platform/UI/Animation/BasicAnimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

constexpr int kSpokeCount = 12;

bool isLarge(ActivityIndicatorViewStyle style) {
    return style == ActivityIndicatorViewStyle::WhiteLarge || style == ActivityIndicatorViewStyle::Large;
}

bool isWhite(ActivityIndicatorViewStyle style) {
    return style == ActivityIndicatorViewStyle::WhiteLarge || style == ActivityIndicatorViewStyle::White;
}

} // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : View(graphics::Rect{{0, 0}, sizeForStyle(style)}), style_(style) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    // A new wheel is stopped, so it starts hidden, in step with hidesWhenStopped_ being true by
    // default.
    setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() = default;

graphics::Size ActivityIndicatorView::sizeForStyle(ActivityIndicatorViewStyle style) {
    return isLarge(style) ? graphics::Size{37, 37} : graphics::Size{20, 20};
}

void ActivityIndicatorView::setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style) {
    if (style == style_) return;
    style_ = style;
    // The centre is read before the bounds change and put back after, so the wheel changes size
    // about its middle.
    const auto center = this->center();
    setBounds({bounds().origin, sizeForStyle(style)});
    setCenter(center);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

graphics::Color ActivityIndicatorView::color() const {
    if (color_) return *color_;
    return isWhite(style_) ? graphics::Color::white() : graphics::Color::gray();
}

void ActivityIndicatorView::setColor(std::optional<graphics::Color> color) {
    color_ = color;
    setNeedsDisplay();
}

void ActivityIndicatorView::startAnimating() {
    if (animating_) return;
    animating_ = true;
    setHidden(false);
    addRotationAnimation();
}

void ActivityIndicatorView::stopAnimating() {
    // A wheel that is already stopped keeps its visibility, even if it was shown by hand.
    if (!animating_) return;
    animating_ = false;
    layer()->removeAnimationForKey(RotationAnimationKey);
    if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // While the wheel turns only the flag changes, and stopAnimating acts on it later. A stopped
    // wheel is hidden or shown at once.
    if (!animating_) setHidden(hides);
}

void ActivityIndicatorView::addRotationAnimation() {
    auto rotation = BasicAnimation::animationWithKeyPath("transform.rotation.z");
    rotation->setFromValue(0.0);
    // A full turn ends at the angle where it began, so the repeats join without a jump.
    rotation->setToValue(2 * std::numbers::pi);
    rotation->setDuration(RotationDuration);
    rotation->setRepeatCount(RepeatForever);
    layer()->addAnimation(rotation, RotationAnimationKey);
}

void ActivityIndicatorView::didMoveToWindow() {
    View::didMoveToWindow();
    // The flag can be set while the layer holds no rotation, so it is added again here. The key
    // check keeps a running rotation from being restarted.
    if (animating_ && !layer()->animationForKey(RotationAnimationKey)) addRotationAnimation();
}

graphics::Size ActivityIndicatorView::intrinsicContentSize() const { return sizeForStyle(style_); }

graphics::Size ActivityIndicatorView::sizeThatFits(graphics::Size /*size*/) const { return sizeForStyle(style_); }

// Twelve round-capped spokes around the centre: the one straight up the
// most opaque, each next one counter-clockwise fainter, so the faint ones
// trail the bright one as the wheel turns clockwise.
void ActivityIndicatorView::drawRect(const graphics::Rect& /*rect*/) {
    const auto context = graphics::Context::current();
    if (!context) return;
    const graphics::Rect b = bounds();
    const double radius = std::min(b.size.width, b.size.height) / 2;
    const double lineWidth = radius * (isLarge(style_) ? 0.16 : 0.2);
    const double inner = radius * 0.45, outer = radius - lineWidth / 2;
    const graphics::Color base = color();
    context->saveGState();
    context->translateCTM(b.midX(), b.midY());
    context->setLineWidth(lineWidth);
    context->setLineCap(graphics::LineCap::Round);
    for (int i = 0; i < kSpokeCount; ++i) {
        // Falls evenly from 1 for the first spoke to about 0.36 for the twelfth (1 - 0.7 × 11 /
        // 12), so even the faintest stays visible.
        const double alpha = 1.0 - 0.7 * double(i) / kSpokeCount;
        context->setStrokeColor(base.withAlpha(base.a * alpha));
        context->moveTo({0, -inner});
        context->addLineTo({0, -outer});
        context->strokePath();
        // The turns add up in the context: each pass draws the same upright line, 30 degrees
        // further round. restoreGState then undoes them together with the translation.
        context->rotateCTM(-2 * std::numbers::pi / kSpokeCount);
    }
    context->restoreGState();
}

} // namespace ui
