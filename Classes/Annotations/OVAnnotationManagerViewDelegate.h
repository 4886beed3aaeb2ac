#pragma once

#include "Classes/Annotations/OVAnnotationViewDelegate.h"
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/UI/Views/View.h"

#include <memory>

class OVAnnotationManager;

// The annotation manager's geometry source (the floor-plan content view),
// which also hears the marker views' drag-state changes.
class OVAnnotationManagerViewDelegate : public OVAnnotationViewDelegate {
public:
    // The view whose bounds are the visible area.
    virtual ui::ViewPtr viewportForAnnotationManager(OVAnnotationManager& manager) = 0;
    // Zoom scale and rotation of the floor plan (no translation), from map
    // units to the viewport.
    virtual graphics::AffineTransform contentTransformForAnnotationManager(OVAnnotationManager& manager) = 0;
    // The map zoom level of the current zoom scale.
    virtual double zoomLevelForAnnotationManager(OVAnnotationManager& manager) = 0;
};
