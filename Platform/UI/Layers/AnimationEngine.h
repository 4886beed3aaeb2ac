#pragma once

#include "Platform/UI/Layers/Action.h"

#include <memory>
#include <string>

namespace ui {

class Animation;
class Layer;
class View;

// The seam between the layer tree and the animation machinery. One engine
// is installed process-wide: DefaultAnimationEngine unless another is set
// with Layer::setAnimationEngine (a test installs its own with
// Layer::EngineScope); with none (nullptr), nothing animates:
// actions are none and a presentation layer equals its model.
// The layer tree keeps the attached animations (Layer::addAnimation …) and
// tells the engine; the engine decides timing, values and completion.
class AnimationEngine {
public:
    virtual ~AnimationEngine() = default;

    // The implicit action of a layer whose delegate gave no answer for `key`
    // (layers not owned by a view).
    virtual ActionPtr defaultActionForKey(Layer& layer, const std::string& key) {
        (void)layer;
        (void)key;
        return nullptr;
    }
    // The action of a view-owned layer's change of `key`: an animation while
    // a view animation block runs, none otherwise.
    virtual ActionPtr actionForView(View& view, Layer& layer, const std::string& key) {
        (void)view;
        (void)layer;
        (void)key;
        return nullptr;
    }
    // `animation` was attached to `layer` under `key`; `replaced` is the one
    // it displaced (nullptr when none), already detached.
    virtual void animationAdded(Layer& layer, const std::string& key, const std::shared_ptr<Animation>& animation,
                                const std::shared_ptr<Animation>& replaced) {
        (void)layer;
        (void)key;
        (void)animation;
        (void)replaced;
    }
    // `animation` was detached from `layer` by removeAnimationForKey or
    // removeAllAnimations (not by the engine itself).
    virtual void animationRemoved(Layer& layer, const std::string& key, const std::shared_ptr<Animation>& animation) {
        (void)layer;
        (void)key;
        (void)animation;
    }
    // Whether `view` passes touches by now (hit testing skips it): a view
    // animation that does not allow user interaction is running on it.
    virtual bool ignoresInteraction(const View& view) {
        (void)view;
        return false;
    }
    // Writes the values of `model`'s running animations, at the clock's
    // current time, into `presentation` (a copy of `model` whose changes run
    // no actions).
    virtual void applyAnimations(const Layer& model, Layer& presentation) {
        (void)model;
        (void)presentation;
    }
};

} // namespace ui
