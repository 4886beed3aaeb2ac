/*
 * Checks the geometry of path overlays: which points hit a polyline, polygon, circle or placemark
 * area, and which points, path and type each factory function stores. The main test is a table
 * whose entries build a fresh overlay for each case, so no case sees a bounding box measured by
 * another. A hit needs user interaction switched on and a known type; the tolerance widens lines
 * and circles but not polygons. Later tests call the sign and winding helpers directly and follow
 * the bounding box, which is measured only when a hit test needs it.
 */
#include "Classes/MapSurface/OVPathOverlay.h"

#include "Classes/Core/Model/OVPlacemark.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

using graphics::Path;
using graphics::Point;

namespace {

// Changes the given overlay and returns the same pointer, so a factory call can be wrapped in one
// expression. Overlays from the factories ignore taps until this flag is set.
std::shared_ptr<OVPathOverlay> tappable(std::shared_ptr<OVPathOverlay> overlay) {
    overlay->setUserInteractionEnabled(true);
    return overlay;
}

// The placemark is a local that is gone on return, so the overlay must not keep anything that
// points into it. Passing nullopt gives a placemark without an area.
std::shared_ptr<OVPathOverlay> placemarkOverlay(const std::optional<Path>& area) {
    OVPlacemark placemark;
    placemark.setArea(area);
    return OVPathOverlay::withPlacemark(placemark);
}

// Mixes a line, a quadratic and a cubic curve, and has no closing element. The quadratic curve
// reaches only x 15 although its control point lies at x 20. A point such as (17, 5.2) is
// therefore outside the drawn curve but inside the polygon through the control points.
Path curvedOutline() {
    Path path;
    path.moveTo({0, 0});
    path.lineTo({10, 0});
    path.quadCurveTo({20, 5}, {10, 10});
    path.curveTo({8, 12}, {2, 12}, {0, 10});
    return path;
}

} // namespace

