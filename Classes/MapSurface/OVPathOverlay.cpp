/*
 * Builds map shapes and decides whether a tap hits them. The factories fill in two separate
 * descriptions, the path to draw and the points to test, and changing one later does not update
 * the other. pointInOverlay picks a test by kind: polylines and polygons first try a cached
 * bounding box and then walk their edges, while circles compare distances directly. The mutex
 * guards the points and the box, and the edge walks work on a copy so that it is not held
 * meanwhile.
 */
#include "Classes/MapSurface/OVPathOverlay.h"

#include "Classes/Core/Model/OVPlacemark.h"
#include "Platform/Graphics/Rect.h"

#include <cmath>
#include <limits>

namespace {

// The largest finite single-precision value, the corner of an empty box.
constexpr double kEmptyBoxCorner = std::numeric_limits<float>::max();

graphics::Path pathThroughPoints(const std::vector<graphics::Point>& points) {
    graphics::Path path;
    if (!points.empty()) path.addLines(points);
    return path;
}

// Every element point of the path in element order (control points included).
std::vector<graphics::Point> elementPoints(const graphics::Path& path) {
    std::vector<graphics::Point> points;
    for (const auto& element : path.elements())
        for (int i = 0; i < element.pointCount(); ++i) points.push_back(element.points[std::size_t(i)]);
    return points;
}

} // namespace

// The zero corners count as a measured box, so computeBoundingBox leaves them alone until
// setOverlayPoints empties the box.
OVPathOverlay::OVPathOverlay() : box_{} {}

OVPathOverlay::OVPathOverlay(std::optional<graphics::Path> path) : path_(std::move(path)), box_(emptyBox()) {}

std::shared_ptr<OVPathOverlay> OVPathOverlay::withPolylineOfPoints(const std::vector<graphics::Point>& points) {
    auto overlay = std::make_shared<OVPathOverlay>(pathThroughPoints(points));
    overlay->setOverlayType(kTypePolyline);
    overlay->setOverlayPoints(points);
    return overlay;
}

std::shared_ptr<OVPathOverlay> OVPathOverlay::withPolygonOfPoints(const std::vector<graphics::Point>& points) {
    graphics::Path path = pathThroughPoints(points);
    // Closes only the drawn path. The stored points do not repeat the first one, and pointInArea
    // adds the closing edge itself.
    if (!points.empty()) path.closeSubpath();
    auto overlay = std::make_shared<OVPathOverlay>(std::move(path));
    overlay->setOverlayType(kTypePolygon);
    overlay->setOverlayPoints(points);
    return overlay;
}

std::shared_ptr<OVPathOverlay> OVPathOverlay::withCircleOfCenter(graphics::Point center, double radius) {
    // The square around the circle: centre (10, 10) and radius 3 give origin (7, 7) and side 6.
    const graphics::Rect square{center.x - radius, center.y - radius, 2 * radius, 2 * radius};
    auto overlay = std::make_shared<OVPathOverlay>(graphics::Path::withEllipseInRect(square));
    overlay->setOverlayType(kTypeCircle);
    overlay->setOverlayPoints({center, {radius, radius}});
    return overlay;
}

std::shared_ptr<OVPathOverlay> OVPathOverlay::withPlacemark(const OVPlacemark& placemark) {
    std::optional<graphics::Path> outline;
    std::vector<graphics::Point> points;
    if (placemark.area()) {
        // A copy: the placemark's outline is shared by everyone who shows it.
        outline = *placemark.area();
        if (!outline->isEmpty()) outline->closeSubpath();
        points = elementPoints(*outline);
    }
    auto overlay = std::make_shared<OVPathOverlay>(std::move(outline));
    overlay->setOverlayType(kTypePolygon);
    overlay->setOverlayPoints(std::move(points));
    return overlay;
}

std::vector<graphics::Point> OVPathOverlay::overlayPoints() const {
    const foundation::MutexLock lock(mutex_);
    return overlayPoints_;
}

