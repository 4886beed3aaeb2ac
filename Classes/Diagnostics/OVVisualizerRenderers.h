#pragma once

#include "Classes/Location/OVLocation.h"
#include "Classes/MapSurface/OVPathRenderer.h"

#include <vector>

struct LKContext;
struct LKMap;

// The live visualiser's drawing of what the positioning engine holds for
// one map, as path renderers in map points, in drawing order. An engine
// point (x, y) in metres is drawn at (x × u, y × u) and an engine distance d
// with length d × u, u being the map's units per metre; the dots' radii and
// the line width are in map points and not scaled.
//
// With the Kalman smoother and a filter on the map: the position's
// uncertainty ellipse, red, centred on the location's point and lying along
// the covariance's major direction, then a green 20-point dot at the raw
// locator fix of the last update. With the particle filter: the route
// graph in yellow when the map has one (segments, and a circle of radius 3
// around each node), then, once the filter ran on the map, a red circle of
// radius 1 per particle, a green circle of radius 6 per beacon heard in the
// last update, and a translucent circle of the modelled distance around each
// of the (up to) three strongest of those beacons that has a mean signal.
// Empty for any other smoother, and without a context or map.
std::vector<OVPathRendererPtr> OVVisualizerRenderers(const LKContext* context, const LKMap* map,
                                                     const OVLocation& location);
