#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Size.h"

#include <cstdint>
#include <string>

// What a floor-plan group draws at one drawing zoom level: whether it is
// drawn at all, whether its textures are, and how much its line width is
// scaled. Only the layer and texture flags are ever set; the other four
// stay off.
class OVSVGLayerStyleLimitation : public foundation::Object {
public:
    // Computes the record of `zoomLevel` for a map scale (map units per
    // metre) and a viewport in points; the group name and the map size are
    // not used. An empty viewport disables the layer (line-width scale 0,
    // textures on). Otherwise the line-width scale is OV_rhill2d(level) ×
    // mapScale over the diagonal of twice the viewport, at least 0.6, and
    // textures are drawn at levels 0 and 1 only.
    OVSVGLayerStyleLimitation(const std::string& groupName, std::int32_t zoomLevel, double mapScale, double mapSize,
                              graphics::Size viewport);

    bool shadowIsDisabled() const { return shadowIsDisabled_; }
    bool textureIsDisabled() const { return textureIsDisabled_; }
    bool strokeIsDisabled() const { return strokeIsDisabled_; }
    bool layerIsDisabled() const { return layerIsDisabled_; }
    bool fillIsDisabled() const { return fillIsDisabled_; }
    bool opacityIsDisabled() const { return opacityIsDisabled_; }
    double lineWidthScale() const { return lineWidthScale_; }
    void setLineWidthScale(double scale) { lineWidthScale_ = scale; }

private:
    bool shadowIsDisabled_ = false;
    bool textureIsDisabled_ = false;
    bool strokeIsDisabled_ = false;
    bool layerIsDisabled_ = false;
    bool fillIsDisabled_ = false;
    bool opacityIsDisabled_ = false;
    double lineWidthScale_ = 0;
};
