/*
 * Shapes a plain layer into a shadowed disc, with settingUp_ keeping the constructor's own changes
 * from reaching Layer's handler.
 */
#include "Platform/UI/Layers/ThumbLayer.h"

namespace ui {

ThumbLayer::ThumbLayer(double diameter) {
    settingUp_ = true;
    setName("thumb");
    setBounds({0, 0, diameter, diameter});
    // Half the side makes the square a circle: 28 gives 14.
    setCornerRadius(diameter / 2);
    setShadowColor(graphics::Color::black());
    setShadowOpacity(0.25);
    setShadowOffset({0, 3});
    setShadowRadius(3);
    settingUp_ = false;
}

void ThumbLayer::didChangeValueForKey(const std::string& key, const AnimatableValue& previousValue) {
    if (settingUp_) return;
    Layer::didChangeValueForKey(key, previousValue);
}

} // namespace ui
