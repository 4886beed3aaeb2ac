/*
 * Settles one zoom level's drawing limits entirely at construction, from level, map scale and
 * viewport, leaving early when the viewport is empty.
 */
#include "Classes/MapSurface/OVSVGLayerStyleLimitation.h"

#include "Classes/MapSurface/OVHillCurve.h"
#include "Platform/Graphics/Rect.h"

#include <cmath>

OVSVGLayerStyleLimitation::OVSVGLayerStyleLimitation(const std::string&, std::int32_t zoomLevel, double mapScale,
                                                     double, graphics::Size viewport) {
    if (graphics::Rect({0, 0}, viewport).isEmpty()) {
        layerIsDisabled_ = true;
        return;
    }
    const double diagonal = std::hypot(2 * viewport.width, 2 * viewport.height);
    // A 300 by 400 viewport gives diagonal 1000: a product of 800 yields 0.8, while 500 yields
    // 0.5, raised to 0.6 below.
    lineWidthScale_ = 1 / (diagonal / (OV_rhill2d(zoomLevel) * mapScale));
    if (0.6 > lineWidthScale_) lineWidthScale_ = 0.6;
    textureIsDisabled_ = zoomLevel > 1;
}
