#pragma once

#include "Platform/Foundation/Installable.h"
#include "Platform/UI/Layers/Action.h"

#include <memory>
#include <string>

namespace ui {

class Animation;
class Layer;
class View;

// The seam between the layer tree and the animation machinery. The layer
// tree reads one engine, process-wide, from AnimationEngine::Slot; while
// the slot is empty nothing animates: actions are none and a presentation
// layer equals its model. The layer tree never makes an engine itself: the
// animation side installs its default (DefaultAnimationEngine::
// installIfNoneChosen, which the first View and the first Animation made
// call), a host or a test installs another, or none, with
// Layer::setAnimationEngine. None is this base class, whose members animate
// nothing; the default never replaces it.
// The layer tree keeps the attached animations (Layer::addAnimation …) and
// tells the engine; the engine decides timing, values and completion.
class AnimationEngine {
public:
    // The engine the layer tree uses; empty until one is installed.
    using Slot = foundation::InstallableSlot<AnimationEngine>;

    virtual ~AnimationEngine() = default;

    // The implicit action of a layer whose delegate gave no answer for `key`
    // (layers not owned by a view).
    virtual ActionPtr defaultActionForKey(Layer& /*layer*/, const std::string& /*key*/) { return nullptr; }
    // The action of a view-owned layer's change of `key`: an animation while
    // a view animation block runs, none otherwise.
    virtual ActionPtr actionForView(View& /*view*/, Layer& /*layer*/, const std::string& /*key*/) { return nullptr; }
    // `animation` was attached to `layer` under `key`; `replaced` is the one
    // it displaced (nullptr when none), already detached.
    virtual void animationAdded(Layer& /*layer*/, const std::string& /*key*/,
                                const std::shared_ptr<Animation>& /*animation*/,
                                const std::shared_ptr<Animation>& /*replaced*/) {}
    // The begin time, speed or time offset of `animation`, attached to
    // `layer` under `key`, changed: its timing is resolved again from now.
    virtual void animationTimingChanged(Layer& /*layer*/, const std::string& /*key*/,
                                        const std::shared_ptr<Animation>& /*animation*/) {}
    // `animation` was detached from `layer` by removeAnimationForKey or
    // removeAllAnimations (not by the engine itself).
    virtual void animationRemoved(Layer& /*layer*/, const std::string& /*key*/,
                                  const std::shared_ptr<Animation>& /*animation*/) {}
    // Whether the view whose layer is `viewLayer` passes touches by now
    // (hit testing skips it): a view animation that does not allow user
    // interaction is running on it.
    virtual bool ignoresInteraction(const Layer& /*viewLayer*/) { return false; }
    // Whether an animation attached to `layer` still changes what it shows
    // (it runs, or waits for its begin time). One that has ended but stays
    // attached (not removed on completion) shows its last value for good.
    virtual bool isAnimating(const Layer& /*layer*/) { return false; }
    // Writes the values of `model`'s running animations, at the clock's
    // current time, into `presentation` (a copy of `model` whose changes run
    // no actions).
    virtual void applyAnimations(const Layer& /*model*/, Layer& /*presentation*/) {}
};

} // namespace ui
