#pragma once

// Paths and point lists of the server's outline and route texts ("x0,y0,
// x1,y1,…" in map units), the engine polygon of an outline, polyline length
// and closest-point queries, and snapping of marker frames to pixels.

#include "Classes/Core/Helpers/OVEngineRecordPtr.h"
#include "EmbeddedLibs/DuzadoveZev/LKGeometry.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Point.h"
#include "Platform/Graphics/Rect.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Releases an engine polygon made by createPolygonWithUnitsPerMeter:
// LKPolygonDeinit, then the record itself (OVPolygonPtr is its owner).
using OVPolygonDeleter = OVEngineRecordDeleter<LKPolygon>;

// A path through the points of the text: a move-to, then line-tos; never
// closed. Numbers are decimal (sign, fraction, exponent) with whitespace
// allowed around numbers and commas. Reading stops silently at the first
// malformed piece, and a lone trailing x is ignored. Empty for none or "".
graphics::Path bezierPathWithPoints(const std::optional<std::string>& text);

// The points of the path in order: the point of each move-to and line-to,
// the control points and then the end point of each curve.
std::vector<graphics::Point> pointsArray(const graphics::Path& path);

// The engine polygon of the path's points, divided by units per metre; null
// when the path has no points.
OVPolygonPtr createPolygonWithUnitsPerMeter(const graphics::Path& path, double unitsPerMeter);

// The length of the polyline through pointsArray(path); 0 below two points.
double length(const graphics::Path& path);

// The point of the polyline through pointsArray(path) closest to `point`,
// with its distance, the distance along the line to it and the line's total
// length; each result is written when its pointer is not null. Of equally
// near segments the earlier wins. Without points: (0, 0), the largest finite
// double, 0, 0. With one point: that point, the distance to it, 0, 0.
void fromPoint(const graphics::Path& path, graphics::Point point, graphics::Point* closestPoint, double* distanceTo,
               double* distanceAlong, double* totalLength);

double OVDistanceBetweenTwoPoints(graphics::Point a, graphics::Point b);
double OVDistanceBetweenTwoPointsSquared(graphics::Point a, graphics::Point b);
// The point of segment ab nearest to p (a for a segment of zero length).
graphics::Point OVClosestPointAlongLineToPoint(graphics::Point a, graphics::Point b, graphics::Point p);
// Appends the element's points to `points` (the visitor of pointsArray).
void OV_ExtractCGPointToArray(std::vector<graphics::Point>& points, const graphics::PathElement& element);

// The rectangle with its origin floored to the main screen's pixel grid;
// the size is unchanged.
graphics::Rect OV_CGRectAdjustedToScreenPixels(const graphics::Rect& rect);
// The centre of a frame of `bounds` size around `center` with anchor point
// `anchor` (fractions of the size), after snapping the frame's origin.
graphics::Point OV_CGCenterPointAdjustedToScreenPixels(graphics::Point center, graphics::Point anchor,
                                                       const graphics::Rect& bounds);
// The same on a screen of `scale` pixels per point.
graphics::Point OV_CGCenterPointAdjustedToScreenPixels(graphics::Point center, graphics::Point anchor,
                                                       const graphics::Rect& bounds, double scale);
