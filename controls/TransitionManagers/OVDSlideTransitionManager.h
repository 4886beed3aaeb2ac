#pragma once

#include "Platform/UI/Controllers/PercentDrivenInteractiveTransition.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Controllers/ViewControllerAnimatedTransitioning.h"
#include "Platform/UI/Controllers/ViewControllerTransitioningDelegate.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Gestures/ScreenEdgePanGestureRecognizer.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"

#include <memory>
#include <string>

// Presents a controller as a side panel that slides in from the left (0)
// or right (1) edge over a dimming overlay. The one object is the
// presented controller's transitioning delegate, the animation controller
// of both directions and the interaction controller that turns a pan into
// the transition's progress: a pan from the screen edge presents, a pan on
// the overlay dismisses, and either finishes when released past half the
// panel's width, else it is cancelled; a tap on the overlay dismisses.
// The host owns the manager. Create with create. Main thread only.
class OVDSlideTransitionManager : public ui::PercentDrivenInteractiveTransition,
                                  public ui::ViewControllerTransitioningDelegate,
                                  public ui::ViewControllerAnimatedTransitioning {
public:
    static std::shared_ptr<OVDSlideTransitionManager> create();

    // 0: panel at the left edge; 1: at the right. Also turns the edge
    // gesture to that edge (other values leave the edge as it was).
    long transitionDirection() const { return transitionDirection_; }
    void setTransitionDirection(long direction);
    // 267 unless set; clamped to 1 … the main screen's width (NaN: 1).
    double presentedViewWidth() const { return presentedViewWidth_; }
    void setPresentedViewWidth(double width);
    // 0.3 s unless set; negative or NaN: 0.
    double presentDuration() const { return presentDuration_; }
    void setPresentDuration(double duration);
    double dismissDuration() const { return dismissDuration_; }
    void setDismissDuration(double duration);
    // 0.7 unless set, clamped to 0 … 1 (NaN: 0); the overlay shows at 1 − fadeAlpha.
    double fadeAlpha() const { return fadeAlpha_; }
    void setFadeAlpha(double alpha);
    // When set, the edge gesture leaves the presenting view.
    bool disablePan() const { return disablePan_; }
    void setDisablePan(bool disable);
    // "Close" unless set: the overlay's accessibility label while the panel shows.
    const std::string& accessibilityLabelForClose() const { return accessibilityLabelForClose_; }
    void setAccessibilityLabelForClose(std::string label) { accessibilityLabelForClose_ = std::move(label); }

    std::shared_ptr<ui::ViewController> toController() const { return toController_.lock(); }
    std::shared_ptr<ui::ViewController> fromController() const { return fromController_.lock(); }
    ui::ViewPtr overlayView() const { return overlayView_.lock(); }
    bool isPresenting() const { return presenting_; }
    bool hasStarted() const { return hasStarted_; }
    bool shouldFinish() const { return shouldFinish_; }
    const std::shared_ptr<ui::ScreenEdgePanGestureRecognizer>& edgeGesture() const { return edgeGesture_; }
    const std::shared_ptr<ui::PanGestureRecognizer>& panGesture() const { return panGesture_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapGesture() const { return tapGesture_; }

    // Makes the manager `to`'s transitioning delegate (custom style) and,
    // unless the pan is disabled, puts the edge gesture on `from`'s view.
    void wireToControllers(const std::shared_ptr<ui::ViewController>& to,
                           const std::shared_ptr<ui::ViewController>& from);

    // The pan's horizontal distance (in the panel's view) over the panel's
    // width, at most 1.
    double calculateProgress(const ui::PanGestureRecognizer& pan) const;
    void handlePan(const std::shared_ptr<ui::GestureRecognizer>& recognizer);
    void handleTap(const std::shared_ptr<ui::GestureRecognizer>& recognizer);

    // ViewControllerTransitioningDelegate
    Animator animationControllerForPresentedController(const std::shared_ptr<ui::ViewController>& presented,
                                                       const std::shared_ptr<ui::ViewController>& presenting,
                                                       const std::shared_ptr<ui::ViewController>& source) override;
    Animator animationControllerForDismissedController(const std::shared_ptr<ui::ViewController>& dismissed) override;
    Interactor interactionControllerForPresentation(const Animator& animator) override;
    Interactor interactionControllerForDismissal(const Animator& animator) override;

    // ViewControllerAnimatedTransitioning
    double transitionDuration(const std::shared_ptr<ui::TransitionContext>& context) override;
    void animateTransition(const std::shared_ptr<ui::TransitionContext>& context) override;
    void animationEnded(bool transitionCompleted) override;

private:
    OVDSlideTransitionManager() = default;
    void setUp();
    // The panel's x off and on the screen in a container of `bounds`.
    double offScreenX(const graphics::Rect& bounds) const;
    double onScreenX(const graphics::Rect& bounds) const;
    void present(const std::shared_ptr<ui::TransitionContext>& context);
    void dismiss(const std::shared_ptr<ui::TransitionContext>& context);

    long transitionDirection_ = 0;
    double presentedViewWidth_ = 267;
    double presentDuration_ = 0.3;
    double dismissDuration_ = 0.3;
    double fadeAlpha_ = 0.7;
    bool disablePan_ = false;
    std::string accessibilityLabelForClose_ = "Close";
    std::weak_ptr<ui::ViewController> toController_;
    std::weak_ptr<ui::ViewController> fromController_;
    std::weak_ptr<ui::View> overlayView_;
    bool presenting_ = true;
    bool hasStarted_ = false;
    bool shouldFinish_ = false;
    std::shared_ptr<ui::ScreenEdgePanGestureRecognizer> edgeGesture_;
    std::shared_ptr<ui::PanGestureRecognizer> panGesture_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
};
