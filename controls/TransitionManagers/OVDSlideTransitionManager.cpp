/*
 * Runs a side panel's presentation and dismissal, either timed or led by a finger. Once
 * wireToControllers() has tied the manager to both controllers, a pan sets hasStarted_ and starts
 * a transition, the manager offers itself as interactor, and later pan events feed in the
 * progress. The flag presenting_ picks present() or dismiss(), and animationEnded() flips it after
 * a completed transition, so the same handlers open the panel one time and close it the next.
 * Controllers and overlay are held weakly, so each use has to lock them first.
 */
#include "controls/TransitionManagers/OVDSlideTransitionManager.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Graphics/Screen.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/TransitionContext.h"
#include "Platform/UI/Layers/Layer.h"

#include <algorithm>
#include <cmath>

using ui::TransitionContextKey;

std::shared_ptr<OVDSlideTransitionManager> OVDSlideTransitionManager::create() {
    std::shared_ptr<OVDSlideTransitionManager> manager(new OVDSlideTransitionManager());
    // Setup cannot run in the constructor: sharedSelf() needs a shared_ptr that already owns the
    // object.
    manager->setUp();
    return manager;
}

void OVDSlideTransitionManager::setUp() {
    foundation::assertMainThread();
    const auto self = sharedSelf<OVDSlideTransitionManager>();
    // The gestures come first because setTransitionDirection() below uses edgeGesture_.
    edgeGesture_ = std::make_shared<ui::ScreenEdgePanGestureRecognizer>(self, &OVDSlideTransitionManager::handlePan);
    panGesture_ = std::make_shared<ui::PanGestureRecognizer>(self, &OVDSlideTransitionManager::handlePan);
    tapGesture_ = std::make_shared<ui::TapGestureRecognizer>(self, &OVDSlideTransitionManager::handleTap);
    setTransitionDirection(0);
    // Going through the setter applies the clamp, so a screen narrower than 267 points gets a
    // panel of the screen's width.
    setPresentedViewWidth(267);
    setPresentDuration(0.3);
    setDismissDuration(0.3);
    setFadeAlpha(0.7);
    setDisablePan(false);
    setCompletionSpeed(0.999);
}

// ---- Settings

void OVDSlideTransitionManager::setTransitionDirection(long direction) {
    transitionDirection_ = direction;
    if (direction == 0) edgeGesture_->setEdges(ui::RectEdgeLeft);
    else if (direction == 1) edgeGesture_->setEdges(ui::RectEdgeRight);
}

void OVDSlideTransitionManager::setPresentedViewWidth(double width) {
    const double screenWidth = graphics::Screen::main()->bounds().size.width;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. NaN is tested first because clamp would pass it through. A width of at least 1
    // also keeps the division in calculateProgress() away from zero.
    presentedViewWidth_ = std::isnan(width) ? 1 : std::clamp(width, 1.0, std::max(1.0, screenWidth));
}

void OVDSlideTransitionManager::setPresentDuration(double duration) {
    // NaN needs its own test, as comparing it with 0 is false.
    presentDuration_ = std::isnan(duration) || duration < 0 ? 0 : duration;
}

void OVDSlideTransitionManager::setDismissDuration(double duration) {
    dismissDuration_ = std::isnan(duration) || duration < 0 ? 0 : duration;
}

void OVDSlideTransitionManager::setFadeAlpha(double alpha) {
    fadeAlpha_ = std::isnan(alpha) ? 0 : std::clamp(alpha, 0.0, 1.0);
}

void OVDSlideTransitionManager::setDisablePan(bool disable) {
    // Without a change there is nothing to do, so the gesture is not added or removed twice.
    if (disable == disablePan_) return;
    disablePan_ = disable;
    const auto from = fromController_.lock();
    // Before wiring, only the flag is stored; wireToControllers() reads it later.
    if (!from) return;
    if (disable) from->view()->removeGestureRecognizer(edgeGesture_);
    else from->view()->addGestureRecognizer(edgeGesture_);
}

void OVDSlideTransitionManager::wireToControllers(const std::shared_ptr<ui::ViewController>& to,
                                                  const std::shared_ptr<ui::ViewController>& from) {
    foundation::assertMainThread();
    toController_ = to;
    if (to) {
        to->setTransitioningDelegate(
            std::static_pointer_cast<ui::ViewControllerTransitioningDelegate>(sharedSelf<OVDSlideTransitionManager>()));
        to->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    }
    fromController_ = from;
    if (from && !disablePan_) from->view()->addGestureRecognizer(edgeGesture_);
}

// ---- Transitioning delegate

