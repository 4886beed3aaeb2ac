#pragma once

#include "Platform/UI/Layers/AnimatableValue.h"

#include <optional>
#include <string>
#include <utility>

namespace ui::keypath {

// "bounds.size.width" → {"bounds", "size.width"}; "opacity" → {"opacity", ""}.
std::pair<std::string, std::string> split(const std::string& keyPath);

// The part `path` of `value`: "x" and "y" of a point; "width" and "height"
// of a size; "origin", "size" and their parts of a rectangle; of a
// transform "rotation" or "rotation.z" (radians about z), "scale" (the mean
// of the three scales), "scale.x/y/z", "scale.xy" (the mean of x and y;
// setting it sets both), "translation" (a size) and
// "translation.x/y/z". nullopt when the value has no such part.
std::optional<AnimatableValue> component(const AnimatableValue& value, const std::string& path);

// `value` with the part `path` replaced by `part`; nullopt when the value
// has no such part or `part` is of the wrong kind. A transform part is set
// on the transform taken apart into scale, rotation about z and
// translation, and put together again in that order.
std::optional<AnimatableValue> withComponent(const AnimatableValue& value, const std::string& path,
                                             const AnimatableValue& part);

} // namespace ui::keypath
