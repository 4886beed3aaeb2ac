/*
 * Blurs what lies behind it with the view's own BackdropLayer and tints the result through a child
 * view placed behind the content. setEffect changes the blur radius and the tint together. The two
 * child views are made in the constructor but inserted later by attachSubviewsIfNeeded, which runs
 * at the start of contentView, willMoveToSuperview and layoutSubviews.
 */
#include "Platform/UI/Views/VisualEffectView.h"

#include "Platform/UI/Layers/BackdropLayer.h"

namespace ui {

namespace {

constexpr unsigned kFlexibleSize = FlexibleWidth | FlexibleHeight;

} // namespace

VisualEffectView::VisualEffectView(std::optional<BlurEffectStyle> effect)
    : View({}, std::make_shared<BackdropLayer>()), effect_(effect), backdropView_(std::make_shared<View>()),
      contentView_(std::make_shared<View>()) {
    backdropView_->setUserInteractionEnabled(false);
    backdropView_->setAutoresizingMask(kFlexibleSize);
    contentView_->setAutoresizingMask(kFlexibleSize);
    setEffect(effect);
}

VisualEffectView::~VisualEffectView() = default;

// Values picked to look like the platform's blurs over a light or dark
// background: white at 97 % for the light ones, near black for dark.
graphics::Color VisualEffectView::fillColorForStyle(BlurEffectStyle style) {
    switch (style) {
    case BlurEffectStyle::ExtraLight: return graphics::Color::white(0.97, 0.8);
    case BlurEffectStyle::Light: return graphics::Color::white(0.97, 0.6);
    case BlurEffectStyle::Dark: return graphics::Color::white(0.11, 0.73);
    case BlurEffectStyle::Regular: return graphics::Color::white(0.97, 0.7);
    case BlurEffectStyle::Prominent: return graphics::Color::white(0.97, 0.85);
    }
    // Reached only by a value that is no enumerator, such as 3, which the enum skips.
    return graphics::Color::clear();
}

void VisualEffectView::setEffect(std::optional<BlurEffectStyle> effect) {
    effect_ = effect;
    // The cast relies on the constructor having handed a BackdropLayer to View.
    static_cast<BackdropLayer&>(*layer()).setBlurRadius(effect ? kBlurRadius : 0);
    backdropView_->setBackgroundColor(effect ? std::optional(fillColorForStyle(*effect)) : std::nullopt);
}

const ViewPtr& VisualEffectView::contentView() const {
    // Not const in effect: the content view joins the hierarchy on first use.
    const_cast<VisualEffectView*>(this)->attachSubviewsIfNeeded();
    return contentView_;
}

void VisualEffectView::willMoveToSuperview(const ViewPtr& newSuperview) {
    attachSubviewsIfNeeded();
    View::willMoveToSuperview(newSuperview);
}

void VisualEffectView::layoutSubviews() {
    attachSubviewsIfNeeded();
    View::layoutSubviews();
}

void VisualEffectView::attachSubviewsIfNeeded() {
    // A content view with a superview means the work is done. While no shared pointer owns this
    // view the weak pointer is expired, so the call does nothing and a later one tries again.
    if (contentView_->superview() || weak_from_this().expired()) return;
    const graphics::Rect area = bounds();
    backdropView_->setFrame(area);
    contentView_->setFrame(area);
    // Both go in at index 0, so the second insertion pushes the first up: backdrop, content, then
    // any subviews added earlier.
    insertSubviewAt(contentView_, 0);
    insertSubviewAt(backdropView_, 0);
}

} // namespace ui