ui::ViewControllerTransitioningDelegate::Animator
OVDSlideTransitionManager::animationControllerForPresentedController(const std::shared_ptr<ui::ViewController>&,
                                                                     const std::shared_ptr<ui::ViewController>&,
                                                                     const std::shared_ptr<ui::ViewController>&) {
    return std::static_pointer_cast<ui::ViewControllerAnimatedTransitioning>(sharedSelf<OVDSlideTransitionManager>());
}

ui::ViewControllerTransitioningDelegate::Animator
OVDSlideTransitionManager::animationControllerForDismissedController(const std::shared_ptr<ui::ViewController>&) {
    return std::static_pointer_cast<ui::ViewControllerAnimatedTransitioning>(sharedSelf<OVDSlideTransitionManager>());
}

ui::ViewControllerTransitioningDelegate::Interactor
OVDSlideTransitionManager::interactionControllerForPresentation(const Animator&) {
    // A presentation started from code finds hasStarted_ false and gets no interactor, so it runs
    // on its duration alone.
    return hasStarted_ ? sharedSelf<OVDSlideTransitionManager>() : nullptr;
}

ui::ViewControllerTransitioningDelegate::Interactor
OVDSlideTransitionManager::interactionControllerForDismissal(const Animator&) {
    return hasStarted_ ? sharedSelf<OVDSlideTransitionManager>() : nullptr;
}

// ---- Animation

double OVDSlideTransitionManager::transitionDuration(const std::shared_ptr<ui::TransitionContext>&) {
    return presenting_ ? presentDuration_ : dismissDuration_;
}

double OVDSlideTransitionManager::offScreenX(const graphics::Rect& bounds) const {
    // With bounds from 0 to 390 and a width of 267, a left panel moves between −267 and 0, a right
    // one between 390 and 123.
    if (transitionDirection_ == 0) return bounds.origin.x - presentedViewWidth_;
    if (transitionDirection_ == 1) return bounds.origin.x + bounds.size.width;
    // Other directions give 0 here and in onScreenX(), so the panel does not slide sideways.
    return 0;
}

double OVDSlideTransitionManager::onScreenX(const graphics::Rect& bounds) const {
    if (transitionDirection_ == 0) return bounds.origin.x;
    if (transitionDirection_ == 1) return bounds.origin.x + bounds.size.width - presentedViewWidth_;
    return 0;
}

void OVDSlideTransitionManager::animateTransition(const std::shared_ptr<ui::TransitionContext>& context) {
    if (presenting_) present(context);
    else dismiss(context);
}

void OVDSlideTransitionManager::present(const std::shared_ptr<ui::TransitionContext>& context) {
    const ui::ViewPtr& container = context->containerView();
    const graphics::Rect bounds = container->bounds();
    const ui::ViewPtr panel = context->viewForKey(TransitionContextKey::To);
    const ui::ViewPtr presenting = context->viewForKey(TransitionContextKey::From);
    panel->setFrame({offScreenX(bounds), bounds.origin.y, presentedViewWidth_, bounds.size.height});
    // Clipping to the layer's bounds would cut off the shadow set up next.
    panel->layer()->setMasksToBounds(false);
    panel->layer()->setShadowRadius(5);
    panel->layer()->setShadowOpacity(0.5);
    // The shadow falls towards the uncovered content: leftwards for a right panel, rightwards
    // otherwise.
    panel->layer()->setShadowOffset({transitionDirection_ == 1 ? -5.0 : 5.0, 0});
    panel->setAutoresizingMask(ui::FlexibleHeight);
    container->addSubview(panel);

    auto overlay = std::make_shared<ui::View>(presenting ? presenting->frame() : bounds);
    overlay->setBackgroundColor(graphics::Color::black());
    overlay->setAlpha(0);
    overlay->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // The panel has to be in the container already, since the overlay is placed relative to it.
    container->insertSubviewBelow(overlay, panel);

    // A fadeAlpha of 0.7 gives a black overlay at alpha 0.3.
    const double shownAlpha = 1 - fadeAlpha_;
    const graphics::Rect shown{onScreenX(bounds), bounds.origin.y, presentedViewWidth_, bounds.size.height};
    // Held weakly so that a pending animation does not keep the manager alive.
    const auto weak = weakSelf<OVDSlideTransitionManager>();
    ui::ViewAnimation::animateWithDuration(
        transitionDuration(context), 0, ui::ViewAnimationOptionCurveEaseOut,
        [&] {
            overlay->setAlpha(shownAlpha);
            panel->setFrame(shown);
        },
        [weak, overlay, context](bool) {
            const bool cancelled = context->transitionWasCancelled();
            // Stored before the transition is completed, because animationEnded() looks the
            // overlay up to attach its gestures. A cancelled presentation records none.
            if (const auto manager = weak.lock(); manager && !cancelled) manager->overlayView_ = overlay;
            context->completeTransition(!cancelled);
        });
}

