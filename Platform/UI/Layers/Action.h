#pragma once

#include "Platform/UI/Layers/AnimatableValue.h"

#include <memory>
#include <string>

namespace ui {

class Layer;

// What a layer runs when one of its animatable properties changes: an
// animation that carries the layer from the previous value to the new one.
// Layers look their action up with Layer::actionForKey.
class Action {
public:
    virtual ~Action() = default;

    // `key` of `layer` has just changed from `previousValue` to the value
    // the layer now holds (its model value).
    virtual void runActionForKey(const std::string& key, Layer& layer, const AnimatableValue& previousValue) = 0;
};

using ActionPtr = std::shared_ptr<Action>;

} // namespace ui
