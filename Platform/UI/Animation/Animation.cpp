/*
 * Turns the time since an animation began into a position within one forward pass, and runs
 * animations as layer actions. simpleTime() takes the total length from activeDuration(), then
 * applies fill mode, repeats and autoreversal; pacedProgress() bends a progress value through the
 * timing function, if there is one.
 */
#include "Platform/UI/Animation/Animation.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Layers/KeyPath.h"
#include "Platform/UI/Layers/Layer.h"

#include <algorithm>
#include <cmath>

namespace ui {

double currentMediaTime() { return foundation::Clock::current()->uptime(); }

Animation::Animation() { DefaultAnimationEngine::installIfNoneChosen(); }

Animation::~Animation() = default;

// A positive repeat count wins over a repeat duration. With duration 2, autoreversal and a count
// of 1.5, the cycle is 4 and the result 6.
double Animation::activeDuration(double duration) const {
    const double cycle = duration * (autoreverses_ ? 2 : 1);
    if (cycle <= 0) return 0;
    if (repeatCount_ > 0) return cycle * repeatCount_;
    if (repeatDuration_ > 0) return repeatDuration_;
    return cycle;
}

std::optional<double> Animation::simpleTime(double localTime, double duration) const {
    const bool fillsBackwards = fillMode_ == FillMode::Backwards || fillMode_ == FillMode::Both;
    const bool fillsForwards = fillMode_ == FillMode::Forwards || fillMode_ == FillMode::Both;
    if (localTime < 0) return fillsBackwards ? std::optional<double>(0.0) : std::nullopt;
    const double active = activeDuration(duration);
    // Must come before the division by the cycle below, which would be zero here.
    if (duration <= 0) return fillsForwards ? std::optional<double>(0.0) : std::nullopt;
    const double cycle = duration * (autoreverses_ ? 2 : 1);
    double within;
    // Within a nanosecond of the end counts as the end (the engine wakes
    // that early so that rounding in the clock's sums cannot delay an end).
    if (localTime >= active - 1e-9) {
        if (!fillsForwards) return std::nullopt;
        // Where the last repetition stopped: a whole number of cycles ends
        // at the end of a cycle, not at the start of the next one.
        const double cycles = active / cycle;
        // The fraction of a cycle at which the animation stops. Duration 2 with a count of 1.5
        // gives 0.5, so it rests at 1; a count of 2 gives 0, which is taken as a full cycle and
        // rests at 2. Rounding can also leave a whole count just below 1, hence the test at both
        // ends.
        const double part = cycles - std::floor(cycles);
        within = part < 1e-9 || part > 1 - 1e-9 ? cycle : part * cycle;
    } else {
        within = std::fmod(localTime, cycle);
    }
    // The second half of an autoreversing cycle runs backwards: with duration 2, 3 maps to 1 and
    // the cycle's end at 4 maps to 0.
    if (autoreverses_ && within > duration) return 2 * duration - within;
    return std::min(within, duration);
}

std::vector<std::string> Animation::animatedKeys() const { return {keypath::split(keyPath_).first}; }

bool Animation::animatesKey(const std::string& key) const {
    const auto keys = animatedKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void Animation::runActionForKey(const std::string& key, Layer& layer, const AnimatableValue& previousValue) {
    // Works on a copy, so the key path filled in for this key is not left on the action object.
    // The key path is set before prepareForAction(), so overrides can rely on it.
    const auto animation = copy();
    if (animation->keyPath().empty()) animation->setKeyPath(key);
    animation->prepareForAction(layer, key, previousValue);
    layer.addAnimation(animation, key);
}

AnimatableValue Animation::displayedValueForKey(const Layer& layer, const std::string& key,
                                                const AnimatableValue& modelValue) {
    // An animation of the key only decides that the presentation layer is asked; the value comes
    // from that layer, not from the animation found. Without such an animation, or without a
    // presented value, the model value stands.
    for (const auto& name : layer.animationKeys()) {
        const auto animation = layer.animationForKey(name);
        if (!animation || !animation->animatesKey(key)) continue;
        const auto shown = layer.presentationLayer()->valueForKeyPath(key);
        return shown ? *shown : modelValue;
    }
    return modelValue;
}

double Animation::pacedProgress(double progress) const {
    return timingFunction_ ? timingFunction_->solve(progress) : progress;
}

void Animation::prepareForAction(Layer& /*layer*/, const std::string& /*key*/,
                                 const AnimatableValue& /*previousValue*/) {}

} // namespace ui