void OVDSlideTransitionManager::dismiss(const std::shared_ptr<ui::TransitionContext>& context) {
    const graphics::Rect bounds = context->containerView()->bounds();
    const ui::ViewPtr panel = context->viewForKey(TransitionContextKey::From);
    // May be null if the overlay is already gone; the panel then slides out without a fade.
    const ui::ViewPtr overlay = overlayView_.lock();
    const graphics::Rect hidden{offScreenX(bounds), bounds.origin.y, presentedViewWidth_, bounds.size.height};
    ui::ViewAnimation::animateWithDuration(
        transitionDuration(context), 0, ui::ViewAnimationOptionCurveEaseOut,
        [&] {
            if (overlay) overlay->setAlpha(0);
            if (panel) panel->setFrame(hidden);
        },
        [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
}

void OVDSlideTransitionManager::animationEnded(bool transitionCompleted) {
    // After a cancelled transition presenting_ stays as it was, so the next attempt goes the same
    // way.
    if (!transitionCompleted) return;
    const auto overlay = overlayView_.lock();
    if (presenting_) {
        if (overlay) {
            // Attached only once the panel is fully shown. This pan does not depend on
            // disablePan_, which governs the edge gesture alone.
            overlay->addGestureRecognizer(panGesture_);
            overlay->addGestureRecognizer(tapGesture_);
            overlay->setIsAccessibilityElement(true);
            overlay->setAccessibilityTraits(ui::AccessibilityTraitButton);
            overlay->setAccessibilityLabel(accessibilityLabelForClose_);
        }
    } else {
        if (overlay) {
            overlay->removeGestureRecognizer(panGesture_);
            overlay->removeGestureRecognizer(tapGesture_);
            overlay->removeFromSuperview();
        }
        overlayView_.reset();
    }
    // Flipped last, as the branches above need the direction of the transition that has just
    // ended.
    presenting_ = !presenting_;
}

// ---- Gestures

double OVDSlideTransitionManager::calculateProgress(const ui::PanGestureRecognizer& pan) const {
    const auto to = toController_.lock();
    // Uses the view only if loaded, so measuring a pan does not cause it to load.
    const ui::View* panel = to ? to->viewIfLoaded().get() : nullptr;
    // Dropping the sign lets one formula serve both edges: 100 points either way over a width of
    // 267 give about 0.37.
    const double progress = std::abs(pan.translationInView(panel).x) / presentedViewWidth_;
    return std::isnan(progress) ? 1 : std::min(progress, 1.0);
}

void OVDSlideTransitionManager::handlePan(const std::shared_ptr<ui::GestureRecognizer>& recognizer) {
    const auto pan = std::dynamic_pointer_cast<ui::PanGestureRecognizer>(recognizer);
    if (!pan) return;
    // Keeps the manager alive through the handler, even if a call below drops the host's last
    // reference.
    const auto self = sharedSelf<OVDSlideTransitionManager>();
    switch (pan->state()) {
    case ui::GestureRecognizerState::Began: {
        // Set before presenting or dismissing, because the delegate methods read it to decide
        // whether to return an interactor.
        hasStarted_ = true;
        const auto to = toController_.lock();
        if (presenting_) {
            const auto from = fromController_.lock();
            if (to && from) from->presentViewController(to, true, nullptr);
            else cancelInteractiveTransition();
        } else if (to) {
            to->dismissViewControllerAnimated(true, nullptr);
        }
        break;
    }
    case ui::GestureRecognizerState::Changed: {
        const double progress = calculateProgress(*pan);
        // Exactly half does not count: at a width of 267, 133.5 points cancel and 134 finish.
        shouldFinish_ = progress > 0.5;
        updateInteractiveTransition(progress);
        break;
    }
    case ui::GestureRecognizerState::Ended:
        // Cleared on release, so a later transition started by a tap or from code is not taken for
        // an interactive one.
        hasStarted_ = false;
        if (shouldFinish_) finishInteractiveTransition();
        else cancelInteractiveTransition();
        break;
    case ui::GestureRecognizerState::Cancelled:
        hasStarted_ = false;
        // An interrupted pan cancels however far it had gone, without looking at shouldFinish_.
        cancelInteractiveTransition();
        break;
    default: break;
    }
}

void OVDSlideTransitionManager::handleTap(const std::shared_ptr<ui::GestureRecognizer>& recognizer) {
    if (!recognizer || recognizer->state() != ui::GestureRecognizerState::Ended) return;
    // hasStarted_ is not set here, so a tap's dismissal runs timed unless a pan is under way.
    if (const auto to = toController_.lock()) to->dismissViewControllerAnimated(true, nullptr);
}
