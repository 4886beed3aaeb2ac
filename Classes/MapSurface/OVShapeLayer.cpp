#include "Classes/MapSurface/OVShapeLayer.h"

#include "Platform/UI/Animation/BasicAnimation.h"
#include "Platform/UI/Animation/TimingFunction.h"
#include "Platform/UI/Animation/Transaction.h"

ui::LayerPtr OVShapeLayer::copyLayer() const { return ui::LayerPtr(new OVShapeLayer(*this)); }

void OVShapeLayer::didChangeValueForKey(const std::string& key, const ui::AnimatableValue& previousValue) {
    // A layer in no tree has shown nothing to animate from.
    if (key != "path" || !animates_ || isPresentationCopy() || !superlayer()) {
        ui::ShapeLayer::didChangeValueForKey(key, previousValue);
        return;
    }
    if (needsDisplayForKey(key)) setNeedsDisplay();
    if (ui::Transaction::disableActions()) return;
    // No from or to value: it runs from what the layer showed to the new path.
    auto animation = ui::BasicAnimation::animationWithKeyPath("path");
    animation->setDuration(ui::Transaction::animationDuration());
    animation->setTimingFunction(ui::Transaction::animationTimingFunction().value_or(
        ui::TimingFunction::functionWithName(ui::TimingFunctionName::Default)));
    animation->runActionForKey(key, *this, previousValue);
}
