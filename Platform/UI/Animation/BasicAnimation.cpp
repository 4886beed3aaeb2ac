/*
 * Works out a start and an end value for one key path and writes the value between them into a
 * presentation layer. applyAt reads the current value, endpoints fills in whichever ends were not
 * set, and fractionAt, which subclasses can override, says how far along to go. When the animation
 * runs as an action, prepareForAction must come first to record the values around the change.
 */
#include "Platform/UI/Animation/BasicAnimation.h"

#include "Platform/UI/Animation/AnimationInterpolation.h"
#include "Platform/UI/Layers/KeyPath.h"
#include "Platform/UI/Layers/Layer.h"

namespace ui {

BasicAnimation::BasicAnimation(std::string keyPath) { setKeyPath(std::move(keyPath)); }

std::shared_ptr<BasicAnimation> BasicAnimation::animationWithKeyPath(std::string keyPath) {
    return std::make_shared<BasicAnimation>(std::move(keyPath));
}

std::shared_ptr<Animation> BasicAnimation::copy() const {
    return std::shared_ptr<BasicAnimation>(new BasicAnimation(*this));
}

std::pair<AnimatableValue, AnimatableValue> BasicAnimation::endpoints(const AnimatableValue& current) const {
    using interpolation::add;
    using interpolation::subtract;
    if (fromValue_ && toValue_) return {*fromValue_, *toValue_};
    // Kinds that cannot be added fall back to the start value, so the animation holds still.
    if (fromValue_ && byValue_) return {*fromValue_, add(*fromValue_, *byValue_).value_or(*fromValue_)};
    if (byValue_ && toValue_) return {subtract(*toValue_, *byValue_).value_or(*toValue_), *toValue_};
    if (fromValue_) return {*fromValue_, current};
    if (toValue_) return {current, *toValue_};
    if (byValue_) return {current, add(current, *byValue_).value_or(current)};
    // Both stored values are empty unless prepareForAction ran; start and end are then the current
    // value.
    return {shownBeforeChange_.value_or(current), changedTo_.value_or(current)};
}

void BasicAnimation::applyAt(Layer& layer, double time, double duration) const {
    const auto current = layer.valueForKeyPath(keyPath());
    if (!current) return;
    const auto [start, end] = endpoints(*current);
    layer.setValueForKeyPath(keyPath(), interpolation::interpolate(start, end, fractionAt(time, duration)));
}

double BasicAnimation::fractionAt(double time, double duration) const {
    // A run without length counts as finished, which also avoids dividing by zero.
    return pacedProgress(duration > 0 ? time / duration : 1);
}

void BasicAnimation::prepareForAction(Layer& layer, const std::string& key, const AnimatableValue& previousValue) {
    if (fromValue_ || toValue_ || byValue_) return;
    const auto [property, part] = keypath::split(keyPath());
    // Starting from the displayed value lets a change made during a running animation continue
    // from what is visible.
    const AnimatableValue shown = displayedValueForKey(layer, key, previousValue);
    // For key "position" and key path "position.x", this keeps only the x part. A key path on
    // another property has no earlier value here, so endpoints uses the current one.
    shownBeforeChange_ = property == key ? keypath::component(shown, part) : std::nullopt;
    changedTo_ = layer.valueForKeyPath(keyPath());
}

} // namespace ui
