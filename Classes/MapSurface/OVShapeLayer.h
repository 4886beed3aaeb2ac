#pragma once

#include "Platform/UI/Layers/ShapeLayer.h"

#include <string>

// The shape layer of an overlay renderer: while `animates` is on, a change
// of its path animates from the shape on screen to the new one with the
// duration and timing function of the transaction the change is made in
// (unless that transaction disables actions, or the layer is in no layer
// tree yet). Every other change, and the path's while `animates` is off,
// runs the shape layer's standard action.
class OVShapeLayer : public ui::ShapeLayer {
public:
    OVShapeLayer() = default;
    ui::LayerPtr copyLayer() const override;

    bool animates() const { return animates_; }
    void setAnimates(bool animates) { animates_ = animates; }

protected:
    OVShapeLayer(const OVShapeLayer& other) = default;
    void didChangeValueForKey(const std::string& key, const ui::AnimatableValue& previousValue) override;

private:
    bool animates_ = false;
};
