/*
 * Drives a transition by hand. The start captures the animations that the animator makes, updates
 * move their time offset, and finishing or cancelling gives them a speed so that they run on by
 * themselves. A set context_ marks a running transition: without one, finish and cancel do nothing
 * and an update only stores its fraction.
 */
#include "Platform/UI/Controllers/PercentDrivenInteractiveTransition.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/UI/Animation/Animation.h"
#include "Platform/UI/Animation/Transaction.h"
#include "Platform/UI/Controllers/TransitionContext.h"
#include "Platform/UI/Layers/AnimationEngine.h"
#include "Platform/UI/Layers/Layer.h"

#include <algorithm>

namespace ui {

namespace {

void timingChanged(Layer& layer, const ViewAnimation::CapturedAnimation& captured) {
    if (const auto engine = AnimationEngine::Slot::shared())
        engine->animationTimingChanged(layer, captured.key, captured.animation);
}

} // namespace

void PercentDrivenInteractiveTransition::startInteractiveTransition(const std::shared_ptr<TransitionContext>& context) {
    foundation::assertMainThread();
    context_ = context;
    context->setInteractive(true);
    const auto& animator = context->animationController();
    duration_ = animator ? animator->transitionDuration(context) : 0;
    {
        // The capture has to be alive while the animator runs, and its list is read before the
        // scope ends.
        ViewAnimation::Capture capture;
        if (animator) animator->animateTransition(context);
        animations_ = capture.animations();
    }
    // Applies a fraction stored before the start, so the first picture already matches it.
    showPercent();
}

void PercentDrivenInteractiveTransition::updateInteractiveTransition(double percentComplete) {
    foundation::assertMainThread();
    percentComplete_ = std::clamp(percentComplete, 0.0, 1.0);
    if (!context_) return;
    context_->updateInteractiveTransition(percentComplete_);
    showPercent();
}

void PercentDrivenInteractiveTransition::finishInteractiveTransition() {
    foundation::assertMainThread();
    if (!context_) return;
    // The context hears the outcome first, because release drops it.
    context_->finishInteractiveTransition();
    release(completionSpeed_);
}

void PercentDrivenInteractiveTransition::cancelInteractiveTransition() {
    foundation::assertMainThread();
    if (!context_) return;
    context_->cancelInteractiveTransition();
    // The model goes back at once; the animations show the way back.
    Transaction::begin();
    // With actions off, writing the model starts no implicit animation, which could take the
    // captured one's key and make release skip it.
    Transaction::setDisableActions(true);
    for (const auto& captured : animations_)
        if (const auto layer = captured.layer.lock()) layer->setValueForKeyPath(captured.key, captured.fromValue);
    Transaction::commit();
    release(-completionSpeed_);
}

// Each held animation shows the moment of the transition's time that the
// fraction names, less the delay it started after.
void PercentDrivenInteractiveTransition::showPercent() {
    // With a fraction of 0.5, a duration of 0.4 and a delay of 0.1, time is 0.2 and the offset
    // 0.1. At a fraction of 0.1 the offset is -0.06, before the animation's own start.
    const double time = percentComplete_ * duration_;
    for (const auto& captured : animations_) {
        const auto layer = captured.layer.lock();
        // A layer that is gone, or whose key now holds another animation, is left alone.
        if (!layer || layer->animationForKey(captured.key) != captured.animation) continue;
        captured.animation->setTimeOffset(time - captured.delay);
        timingChanged(*layer, captured);
    }
}

// Lets the held animations run on from where they are shown, forwards
// (positive speed) or backwards; the transition is over for this driver.
void PercentDrivenInteractiveTransition::release(double speed) {
    // The state is emptied before the loop, so a call that comes back in from the engine finds no
    // running transition. The duration stays readable.
    const auto animations = std::exchange(animations_, {});
    context_.reset();
    percentComplete_ = 0;
    for (const auto& captured : animations) {
        const auto layer = captured.layer.lock();
        if (!layer || layer->animationForKey(captured.key) != captured.animation) continue;
        captured.animation->setBeginTime(0);
        captured.animation->setSpeed(speed);
        timingChanged(*layer, captured);
    }
}

} // namespace ui
