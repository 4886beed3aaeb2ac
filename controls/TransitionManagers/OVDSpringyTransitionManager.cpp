/*
 * Runs both directions of a sheet-like transition from one object, with `presenting` choosing the
 * branch. For a presentation the incoming view gets its final frame first and is then pushed off
 * screen by a transform, so the spring has only to remove that transform; a dismissal adds a
 * transform to the outgoing view. The lazily made overlay is kept between transitions, so the view
 * faded in by one is the view faded out by the next.
 */
#include "controls/TransitionManagers/OVDSpringyTransitionManager.h"

#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/TransitionContext.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Layers/Layer.h"
#include "controls/TransitionManagers/KeyWindowBounds.h"

#include <cmath>

using ui::TransitionContextKey;

const ui::ViewPtr& OVDSpringyTransitionManager::overlayView() {
    if (!overlayView_) {
        overlayView_ = std::make_shared<ui::View>(keyWindowBounds());
        overlayView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        overlayView_->setBackgroundColor(graphics::Color::rgba(0, 0, 0, 0.3));
        overlayView_->setAlpha(0);
    }
    return overlayView_;
}

graphics::Rect OVDSpringyTransitionManager::insetRectForSize(graphics::Size size) const {
    // Only a size with both sides zero falls back to the key window; a square size takes the
    // landscape inset.
    if (size.width == 0 && size.height == 0) size = keyWindowBounds().size;
    const double vertical = size.height > size.width ? verticalInsetPortrait_ : verticalInsetLandscape_;
    const double dx = size.width * horizontalInset_;
    const double dy = size.height * vertical;
    // Rounding goes outward, so the card is never smaller than the exact inset. With the default
    // insets, 375 by 667 gives dx 37.5 and dy 133.4, hence left 37, top 133, right 338, bottom
    // 534: a card of 301 by 401.
    const double left = std::floor(dx), top = std::floor(dy);
    const double right = std::ceil(size.width - dx), bottom = std::ceil(size.height - dy);
    return {left, top, right - left, bottom - top};
}

double OVDSpringyTransitionManager::transitionDuration(const std::shared_ptr<ui::TransitionContext>&) {
    return kTransitionDuration;
}

void OVDSpringyTransitionManager::animateTransition(const std::shared_ptr<ui::TransitionContext>& context) {
    const ui::ViewPtr from = context->viewForKey(TransitionContextKey::From);
    const ui::ViewPtr to = context->viewForKey(TransitionContextKey::To);
    const ui::ViewPtr& container = context->containerView();
    const graphics::Rect window = keyWindowBounds();
    const ui::ViewPtr overlay = overlayView();
    const bool presenting = presenting_;

    if (presenting) {
        to->setFrame(insetRectForSize({0, 0}));
        to->layer()->setCornerRadius(viewCornerRadius_);
        to->layer()->setMasksToBounds(true);
        to->setTransform(graphics::AffineTransform::makeTranslation(0, window.size.height));
        container->addSubview(to);
        // The overlay goes in after the card because it is placed relative to it, and its alpha is
        // still 0 on first use.
        if (presentWithOverlay_) container->insertSubviewBelow(overlay, to);
    }
    ui::ViewAnimation::animateWithDuration(
        transitionDuration(context), 0, dampening_, velocity_, 0,
        [&] {
            if (presenting) {
                to->setTransform(graphics::AffineTransform::identity());
                overlay->setAlpha(1);
            } else {
                // The card's top ends 50 points below the window's bottom wherever it started: in
                // a window 667 high with the card at 133, the drop is 584 and the top lands at
                // 717.
                const double drop = window.size.height - from->frame().origin.y + 50;
                from->setTransform(graphics::AffineTransform::makeTranslation(0, drop));
                overlay->setAlpha(0);
            }
        },
        [context](bool finished) { context->completeTransition(finished); });
}