void OVPathOverlay::setOverlayPoints(std::vector<graphics::Point> points) {
    const foundation::MutexLock lock(mutex_);
    overlayPoints_ = std::move(points);
    // An empty box is the mark for "not measured", so the next box test goes through the new
    // points.
    box_ = emptyBox();
}

// Does not measure: before the first box test of new points this gives the empty box's corner, not
// the smallest coordinates.
graphics::Point OVPathOverlay::minPt() const {
    const foundation::MutexLock lock(mutex_);
    return box_.min;
}

// Any x other than the empty corner makes the box count as measured, so it is then kept as set
// until the points change.
void OVPathOverlay::setMinPt(graphics::Point point) {
    const foundation::MutexLock lock(mutex_);
    box_.min = point;
}

graphics::Point OVPathOverlay::maxPt() const {
    const foundation::MutexLock lock(mutex_);
    return box_.max;
}

// Does not mark the box as measured. If it was still empty, the later measurement starts from this
// corner and can only raise it.
void OVPathOverlay::setMaxPt(graphics::Point point) {
    const foundation::MutexLock lock(mutex_);
    box_.max = point;
}

OVPathOverlay::Box OVPathOverlay::emptyBox() {
    // The corners are inverted, minimum at the largest value and maximum at the lowest, so the
    // first point measured replaces both.
    return {{kEmptyBoxCorner, kEmptyBoxCorner}, {-kEmptyBoxCorner, -kEmptyBoxCorner}};
}

OVPathOverlay::Box OVPathOverlay::boundingBox() const {
    // Runs before the lock is taken here, because it locks the same mutex itself.
    computeBoundingBox();
    const foundation::MutexLock lock(mutex_);
    return box_;
}

// ---- Hit tests

bool OVPathOverlay::pointInOverlay(graphics::Point point, float tolerance) const {
    if (!userInteractionEnabled()) return false;
    switch (overlayType()) {
    case kTypePolyline: return pointOnPath(point, tolerance);
    case kTypePolygon: return pointInArea(point, tolerance);
    case kTypeCircle: return pointInCircle(point, tolerance);
    default: return false;
    }
}

void OVPathOverlay::computeBoundingBox() const {
    const foundation::MutexLock lock(mutex_);
    // Only min.x is looked at to tell whether the box is still empty. The comparison can be exact
    // because emptyBox writes this same constant.
    if (box_.min.x != kEmptyBoxCorner) return;
    for (const auto& point : overlayPoints_) {
        // Minimum and maximum are tested independently, since the first point has to set both.
        // Points (1, 5) and (3, 2) give the corners (1, 2) and (3, 5).
        if (point.x < box_.min.x) box_.min.x = point.x;
        if (point.x > box_.max.x) box_.max.x = point.x;
        if (point.y < box_.min.y) box_.min.y = point.y;
        if (point.y > box_.max.y) box_.max.y = point.y;
    }
}

bool OVPathOverlay::pointInBoundingBox(graphics::Point point, float tolerance) const {
    const Box box = boundingBox();
    const double t = tolerance;
    return box.min.x <= point.x + t && point.x - t <= box.max.x && box.min.y <= point.y + t && point.y - t <= box.max.y;
}

// A cheap rejection before the distance is worked out. Passing it is no hit yet: near a diagonal
// segment a point can lie within the widened box and still be too far away.
bool OVPathOverlay::segmentBoundingBoxTest(graphics::Point point, graphics::Point start, graphics::Point end,
                                           float tolerance) {
    const double t = tolerance;
    if (point.x + t < std::min(start.x, end.x)) return false;
    if (point.x - t > std::max(start.x, end.x)) return false;
    if (point.y + t < std::min(start.y, end.y)) return false;
    if (point.y - t > std::max(start.y, end.y)) return false;
    return true;
}

