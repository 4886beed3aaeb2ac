#pragma once

#include "Platform/UI/Animation/Animation.h"

#include <vector>

namespace ui {

// How a keyframe animation goes from one value to the next.
enum class CalculationMode {
    Linear,   // interpolated between neighbouring values
    Discrete, // each value held until the next key time
};

// An animation of one key path through a list of values. Key times
// (fractions of the duration, rising from 0 to 1) place the values: one per
// value in linear mode, one more than the values in discrete mode; a list
// of another length spaces the values evenly. Timing functions, one per
// interval between values, pace each interval; the animation's own timing
// function paces the whole.
class KeyframeAnimation : public Animation {
public:
    KeyframeAnimation() = default;
    explicit KeyframeAnimation(std::string keyPath);
    static std::shared_ptr<KeyframeAnimation> animationWithKeyPath(std::string keyPath);

    const std::vector<AnimatableValue>& values() const { return values_; }
    void setValues(std::vector<AnimatableValue> values) { values_ = std::move(values); }
    const std::vector<double>& keyTimes() const { return keyTimes_; }
    void setKeyTimes(std::vector<double> keyTimes) { keyTimes_ = std::move(keyTimes); }
    const std::vector<TimingFunction>& timingFunctions() const { return timingFunctions_; }
    void setTimingFunctions(std::vector<TimingFunction> functions) { timingFunctions_ = std::move(functions); }
    CalculationMode calculationMode() const { return calculationMode_; }
    void setCalculationMode(CalculationMode mode) { calculationMode_ = mode; }

    std::shared_ptr<Animation> copy() const override;
    void applyAt(Layer& layer, double time, double duration) const override;
    // The value at `progress` (0…1 of a simple run, before the animation's
    // own timing function); none without values.
    std::optional<AnimatableValue> valueAt(double progress) const;

protected:
    KeyframeAnimation(const KeyframeAnimation& other) = default;

private:
    // The key time of each value (and the end, in discrete mode).
    std::vector<double> effectiveKeyTimes() const;

    std::vector<AnimatableValue> values_;
    std::vector<double> keyTimes_;
    std::vector<TimingFunction> timingFunctions_;
    CalculationMode calculationMode_ = CalculationMode::Linear;
};

} // namespace ui
