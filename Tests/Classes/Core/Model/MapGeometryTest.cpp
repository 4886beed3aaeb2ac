/*
 * Checks the geometry helpers behind maps: coordinate text becomes a path, and the path gives its
 * points, its length, a polygon in metres and the spot closest to a query point. Most cases start
 * from text passed to bezierPathWithPoints, so a fault in that parser shows up in the later cases
 * too. The last one covers rounding to screen pixels, which depends on the scale of the shared
 * main screen.
 */
#include "Classes/Core/Helpers/BezierPathPointsArray.h"
#include "Platform/Graphics/Screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using graphics::Point;

namespace {

// Joins the points into one text, so a mismatch prints both whole lists.
std::string describe(const std::vector<Point>& points) {
    std::string text;
    for (const auto& point : points) text += point.description();
    return text;
}

TEST(MapGeometry, TextBecomesAnOpenPolyline) {
    struct Case {
        std::optional<std::string> text;
        std::vector<Point> points;
        double length;
    };
    // Parsing keeps the points read before the text goes wrong and reports no error. In the third
    // case the step from (-15, 2.5) to (0.5, -5) is 15.5 by 7.5, hence the hypot.
    const std::vector<Case> cases = {
        {"0,0,10,0,10,10", {{0, 0}, {10, 0}, {10, 10}}, 20},
        {" 0 ,\n0,\t10 , 0 ,\r\n10,10 ", {{0, 0}, {10, 0}, {10, 10}}, 20},
        {"-1.5e1,+2.5,.5,-0.5E+1", {{-15, 2.5}, {0.5, -5}}, std::hypot(15.5, 7.5)},
        {"1,2,3", {{1, 2}}, 0},       // a lone trailing x is ignored
        {"1;2", {}, 0},               // no comma after the first number
        {"1,2,x,4,5,6", {{1, 2}}, 0}, // a malformed number ends the path
        {"1,2,3,4,", {{1, 2}, {3, 4}}, std::hypot(2, 2)},
        {"", {}, 0},
        {std::nullopt, {}, 0},
    };
    for (const auto& c : cases) {
        const auto label = c.text.value_or("(none)");
        auto path = bezierPathWithPoints(c.text);
        EXPECT_EQ(describe(pointsArray(path)), describe(c.points)) << label;
        EXPECT_DOUBLE_EQ(length(path), c.length) << label;
        // An empty path has no elements, so front() and back() must not be called on it. A single
        // point leaves just the MoveTo, which is then the last element as well.
        if (!c.points.empty()) {
            EXPECT_EQ(path.elements().front().type, graphics::ElementType::MoveTo) << label;
            EXPECT_EQ(path.elements().back().type,
                      c.points.size() > 1 ? graphics::ElementType::LineTo : graphics::ElementType::MoveTo)
                << label;
        }
    }
}

TEST(MapGeometry, CurvesContributeTheirControlPoints) {
    graphics::Path path;
    path.moveTo({0, 0});
    path.quadCurveTo({1, 1}, {2, 0});
    path.curveTo({3, 1}, {4, 1}, {5, 0});
    path.closeSubpath();
    // Control points come before the end point of their curve, and closing the subpath adds no
    // point.
    EXPECT_EQ(describe(pointsArray(path)), describe({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 1}, {5, 0}}));
}

TEST(MapGeometry, PolygonInMetres) {
    // At 16 units per metre (16, 32) becomes (1, 2) and (48, 32) becomes (3, 2).
    auto polygon = createPolygonWithUnitsPerMeter(bezierPathWithPoints("16,32,48,32"), 16);
    ASSERT_NE(polygon, nullptr);
    ASSERT_EQ(utarray_len(polygon->points), 2u);
    auto* first = static_cast<LKPoint*>(utarray_eltptr(polygon->points, 0));
    auto* second = static_cast<LKPoint*>(utarray_eltptr(polygon->points, 1));
    EXPECT_EQ(first->x, 1);
    EXPECT_EQ(first->y, 2);
    EXPECT_EQ(second->x, 3);
    EXPECT_EQ(second->y, 2);
    EXPECT_EQ(createPolygonWithUnitsPerMeter(bezierPathWithPoints(""), 16), nullptr);
}