bool OVPathOverlay::segmentDistanceTest(graphics::Point point, graphics::Point start, graphics::Point end,
                                        float tolerance) {
    if (!segmentBoundingBoxTest(point, start, end, tolerance)) return false;
    const float dx = float(end.x - start.x);
    const float dy = float(end.y - start.y);
    const float lengthSquared = dx * dx + dy * dy;
    // Coinciding ends would make the division below divide by zero.
    if (lengthSquared == 0) return false;
    // The place of the nearest point along the line, 0 at the start and 1 at the end. For the
    // segment (0, 0) to (10, 0) and the point (4, 1), u is 40 / 100 = 0.4 and the squared distance
    // is 1, a hit with tolerance 2.
    float u = float((float(point.x - start.x) * dx + float(point.y - start.y) * dy) / lengthSquared);
    // Beyond an end, the end itself is nearest. On the same segment the point (13, 0) gives 1.3,
    // cut to 1, and is measured as 3 away.
    if (u > 1) u = 1;
    if (u < 0) u = 0;
    const float ex = float(start.x + u * dx - point.x);
    const float ey = float(start.y + u * dy - point.y);
    return tolerance * tolerance > ex * ex + ey * ey;
}

bool OVPathOverlay::pointOnPath(graphics::Point point, float tolerance) const {
    if (!pointInBoundingBox(point, tolerance)) return false;
    const auto points = overlayPoints();
    // Written as i + 1 < size because size() - 1 would wrap around for an empty list. A single
    // point has no segment and is never hit.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        if (segmentDistanceTest(point, points[i], points[i + 1], tolerance)) return true;
    return false;
}

std::int32_t OVPathOverlay::isLeft(graphics::Point point, graphics::Point start, graphics::Point end) {
    // The sign of the product itself: the edges of a polygon a few map
    // points across give products well below 1.
    const double cross = (end.x - start.x) * (point.y - start.y) - (point.x - start.x) * (end.y - start.y);
    return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
}

int OVPathOverlay::windingNumberForSegment(graphics::Point point, graphics::Point start, graphics::Point end) {
    // Each edge includes its lower end and excludes its upper one, so a corner shared by two
    // rising edges counts once, and horizontal edges add nothing.
    if (start.y <= point.y && point.y < end.y) return isLeft(point, start, end) > 0 ? 1 : 0;
    if (end.y <= point.y && point.y < start.y) return isLeft(point, start, end) < 0 ? -1 : 0;
    return 0;
}

bool OVPathOverlay::pointInArea(graphics::Point point, float tolerance) const {
    if (!pointInBoundingBox(point, tolerance)) return false;
    const auto points = overlayPoints();
    // For the square (0, 0), (4, 0), (4, 4), (0, 4) and the point (2, 2), only the rising edge at
    // x = 4 has the point on its counting side and adds 1, so the point is inside.
    int winding = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        winding += windingNumberForSegment(point, points[i], points[i + 1]);
    // The edge from the last point back to the first. If the list already repeats its first point,
    // this edge has no height and adds 0.
    if (!points.empty()) winding += windingNumberForSegment(point, points.back(), points.front());
    return winding != 0;
}

// Skips the bounding box, because the second point holds the radius and is no position: centre
// (100, 100) with radius 5 would give a box from (5, 5) to (100, 100).
bool OVPathOverlay::pointInCircle(graphics::Point point, float tolerance) const {
    const auto points = overlayPoints();
    if (points.size() != 2) return false;
    const graphics::Point center = points[0];
    const double reach = points[1].x + double(tolerance);
    // Compares squares, so no root is needed. With radius 5 and tolerance 1 the reach is 6: a
    // point 5.5 away gives 30.25 - 36, a hit, and one exactly 6 away gives 0, a miss.
    const float d = float((point.x - center.x) * (point.x - center.x) + (point.y - center.y) * (point.y - center.y) -
                          reach * reach);
    return d < 0;
}
