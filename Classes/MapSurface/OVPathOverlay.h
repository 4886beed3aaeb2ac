#pragma once

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Graphics/Path.h"
#include "Platform/Graphics/Point.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class OVPlacemark;

// A vector shape drawn above the floor plan, in map points: the path that
// is drawn, the kind of shape and the points that define it, and the tap
// hit tests. Kinds: kTypePath (drawn, never hit), kTypePolyline, kTypePolygon
// and kTypeCircle (the centre, then a point whose x and y hold the radius).
//
// Every initialiser leaves userInteractionEnabled off: a shape is hit only
// once a caller turns it on. The bounding box of the points is computed at
// the first box test and kept until the points change.
class OVPathOverlay : public foundation::Object {
public:
    static constexpr std::int64_t kTypePath = 0;
    static constexpr std::int64_t kTypePolyline = 1;
    static constexpr std::int64_t kTypePolygon = 2;
    static constexpr std::int64_t kTypeCircle = 3;

    // No path, kind kTypePath, no points; the box corners are zero.
    OVPathOverlay();
    // The given path (none allowed), kind kTypePath, no points, an empty box.
    explicit OVPathOverlay(std::optional<graphics::Path> path);

    // A line from the first point through the others (an empty path for no points).
    static std::shared_ptr<OVPathOverlay> withPolylineOfPoints(const std::vector<graphics::Point>& points);
    // The polyline, closed.
    static std::shared_ptr<OVPathOverlay> withPolygonOfPoints(const std::vector<graphics::Point>& points);
    // The circle about `center`; its points are the centre and (radius, radius).
    static std::shared_ptr<OVPathOverlay> withCircleOfCenter(graphics::Point center, double radius);
    // A polygon of the placemark's area outline, closed; its points are the
    // outline's element points (the control polygon of a curved outline).
    // The placemark's own outline is left as it is. A placemark without an
    // area gives a polygon with no path and no points.
    static std::shared_ptr<OVPathOverlay> withPlacemark(const OVPlacemark& placemark);

    bool userInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    const std::optional<graphics::Path>& path() const { return path_; }
    void setPath(std::optional<graphics::Path> path) { path_ = std::move(path); }
    std::int64_t overlayType() const { return overlayType_; }
    void setOverlayType(std::int64_t type) { overlayType_ = type; }
    std::vector<graphics::Point> overlayPoints() const;
    // Also forgets the bounding box, so that the next test measures the new points.
    void setOverlayPoints(std::vector<graphics::Point> points);
    graphics::Point minPt() const;
    void setMinPt(graphics::Point point);
    graphics::Point maxPt() const;
    void setMaxPt(graphics::Point point);

    // Whether a tap at `point` (map points) within `tolerance` (map points)
    // hits the shape.
    bool pointInOverlay(graphics::Point point, float tolerance) const;

    // ---- The steps of the hit tests
    // Measures the box of the points unless it is known.
    void computeBoundingBox() const;
    // Within the box widened by the tolerance (edges included); never for an empty box.
    bool pointInBoundingBox(graphics::Point point, float tolerance) const;
    static bool segmentBoundingBoxTest(graphics::Point point, graphics::Point start, graphics::Point end,
                                       float tolerance);
    // Nearer than the tolerance to the segment (exactly at it is not); a
    // segment whose ends coincide is never hit.
    static bool segmentDistanceTest(graphics::Point point, graphics::Point start, graphics::Point end, float tolerance);
    bool pointOnPath(graphics::Point point, float tolerance) const;
    // The sign of the cross product of the edge with the way to the point:
    // 1 when the point lies left of the edge, −1 right of it, 0 on its line.
    static std::int32_t isLeft(graphics::Point point, graphics::Point start, graphics::Point end);
    // What the edge adds to the winding number of the point: −1, 0 or 1.
    static int windingNumberForSegment(graphics::Point point, graphics::Point start, graphics::Point end);
    // Inside by the non-zero rule; the tolerance widens only the box test.
    bool pointInArea(graphics::Point point, float tolerance) const;
    bool pointInCircle(graphics::Point point, float tolerance) const;

private:
    struct Box {
        graphics::Point min;
        graphics::Point max;
    };
    static Box emptyBox();
    Box boundingBox() const;

    std::atomic<bool> userInteractionEnabled_{false};
    std::optional<graphics::Path> path_;
    std::atomic<std::int64_t> overlayType_{kTypePath};
    // Each accessor of the points and of the box is atomic by itself.
    mutable foundation::Mutex mutex_;
    std::vector<graphics::Point> overlayPoints_ GUARDED_BY(mutex_);
    mutable Box box_ GUARDED_BY(mutex_);
};

using OVPathOverlayPtr = std::shared_ptr<OVPathOverlay>;