TEST(MapGeometry, ClosestPointAlongThePolyline) {
    struct Case {
        const char* path;
        Point query;
        Point closest;
        double distance, along, total;
    };
    constexpr double kFar = std::numeric_limits<double>::max();
    // For the query (12, 4) the foot lies on the second leg at (10, 4): 2 away, and 10 + 4 = 14
    // along a total of 20. Queries beyond an end clamp to it: (14, -3) is hypot(4, 3) = 5 from
    // (10, 0). An empty path reports the largest double as its distance.
    const std::vector<Case> cases = {
        {"0,0,10,0", {4, 3}, {4, 0}, 3, 4, 10},
        {"0,0,10,0", {-5, 0}, {0, 0}, 5, 0, 10},
        {"0,0,10,0", {14, -3}, {10, 0}, 5, 10, 10},
        {"0,0,10,0,10,10", {12, 4}, {10, 4}, 2, 14, 20},
        // (5, 5) is as near to both legs of the corner: the first one wins.
        {"0,0,10,0,10,10,0,10", {5, 5}, {5, 0}, 5, 5, 30},
        {"3,4", {0, 0}, {3, 4}, 5, 0, 0},
        {"", {7, 7}, {0, 0}, kFar, 0, 0},
    };
    for (const auto& c : cases) {
        // Starts from values no case expects, so an output left unwritten is noticed, even for the
        // empty path.
        Point closest{-1, -1};
        double distance = -1, along = -1, total = -1;
        fromPoint(bezierPathWithPoints(c.path), c.query, &closest, &distance, &along, &total);
        EXPECT_EQ(closest, c.closest) << c.path << " " << c.query.description();
        EXPECT_DOUBLE_EQ(distance, c.distance) << c.path;
        EXPECT_DOUBLE_EQ(along, c.along) << c.path;
        EXPECT_DOUBLE_EQ(total, c.total) << c.path;
    }
    double onlyTotal = -1;
    // Each output is optional; a null pointer is skipped without disturbing the others.
    fromPoint(bezierPathWithPoints("0,0,3,4"), {0, 0}, nullptr, nullptr, nullptr, &onlyTotal);
    EXPECT_EQ(onlyTotal, 5);
}

TEST(MapGeometry, PointFunctions) {
    EXPECT_EQ(OVDistanceBetweenTwoPoints({1, 1}, {4, 5}), 5);
    EXPECT_EQ(OVDistanceBetweenTwoPointsSquared({1, 1}, {4, 5}), 25);
    // A segment of zero length has no direction to project on, so its own point is the answer.
    EXPECT_EQ(OVClosestPointAlongLineToPoint({2, 2}, {2, 2}, {9, 9}), (Point{2, 2}));
    EXPECT_EQ(OVClosestPointAlongLineToPoint({0, 0}, {0, 10}, {3, 7}), (Point{0, 7}));
}

TEST(MapGeometry, FramesSnapDownToScreenPixels) {
    // Scale 2 makes a grid of half points. The setting belongs to the shared screen, so the
    // expected numbers here hold only after this call.
    graphics::Screen::main()->setScale(2);
    struct Case {
        double x, snapped;
    };
    // Snapping goes down, not toward zero: 10.74 * 2 = 21.48 gives 21 / 2 = 10.5, and -0.2 * 2 =
    // -0.4 gives -1 / 2 = -0.5.
    for (const auto& c : std::vector<Case>{{10.3, 10.0}, {10.74, 10.5}, {-0.2, -0.5}, {7.5, 7.5}}) {
        auto rect = OV_CGRectAdjustedToScreenPixels({c.x, c.x, 3.3, 4.7});
        EXPECT_EQ(rect.origin.x, c.snapped) << c.x;
        EXPECT_EQ(rect.origin.y, c.snapped) << c.x;
        EXPECT_EQ(rect.size.width, 3.3);
        EXPECT_EQ(rect.size.height, 4.7);
    }
    // A 20 × 10 marker anchored at its bottom centre: origin (90.3, 40.3)
    // snaps to (90, 40).
    EXPECT_EQ(OV_CGCenterPointAdjustedToScreenPixels({100.3, 50.3}, {0.5, 1}, {0, 0, 20, 10}), (Point{100, 50}));
}

} // namespace