TEST(OVPathOverlayTest, HitTestsOfEveryKindOfShape) {
    const std::vector<Point> zigzag{{0, 0}, {10, 0}, {10, 10}};
    const std::vector<Point> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // A triangle one map point across: its cross products stay below 1.
    const std::vector<Point> smallTriangle{{0, 0}, {1, 0}, {0, 1}};
    // At the middle, (5.25, 5.25), the cross product with each edge is 0.5 * 0.25 = 0.125 in size.
    // Cut to a whole number it would be 0, and the point would seem to lie on every edge.
    const std::vector<Point> tinySquare{{5, 5}, {5.5, 5}, {5.5, 5.5}, {5, 5.5}};
    // Two loops that cross at (5, 5).
    const std::vector<Point> bowTie{{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    // A five-pointed star drawn in one line: its middle winds twice.
    const std::vector<Point> star{{10, 0}, {15.88, 18.09}, {0.49, 6.91}, {19.51, 6.91}, {4.12, 18.09}};
    // The lambdas that capture take the point lists above by reference, so those lists must live
    // until the loop at the end has run.
    const struct Case {
        const char* name;
        std::function<std::shared_ptr<OVPathOverlay>()> make;
        Point point;
        float tolerance;
        bool hit;
    } cases[] = {
        {"plain path",
         [] {
             // Built from a bare path and not by a factory, the overlay takes no hits, even in the
             // middle of its rectangle.
             return tappable(std::make_shared<OVPathOverlay>(Path::withRect({0, 0, 10, 10})));
         },
         {5, 5},
         5,
         false},
        {"plain init", [] { return tappable(std::make_shared<OVPathOverlay>()); }, {0, 0}, 5, false},
        {"polyline not tappable", [&] { return OVPathOverlay::withPolylineOfPoints(zigzag); }, {5, 0}, 2, false},
        {"on a polyline segment",
         [&] { return tappable(OVPathOverlay::withPolylineOfPoints(zigzag)); },
         {5, 1},
         2,
         true},
        {"on the second segment",
         [&] { return tappable(OVPathOverlay::withPolylineOfPoints(zigzag)); },
         {11, 5},
         2,
         true},
        {"exactly at the tolerance",
         [&] { return tappable(OVPathOverlay::withPolylineOfPoints(zigzag)); },
         {5, 2},
         2,
         false},
        {"just inside the tolerance",
         [&] { return tappable(OVPathOverlay::withPolylineOfPoints(zigzag)); },
         {5, 1.999f},
         2,
         true},
        {"past the end of the line",
         [&] { return tappable(OVPathOverlay::withPolylineOfPoints(zigzag)); },
         {-3, 0},
         2,
         false},
        {"polyline of one point",
         [] {
             // One point makes no segment, so even a tap exactly on it misses.
             return tappable(OVPathOverlay::withPolylineOfPoints({{1, 1}}));
         },
         {1, 1},
         5,
         false},
        {"polyline of no points", [] { return tappable(OVPathOverlay::withPolylineOfPoints({})); }, {0, 0}, 5, false},
        {"zero-length segment",
         [] {
             // The tap is 1 away and the tolerance is 2, but a segment without length does not
             // count as a line to hit.
             return tappable(OVPathOverlay::withPolylineOfPoints({{0, 0}, {0, 0}}));
         },
         {-1, 0},
         2,
         false},
        {"zero-length segment beside a segment",
         [] {
             // The same tap now hits, because it is 1 away from the segment that runs from (0, 0)
             // to (0, 50). The empty segment before it must neither end the search nor spoil the
             // result.
             return tappable(OVPathOverlay::withPolylineOfPoints({{0, 0}, {0, 0}, {0, 50}}));
         },
         {-1, 0},
         2,
         true},
        {"inside a polygon", [&] { return tappable(OVPathOverlay::withPolygonOfPoints(square)); }, {5, 5}, 0, true},
        {"polygon not tappable", [&] { return OVPathOverlay::withPolygonOfPoints(square); }, {5, 5}, 0, false},
        {"outside a polygon within the tolerance",
         [&] { return tappable(OVPathOverlay::withPolygonOfPoints(square)); },
         {11, 5},
         2,
         false},
        {"outside a polygon", [&] { return tappable(OVPathOverlay::withPolygonOfPoints(square)); }, {15, 5}, 20, false},
        {"inside a small triangle",
         [&] { return tappable(OVPathOverlay::withPolygonOfPoints(smallTriangle)); },
         {0.2, 0.2},
         0,
         true},
        {"outside a small triangle",
         [&] { return tappable(OVPathOverlay::withPolygonOfPoints(smallTriangle)); },
         {0.6, 0.6},
         0.5f,
         false},
        {"inside a half-point square",
         [&] { return tappable(OVPathOverlay::withPolygonOfPoints(tinySquare)); },
         {5.25, 5.25},
         0,
         true},
        {"left loop of a bow tie",
         [&] { return tappable(OVPathOverlay::withPolygonOfPoints(bowTie)); },
         {2, 5},
         0,
         true},
        {"notch of a bow tie", [&] { return tappable(OVPathOverlay::withPolygonOfPoints(bowTie)); }, {5, 1}, 0, false},
        {"middle of a star", [&] { return tappable(OVPathOverlay::withPolygonOfPoints(star)); }, {10, 10}, 0, true},
        {"tip of a star", [&] { return tappable(OVPathOverlay::withPolygonOfPoints(star)); }, {10, 3}, 0, true},
        {"between the tips of a star",
         [&] { return tappable(OVPathOverlay::withPolygonOfPoints(star)); },
         {17, 3},
         0,
         false},
        {"circle, inside the tolerance",
         [] {
             // The limit is radius plus tolerance, 10 + 2 = 12, so 11.9 hits.
             return tappable(OVPathOverlay::withCircleOfCenter({0, 0}, 10));
         },
         {11.9, 0},
         2,
         true},
        {"circle, at the tolerance",
         [] {
             // The comparison is strict: a distance of exactly 12 is already a miss, as it is for
             // lines at their tolerance.
             return tappable(OVPathOverlay::withCircleOfCenter({0, 0}, 10));
         },
         {12, 0},
         2,
         false},
        {"circle not tappable",
         [] {
             return OVPathOverlay::withCircleOfCenter({0, 0}, 10);
         },
         {0, 0},
         2,
         false},
        {"circle that lost its radius",
         [] {
             auto circle = tappable(OVPathOverlay::withCircleOfCenter({0, 0}, 10));
             // A circle keeps its centre as the first point and its radius in the second. With the
             // second gone there is nothing to measure against, so even the centre misses, and the
             // hit test must not read past the end of the list.
             circle->setOverlayPoints({{0, 0}});
             return circle;
         },
         {0, 0},
         2,
         false},
        {"placemark area",
         [] {
             return tappable(placemarkOverlay(Path::withRect({0, 0, 10, 10})));
         },
         {5, 5},
         0,
         true},
        {"curved placemark area, inside its control polygon",
         [] { return tappable(placemarkOverlay(curvedOutline())); },
         {17, 5.2},
         0,
         true},
        {"placemark without an area", [] { return tappable(placemarkOverlay(std::nullopt)); }, {0, 0}, 100, false},
        {"unknown kind",
         [&] {
             auto overlay = tappable(OVPathOverlay::withPolygonOfPoints(square));
             // The points still form a square around the tap, so only the type, which matches no
             // known kind, turns the hit into a miss.
             overlay->setOverlayType(7);
             return overlay;
         },
         {5, 5},
         0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.make()->pointInOverlay(c.point, c.tolerance), c.hit);
    }
}

TEST(OVPathOverlayTest, ACrossProductBelowOneStillCountsByItsSign) {
    // The point is 0.5 above a line of length 1, so the cross product is 1 * 0.5 - 0.2 * 0 = 0.5.
    // It is reported as 1; rounding toward zero would wrongly put the point on the line.
    EXPECT_EQ(OVPathOverlay::isLeft({0.2, 0.5}, {0, 0}, {1, 0}), 1);
    EXPECT_EQ(OVPathOverlay::isLeft({0.2, -0.5}, {0, 0}, {1, 0}), -1);
    EXPECT_EQ(OVPathOverlay::isLeft({7, 0}, {0, 0}, {1, 0}), 0);
    // The edge climbs from y 0 to y 1 past the point, which lies on its left, and so counts 1. The
    // edge on the next line goes back down, but the point is on its left too, so it adds nothing.
    EXPECT_EQ(OVPathOverlay::windingNumberForSegment({0.5, 0.5}, {1, 0}, {1, 1}), 1);
    EXPECT_EQ(OVPathOverlay::windingNumberForSegment({0.5, 0.5}, {0, 1}, {0, 0}), 0);
}

TEST(OVPathOverlayTest, TheBoxFollowsThePoints) {
    // An unmeasured box is inside out, with its minimum at the largest float and its maximum at
    // the negative of that, so the first point replaces both corners.
    const double empty = std::numeric_limits<float>::max();
    // Both coordinates of both points are negative: a maximum that started at 0 would stay there
    // instead of becoming (-2, -3).
    auto line = tappable(OVPathOverlay::withPolylineOfPoints({{-5, -8}, {-2, -3}}));
    EXPECT_EQ(line->minPt(), (Point{empty, empty}));
    EXPECT_EQ(line->maxPt(), (Point{-empty, -empty}));

    EXPECT_TRUE(line->pointInOverlay({-3.5, -5.5}, 1));
    EXPECT_EQ(line->minPt(), (Point{-5, -8}));
    EXPECT_EQ(line->maxPt(), (Point{-2, -3}));

    // New points: the box measured for the old ones is forgotten.
    line->setOverlayPoints({{100, 100}, {200, 100}});
    EXPECT_FALSE(line->pointInOverlay({-3.5, -5.5}, 1));
    // This line is flat, so its box has no height, and y 100.5 lies outside it. The tap can only
    // hit if the box test allows for the tolerance as well.
    EXPECT_TRUE(line->pointInOverlay({150, 100.5}, 1));
    EXPECT_EQ(line->minPt(), (Point{100, 100}));
    EXPECT_EQ(line->maxPt(), (Point{200, 100}));

    const OVPathOverlay plain;
    EXPECT_EQ(plain.minPt(), (Point{0, 0}));
    EXPECT_EQ(plain.maxPt(), (Point{0, 0}));
    // A huge tolerance does not let a point into the box of an overlay whose path is empty.
    EXPECT_FALSE(OVPathOverlay(Path()).pointInBoundingBox({0, 0}, 1000));
}

TEST(OVPathOverlayTest, ShapesAndPointsOfEachInitialiser) {
    const auto line = OVPathOverlay::withPolylineOfPoints({{0, 0}, {10, 0}});
    EXPECT_EQ(line->overlayType(), OVPathOverlay::kTypePolyline);
    EXPECT_EQ(line->path()->description(), "moveTo {0, 0}\nlineTo {10, 0}");
    EXPECT_FALSE(line->userInteractionEnabled());

    const auto polygon = OVPathOverlay::withPolygonOfPoints({{0, 0}, {10, 0}, {0, 10}});
    EXPECT_EQ(polygon->overlayType(), OVPathOverlay::kTypePolygon);
    // The path is closed by an element of its own, so callers do not repeat the first point at the
    // end.
    EXPECT_EQ(polygon->path()->elements().back().type, graphics::ElementType::CloseSubpath);

    const auto circle = OVPathOverlay::withCircleOfCenter({5, 6}, 3);
    EXPECT_EQ(circle->overlayType(), OVPathOverlay::kTypeCircle);
    // The radius is stored as a second point with the same value in both coordinates. The box of
    // the path follows from it: 5 - 3 = 2, 6 - 3 = 3, and 2 * 3 = 6 on each side.
    EXPECT_EQ(circle->overlayPoints(), (std::vector<Point>{{5, 6}, {3, 3}}));
    EXPECT_EQ(circle->path()->pathBoundingBox(), (graphics::Rect{2, 3, 6, 6}));

    // No path and an empty path are different states: a plain overlay has none at all, while a
    // polyline of no points has a path without elements.
    EXPECT_FALSE(std::make_shared<OVPathOverlay>()->path().has_value());
    EXPECT_TRUE(OVPathOverlay::withPolylineOfPoints({})->path()->isEmpty());
}

TEST(OVPathOverlayTest, APlacemarkKeepsItsOwnOutlineOpen) {
    OVPlacemark placemark;
    placemark.setArea(curvedOutline());
    const auto overlay = OVPathOverlay::withPlacemark(placemark);

    // The closing element goes into the overlay's path only, and the placemark's outline stays as
    // it was.
    EXPECT_EQ(*placemark.area(), curvedOutline());
    EXPECT_EQ(overlay->path()->elements().back().type, graphics::ElementType::CloseSubpath);
    EXPECT_EQ(overlay->overlayType(), OVPathOverlay::kTypePolygon);
    // Control points are taken as corners in drawing order: one each for the move and the line,
    // two for the quadratic and three for the cubic curve, seven in all. Closing adds none.
    EXPECT_EQ(overlay->overlayPoints(),
              (std::vector<Point>{{0, 0}, {10, 0}, {20, 5}, {10, 10}, {8, 12}, {2, 12}, {0, 10}}));

    placemark.setArea(std::nullopt);
    const auto empty = OVPathOverlay::withPlacemark(placemark);
    // The type is still polygon without an area, so code that switches on the type must cope with
    // no path and no points.
    EXPECT_EQ(empty->overlayType(), OVPathOverlay::kTypePolygon);
    EXPECT_FALSE(empty->path().has_value());
    EXPECT_TRUE(empty->overlayPoints().empty());
}
