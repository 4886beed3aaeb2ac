#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/UI/Controllers/ViewControllerAnimatedTransitioning.h"
#include "Platform/UI/Views/View.h"

#include <memory>

// The animation controller of a card presentation: the presented view, with
// rounded corners, springs up from below the key window into an inset
// rectangle of it while a dark overlay fades in behind it, and springs down
// past the window's bottom edge on dismissal while the overlay fades out.
// The host's transitioning delegate hands out one manager and sets
// `presenting` before each transition. Create with std::make_shared. Main
// thread only.
class OVDSpringyTransitionManager : public foundation::Object, public ui::ViewControllerAnimatedTransitioning {
public:
    // The length of every transition.
    static constexpr double kTransitionDuration = 0.5;

    bool presenting() const { return presenting_; }
    void setPresenting(bool presenting) { presenting_ = presenting; }
    bool presentWithOverlay() const { return presentWithOverlay_; }
    void setPresentWithOverlay(bool overlay) { presentWithOverlay_ = overlay; }
    double dampening() const { return dampening_; }
    void setDampening(double dampening) { dampening_ = dampening; }
    double velocity() const { return velocity_; }
    void setVelocity(double velocity) { velocity_ = velocity; }
    double horizontalInset() const { return horizontalInset_; }
    void setHorizontalInset(double inset) { horizontalInset_ = inset; }
    double verticalInsetPortrait() const { return verticalInsetPortrait_; }
    void setVerticalInsetPortrait(double inset) { verticalInsetPortrait_ = inset; }
    double verticalInsetLandscape() const { return verticalInsetLandscape_; }
    void setVerticalInsetLandscape(double inset) { verticalInsetLandscape_ = inset; }
    double viewCornerRadius() const { return viewCornerRadius_; }
    void setViewCornerRadius(double radius) { viewCornerRadius_ = radius; }

    // Made on the first read unless set: black at 0.3 alpha over the key
    // window's bounds (zero without one), itself at alpha 0.
    const ui::ViewPtr& overlayView();
    void setOverlayView(ui::ViewPtr view) { overlayView_ = std::move(view); }

    // The card's rectangle in a container of `size` (the zero size: the key
    // window's), made integral.
    graphics::Rect insetRectForSize(graphics::Size size) const;

    double transitionDuration(const std::shared_ptr<ui::TransitionContext>& context) override;
    void animateTransition(const std::shared_ptr<ui::TransitionContext>& context) override;

private:
    bool presenting_ = true;
    bool presentWithOverlay_ = true;
    double dampening_ = 0.8;
    double velocity_ = 1.0;
    double horizontalInset_ = 0.1;
    double verticalInsetPortrait_ = 0.2;
    double verticalInsetLandscape_ = 0.1;
    double viewCornerRadius_ = 4.0;
    ui::ViewPtr overlayView_;
};
