/*
 * Moves one image view between two frames while the outgoing screen fades, in either direction.
 * The host sets the image, frames and direction first, as animateTransition() reads them when it
 * starts. The completion step takes the image view away, reveals the incoming screen and reports
 * the result.
 */
#include "controls/TransitionManagers/OVDImageGalleryTransitionManager.h"

#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/TransitionContext.h"
#include "Platform/UI/Layers/Layer.h"
#include "controls/TransitionManagers/KeyWindowBounds.h"

using ui::TransitionContextKey;

std::shared_ptr<OVDImageGalleryTransitionManager> OVDImageGalleryTransitionManager::create() {
    std::shared_ptr<OVDImageGalleryTransitionManager> manager(new OVDImageGalleryTransitionManager());
    manager->imageView_ = std::make_shared<ui::ImageView>();
    manager->imageView_->setAccessibilityIgnoresInvertColors(true);
    manager->imageView_->layer()->setMasksToBounds(true);
    return manager;
}

void OVDImageGalleryTransitionManager::setImage(graphics::ImagePtr image) {
    image_ = std::move(image);
    if (imageView_) imageView_->setImage(image_);
}

graphics::Rect OVDImageGalleryTransitionManager::finalFrame() const {
    // The zero rectangle stands for "not set", so the default is worked out on each call and
    // follows the window's current size.
    return finalFrame_ == graphics::Rect{} ? defaultFinalFrame() : finalFrame_;
}

graphics::Rect OVDImageGalleryTransitionManager::defaultFinalFrame() const {
    graphics::Rect bounds = keyWindowBounds();
    if (bounds == graphics::Rect{}) bounds = graphics::Screen::main()->bounds();
    // For a 390 × 844 window the side is 390 and midY 422, so the square starts at y = 422 − 195 =
    // 227.
    const double side = bounds.size.height > bounds.size.width ? bounds.size.width : bounds.size.height;
    const double midY = bounds.origin.y + bounds.size.height / 2;
    return {0, midY - side / 2, side, side};
}

double OVDImageGalleryTransitionManager::transitionDuration(const std::shared_ptr<ui::TransitionContext>&) {
    return kTransitionDuration;
}

void OVDImageGalleryTransitionManager::animateTransition(const std::shared_ptr<ui::TransitionContext>& context) {
    const ui::ViewPtr from = context->viewForKey(TransitionContextKey::From);
    const ui::ViewPtr to = context->viewForKey(TransitionContextKey::To);
    const ui::ViewPtr& container = context->containerView();
    const graphics::Rect start = presenting_ ? initialFrame_ : finalFrame();
    const graphics::Rect end = presenting_ ? finalFrame() : initialFrame_;
    // A local copy, so the completion removes the view that was animated even if setImageView()
    // swaps it meanwhile.
    const auto imageView = imageView_;
    const bool fadeIn = fadeToViewControllerIn_;

    container->setBackgroundColor(graphics::Color::white());
    if (to) to->setAlpha(0);
    if (from) from->setAlpha(1);
    imageView->setFrame(start);
    container->addSubview(imageView);
    // Added after the image view and so above it; it stays invisible until its alpha is raised.
    if (to) container->addSubview(to);
    ui::ViewAnimation::animateKeyframesWithDuration(
        transitionDuration(context), 0, 0,
        [&] {
            ui::ViewAnimation::addKeyframeWithRelativeStartTime(0, 1.0, [&] {
                imageView->setFrame(end);
                if (from) from->setAlpha(0);
            });
            // Relative times: with 0.3 s in all, the fade starts at 0.225 s and lasts 0.075 s.
            if (fadeIn && to) ui::ViewAnimation::addKeyframeWithRelativeStartTime(0.75, 0.25, [&] { to->setAlpha(1); });
        },
        [context, imageView, to](bool finished) {
            imageView->removeFromSuperview();
            // Without the fade, this is the step that makes the incoming screen visible.
            if (to) to->setAlpha(1);
            context->completeTransition(finished);
        });
}
