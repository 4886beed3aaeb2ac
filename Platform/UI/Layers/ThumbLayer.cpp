#include "Platform/UI/Layers/ThumbLayer.h"

#include "Platform/UI/Animation/Transaction.h"

namespace ui {

ThumbLayer::ThumbLayer(double diameter) {
    // A layer of no view would animate these settings implicitly.
    Transaction::begin();
    Transaction::setDisableActions(true);
    setName("thumb");
    setBounds({0, 0, diameter, diameter});
    setCornerRadius(diameter / 2);
    setShadowColor(graphics::Color::black());
    setShadowOpacity(0.25);
    setShadowOffset({0, 3});
    setShadowRadius(3);
    Transaction::commit();
}

} // namespace ui
