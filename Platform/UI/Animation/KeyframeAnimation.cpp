/*
 * Works out what a key path should hold at a moment of a run and writes it into a layer. applyAt
 * turns elapsed time into a paced progress, and valueAt finds the interval of key times around it
 * and blends the two neighbouring values.
 */
#include "Platform/UI/Animation/KeyframeAnimation.h"

#include "Platform/UI/Animation/AnimationInterpolation.h"
#include "Platform/UI/Layers/Layer.h"

namespace ui {

KeyframeAnimation::KeyframeAnimation(std::string keyPath) { setKeyPath(std::move(keyPath)); }

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::animationWithKeyPath(std::string keyPath) {
    return std::make_shared<KeyframeAnimation>(std::move(keyPath));
}

std::shared_ptr<Animation> KeyframeAnimation::copy() const {
    return std::shared_ptr<KeyframeAnimation>(new KeyframeAnimation(*this));
}

std::vector<double> KeyframeAnimation::effectiveKeyTimes() const {
    // Discrete mode needs a closing time as well: three evenly spaced values get the times 0, 1/3,
    // 2/3 and 1, so the last one is held for a third too.
    const std::size_t count = calculationMode_ == CalculationMode::Discrete ? values_.size() + 1 : values_.size();
    if (keyTimes_.size() == count) return keyTimes_;
    std::vector<double> times;
    for (std::size_t i = 0; i < count; ++i) times.push_back(count > 1 ? double(i) / double(count - 1) : 0);
    return times;
}

std::optional<AnimatableValue> KeyframeAnimation::valueAt(double progress) const {
    if (values_.empty()) return std::nullopt;
    const std::vector<double> times = effectiveKeyTimes();
    if (calculationMode_ == CalculationMode::Discrete) {
        std::size_t index = 0;
        // The last value whose time has come wins; a progress before the first key time gives the
        // first value.
        for (std::size_t i = 0; i < values_.size(); ++i)
            if (progress >= times[i]) index = i;
        return values_[index];
    }
    if (values_.size() == 1 || progress <= times.front()) return values_.front();
    if (progress >= times.back()) return values_.back();
    // Stops at the last interval, so i + 1 stays a valid index. With times 0, 0.5 and 1, a
    // progress of 0.75 gives i = 1 and a local fraction of 0.5.
    std::size_t i = 0;
    while (i + 2 < times.size() && progress >= times[i + 1]) ++i;
    const double span = times[i + 1] - times[i];
    double local = span > 0 ? (progress - times[i]) / span : 1;
    if (i < timingFunctions_.size()) local = timingFunctions_[i].solve(local);
    return interpolation::interpolate(values_[i], values_[i + 1], local);
}

void KeyframeAnimation::applyAt(Layer& layer, double time, double duration) const {
    // Without a positive duration the run counts as complete, which also avoids dividing by zero.
    const auto value = valueAt(pacedProgress(duration > 0 ? time / duration : 1));
    if (value) layer.setValueForKeyPath(keyPath(), *value);
}

} // namespace ui
