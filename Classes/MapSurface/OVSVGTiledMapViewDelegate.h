#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Graphics/Size.h"

class OVSVGTiledMapView;

// What a tiled floor-plan view asks and tells its owner.
class OVSVGTiledMapViewDelegate {
public:
    virtual ~OVSVGTiledMapViewDelegate() = default;

    // The size in points of the view port that shows the map; asked at
    // every set-up of the tiles.
    virtual graphics::Size viewportSizeForSVGTiledMapView(OVSVGTiledMapView& view) = 0;
    // Once, after the floor plan arrived and was configured.
    virtual void SVGTiledMapViewDidLoad(OVSVGTiledMapView& /*view*/) {}
    // Once, when no floor plan came: the request's error, or a parse error
    // when the answer was not a readable SVG floor plan.
    virtual void SVGTiledMapView(OVSVGTiledMapView& /*view*/, const foundation::ErrorPtr& /*error*/) {}
};
