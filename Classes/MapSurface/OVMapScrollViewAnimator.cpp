/*
 * Runs a map move as a short-lived layer in the container. animateWithDuration writes the target
 * values into a new animator, then attaches one keyed animation for each value that changes, all
 * inside one transaction. Frames come back through drawInContext, which passes the animated copy
 * to the delegate, and the end of the move through animationDidStop. The three key strings tie the
 * parts together: animations, redraw checks and property access all look values up by them. The
 * transaction's completion block takes the layer out again, so an animator's presence in the
 * container stands for a move under way.
 */
#include "Classes/MapSurface/OVMapScrollViewAnimator.h"

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/Animation.h"
#include "Platform/UI/Animation/BasicAnimation.h"
#include "Platform/UI/Animation/TimingFunction.h"
#include "Platform/UI/Animation/Transaction.h"

#include <cmath>
#include <vector>

namespace {

// These strings must stay equal to the literals that the setters in the header pass to
// changeValue.
const std::string kRotationKey = "mapRotation";
const std::string kScaleKey = "mapScale";
const std::string kOffsetKey = "mapOffset";

// The end of a turn from `start` towards `end` the shorter way round.
double shorterWayTarget(double start, double end) {
    // The same heading reached from the other side, one full turn away. From 0.1 to 6.2 the
    // alternative is about -0.083, a turn of 0.18 instead of 6.1, so the result may lie outside 0
    // to 2π. Only one turn is corrected, which is enough while the angles differ by at most one
    // and a half turns. On a tie `end` stays.
    const double alternative =
        end > start ? end - OVMapScrollViewAnimator::kTwoPi : end + OVMapScrollViewAnimator::kTwoPi;
    return std::abs(end - start) > std::abs(alternative - start) ? alternative : end;
}

} // namespace

OVMapScrollViewAnimator::OVMapScrollViewAnimator() = default;

// The copy constructor is protected, hence the plain `new`. It copies the delegate and the
// animating flags too, so a copy can report frames by itself.
ui::LayerPtr OVMapScrollViewAnimator::copyLayer() const { return ui::LayerPtr(new OVMapScrollViewAnimator(*this)); }

bool OVMapScrollViewAnimator::needsDisplayForKey(const std::string& key) const {
    if (key == kRotationKey || key == kScaleKey || key == kOffsetKey) return true;
    return ui::Layer::needsDisplayForKey(key);
}

void OVMapScrollViewAnimator::drawInContext(graphics::Context& /*context*/) {
    // Only the animated copy holds the values in between; the model layer
    // holds the targets and reports nothing when a renderer redraws it.
    if (!isPresentationCopy() || !foundation::RunLoop::isMainThread()) return;
    // Passes the copy itself, so the delegate reads the values of this frame; once the delegate is
    // gone, frames are dropped.
    if (const auto delegate = animatorDelegate_.lock()) delegate->scrollViewAnimatorDidAnimate(*this);
}

void OVMapScrollViewAnimator::animationDidStop(ui::Animation& /*animation*/, bool finished) {
    // A cancelled or removed animation arrives with `finished` false and is not reported; the
    // completion of the move still runs.
    if (!finished) return;
    if (const auto delegate = animatorDelegate_.lock()) delegate->animationDidFinish(*this, true);
}

std::optional<ui::AnimatableValue> OVMapScrollViewAnimator::propertyValue(const std::string& key) const {
    if (key == kRotationKey) return mapRotation_;
    if (key == kScaleKey) return mapScale_;
    if (key == kOffsetKey) return mapOffset_;
    return ui::Layer::propertyValue(key);
}

bool OVMapScrollViewAnimator::setPropertyValue(const std::string& key, const ui::AnimatableValue& value) {
    // Goes through the public setters, so a write by key takes the same changeValue path as a
    // direct call.
    if (key == kRotationKey) return assignValue<double>(value, [&](double v) { setMapRotation(v); });
    if (key == kScaleKey) return assignValue<double>(value, [&](double v) { setMapScale(v); });
    if (key == kOffsetKey) return assignValue<graphics::Point>(value, [&](graphics::Point v) { setMapOffset(v); });
    return ui::Layer::setPropertyValue(key, value);
}

bool OVMapScrollViewAnimator::hasActiveAnimation(const ui::Layer& layer) {
    // A move still waiting for its delay counts as well, since its layer is added at once.
    for (const auto& sublayer : layer.sublayers())
        if (dynamic_cast<const OVMapScrollViewAnimator*>(sublayer.get())) return true;
    return false;
}

