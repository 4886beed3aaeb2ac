#pragma once

#include "Platform/UI/Layers/Layer.h"

namespace ui {

// The round knob of a switch or slider: a circle of the given diameter
// with the platform's soft drop shadow, named "thumb". Its colour and
// position are its control's.
class ThumbLayer : public Layer {
public:
    explicit ThumbLayer(double diameter);

protected:
    // The settings the constructor makes run no actions: a layer that has
    // shown nothing has nothing to animate from.
    void didChangeValueForKey(const std::string& key, const AnimatableValue& previousValue) override;

private:
    bool settingUp_ = false;
};

} // namespace ui
