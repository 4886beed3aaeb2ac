#pragma once

#include "Platform/UI/Animation/Animation.h"

#include <optional>

namespace ui {

// An animation of one key path between two values. Its start and end come
// from whichever of from, to and by are set:
//   from and to: from → to;        from and by: from → from + by;
//   by and to: to − by → to;       from only: from → the current value;
//   to only: the current value → to;   by only: current → current + by;
//   none: the value shown before the change that ran it as an action → the
//   value the change set (added directly, it shows the current value).
// The current value is what the presentation holds for the key path before
// this animation applies (the model value, or an earlier animation's).
class BasicAnimation : public Animation {
public:
    BasicAnimation() = default;
    explicit BasicAnimation(std::string keyPath);
    static std::shared_ptr<BasicAnimation> animationWithKeyPath(std::string keyPath);

    const std::optional<AnimatableValue>& fromValue() const { return fromValue_; }
    void setFromValue(std::optional<AnimatableValue> value) { fromValue_ = std::move(value); }
    const std::optional<AnimatableValue>& toValue() const { return toValue_; }
    void setToValue(std::optional<AnimatableValue> value) { toValue_ = std::move(value); }
    const std::optional<AnimatableValue>& byValue() const { return byValue_; }
    void setByValue(std::optional<AnimatableValue> value) { byValue_ = std::move(value); }

    std::shared_ptr<Animation> copy() const override;
    void applyAt(Layer& layer, double time, double duration) const override;

protected:
    BasicAnimation(const BasicAnimation& other) = default;

    // How far from the start value to the end value it is at `time` into a
    // simple run of `duration`: the paced progress.
    virtual double fractionAt(double time, double duration) const;
    void prepareForAction(Layer& layer, const std::string& key, const AnimatableValue& previousValue) override;

private:
    // {start, end} given the current value.
    std::pair<AnimatableValue, AnimatableValue> endpoints(const AnimatableValue& current) const;

    std::optional<AnimatableValue> fromValue_;
    std::optional<AnimatableValue> toValue_;
    std::optional<AnimatableValue> byValue_;
    // For an action without values: the value shown before the change and
    // the value the change set.
    std::optional<AnimatableValue> shownBeforeChange_;
    std::optional<AnimatableValue> changedTo_;
};

} // namespace ui