void OVMapScrollViewAnimator::cancelAnimators(ui::Layer& container) {
    // Collected first because removing a layer changes the list being walked; the shared pointers
    // also keep each animator alive after it has left the container.
    std::vector<std::shared_ptr<OVMapScrollViewAnimator>> running;
    for (const auto& sublayer : container.sublayers())
        if (auto animator = std::dynamic_pointer_cast<OVMapScrollViewAnimator>(sublayer)) running.push_back(animator);
    for (const auto& animator : running) {
        // Cleared before the animations are removed, so nothing of the cancelled move reaches the
        // delegate.
        animator->setAnimatorDelegate({});
        animator->removeFromSuperlayer();
        // Its animations stop unfinished, which completes its transaction.
        animator->removeAllAnimations();
    }
}

void OVMapScrollViewAnimator::addMoveAnimation(const std::string& key, ui::AnimatableValue from, ui::AnimatableValue to,
                                               double duration, double delay, bool& firstAdded) {
    auto animation = ui::BasicAnimation::animationWithKeyPath(key);
    animation->setDuration(duration);
    // Begin times are absolute media times: a delay of 0.5 at time 100 starts the animation at
    // 100.5.
    animation->setBeginTime(ui::currentMediaTime() + delay);
    animation->setFromValue(std::move(from));
    animation->setToValue(std::move(to));
    animation->setTimingFunction(ui::TimingFunction::functionWithName(ui::TimingFunctionName::EaseInEaseOut));
    animation->setFillMode(ui::FillMode::Forwards);
    // Just one animation of a move reports its end; otherwise a move changing all three values
    // would call animationDidFinish three times. shared_from_this needs the animator to be owned
    // by a shared pointer already.
    if (!firstAdded) {
        animation->setDelegate(std::static_pointer_cast<OVMapScrollViewAnimator>(shared_from_this()));
        firstAdded = true;
    }
    addAnimation(animation, key);
}

void OVMapScrollViewAnimator::animateWithDuration(double duration, double delay,
                                                  const std::weak_ptr<OVMapScrollViewAnimatorDelegate>& delegate,
                                                  double fromRotation, double toRotation, double fromScale,
                                                  double toScale, graphics::Point fromOffset, graphics::Point toOffset,
                                                  const ui::LayerPtr& containerLayer,
                                                  std::function<void()> completion) {
    foundation::assertMainThread();
    // Without a container the call ends here, and `completion` is not run.
    if (!containerLayer) return;
    // Has to come before the new animator is added, or that one would be cancelled too. A delayed
    // move leaves running ones alone, so several animators can share a container.
    if (delay == 0) cancelAnimators(*containerLayer);

    auto animator = std::make_shared<OVMapScrollViewAnimator>();
    animator->setFrame({0, -1, 1, 1});
    animator->setAnimatorDelegate(delegate);
    containerLayer->addSublayer(animator);

    ui::Transaction::begin();
    // Held weakly so that the block doesn't keep the layer alive; the container owns it.
    const std::weak_ptr<OVMapScrollViewAnimator> weakAnimator = animator;
    // Set before any animation is added, so that the block covers them all.
    ui::Transaction::setCompletionBlock([weakAnimator, completion = std::move(completion)] {
        if (const auto finished = weakAnimator.lock()) finished->removeFromSuperlayer();
        if (completion) completion();
    });
    bool firstAdded = false;
    if (fromRotation != toRotation) {
        const double target = shorterWayTarget(fromRotation, toRotation);
        // The model gets the adjusted target rather than `toRotation`, so it agrees with the value
        // the animation ends on.
        animator->setMapRotation(target);
        animator->addMoveAnimation(kRotationKey, fromRotation, target, duration, delay, firstAdded);
        animator->setAnimatingRotation(true);
    }
    if (fromOffset != toOffset) {
        animator->setMapOffset(toOffset);
        animator->addMoveAnimation(kOffsetKey, fromOffset, toOffset, duration, delay, firstAdded);
        animator->setAnimatingOffset(true);
    }
    if (fromScale != toScale) {
        animator->setMapScale(toScale);
        animator->addMoveAnimation(kScaleKey, fromScale, toScale, duration, delay, firstAdded);
        animator->setAnimatingScale(true);
    }
    ui::Transaction::commit();
}
