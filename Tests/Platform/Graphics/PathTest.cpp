/*
 * Builds paths from lines, curves, arcs, ellipses and rects, and compares their elements, bounding
 * boxes, current point and point containment with values worked out by hand. Coordinates are
 * y-down, so a clockwise arc runs through increasing angles. Arcs are stored as cubic curves,
 * which follow a circle closely but not exactly; the tests therefore sample those curves and allow
 * a small error relative to the radius. Straight geometry is compared exactly or within 1e-9.
 * Several cases depend on the current point, which decides whether a line, curve or arc can start,
 * and from where.
 */
#include "Platform/Graphics/Path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace graphics;

namespace {

constexpr double kPi = std::numbers::pi;

void expectNear(const Point& actual, const Point& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << actual.description() << " vs " << expected.description();
    EXPECT_NEAR(actual.y, expected.y, tolerance) << actual.description() << " vs " << expected.description();
}

void expectNear(const Rect& actual, const Rect& expected, double tolerance = 1e-9) {
    // Edges are compared instead of origin and size, and the trace puts both rects into the
    // message of whichever edge fails.
    SCOPED_TRACE(actual.description() + " vs " + expected.description());
    EXPECT_NEAR(actual.minX(), expected.minX(), tolerance);
    EXPECT_NEAR(actual.minY(), expected.minY(), tolerance);
    EXPECT_NEAR(actual.maxX(), expected.maxX(), tolerance);
    EXPECT_NEAR(actual.maxY(), expected.maxY(), tolerance);
}

// Evaluates the cubic in Bernstein form. An element holds just its two control points and its end,
// so the caller passes the start, p0; t = 0 gives p0 and t = 1 gives p[2]. The element must be a
// CurveTo, as three points are read.
Point cubicPoint(Point p0, const PathElement& curve, double t) {
    double u = 1 - t;
    const auto& p = curve.points;
    return {u * u * u * p0.x + 3 * u * u * t * p[0].x + 3 * u * t * t * p[1].x + t * t * t * p[2].x,
            u * u * u * p0.y + 3 * u * u * t * p[0].y + 3 * u * t * t * p[1].y + t * t * t * p[2].y};
}

// Largest |distance to center - radius| over samples of every cubic in the path.
double largestRadialError(const Path& path, Point center, double radius) {
    double worst = 0;
    Point current;
    for (const PathElement& e : path.elements()) {
        if (e.type == ElementType::CurveTo) {
            // 1/16 is exact in binary, so t reaches 1 without drift and the curve's end is among
            // the 17 samples.
            for (double t = 0; t <= 1; t += 1.0 / 16) {
                Point p = cubicPoint(current, e, t);
                worst = std::max(worst, std::fabs(std::hypot(p.x - center.x, p.y - center.y) - radius));
            }
        }
        // Lines and moves also advance the start of the next curve. A close carries no points and
        // leaves it alone, so a path measured here should not have a curve directly after a close.
        // A path without curves yields 0.
        if (e.pointCount() > 0) current = e.endPoint();
    }
    return worst;
}

} // namespace

TEST(PathTest, BuildingAndCurrentPoint) {
    Path path;
    path.lineTo({5, 5}); // no current point: ignored
    path.closeSubpath();
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(path.currentPoint(), Point::zero());
    EXPECT_TRUE(path.boundingBox().isNull());
    EXPECT_TRUE(path.pathBoundingBox().isNull());

    path.moveTo({1, 2});
    path.lineTo({3, 4});
    path.quadCurveTo({5, 6}, {7, 8});
    EXPECT_EQ(path.currentPoint(), (Point{7, 8}));
    path.closeSubpath();
    EXPECT_EQ(path.currentPoint(), (Point{1, 2}));
    // After the close the current point is back at the subpath's start, so the curve may follow
    // without a moveTo, and the description below shows that none is inserted.
    path.curveTo({0, 0}, {1, 1}, {2, 2});
    EXPECT_EQ(path.description(),
              "moveTo {1, 2}\nlineTo {3, 4}\nquadCurveTo {5, 6} {7, 8}\nclose\ncurveTo {0, 0} {1, 1} {2, 2}");

    const Path copy = path;
    path.lineTo({9, 9});
    // The copy keeps its five elements when the original grows, so the two do not share later
    // edits.
    EXPECT_EQ(copy.elements().size(), 5u);
    EXPECT_NE(copy, path);
}

TEST(PathTest, BoundingBoxesWithAndWithoutControlPoints) {
    struct Case {
        const char* name;
        Path path;
        Rect control, tight;
    };
    Path cubic, quad, line, moved;
    cubic.moveTo({0, 0});
    cubic.curveTo({0, 100}, {100, 100}, {100, 0});
    quad.moveTo({0, 0});
    quad.quadCurveTo({50, -100}, {100, 0});
    line.addLines({{3, 4}, {-1, 8}});
    moved.moveTo({5, 5});
    // The control box takes in control points, the tight box just the curve. The cubic's height is
    // 300 t (1 - t), at most 75 at t = 1/2, though its control points reach 100; the quad's is
    // -200 t (1 - t), at most 50 away from zero. For the ellipse both boxes agree, because its
    // control points stay within the rect.
    const Case cases[] = {
        {"cubic", cubic, {0, 0, 100, 100}, {0, 0, 100, 75}},
        {"quad", quad, {0, -100, 100, 100}, {0, -50, 100, 50}},
        {"line", line, {-1, 4, 4, 4}, {-1, 4, 4, 4}},
        {"move only", moved, {5, 5, 0, 0}, {5, 5, 0, 0}},
        {"ellipse", Path::withEllipseInRect({10, 20, 40, 30}), {10, 20, 40, 30}, {10, 20, 40, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(c.path.boundingBox(), c.control);
        expectNear(c.path.pathBoundingBox(), c.tight);
    }
}

TEST(PathTest, ArcsSweepInTheRequestedDirection) {
    const Point center{0, 0};
    const double r = 10;
    struct Case {
        double start, end;
        bool clockwise;
        Point endPoint;
        Rect tight;
        std::size_t curves;
    } cases[] = {
        {0, kPi / 2, true, {0, 10}, {0, 0, 10, 10}, 1},     {0, kPi / 2, false, {0, 10}, {-10, -10, 20, 20}, 3},
        {kPi / 2, 0, true, {10, 0}, {-10, -10, 20, 20}, 3}, {kPi / 2, 0, false, {10, 0}, {0, 0, 10, 10}, 1},
        {0, 2 * kPi, true, {10, 0}, {-10, -10, 20, 20}, 4}, {0, -kPi / 2, true, {0, -10}, {-10, -10, 20, 20}, 3},
        {kPi, kPi, true, {-10, 0}, {-10, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.start << " to " << c.end << (c.clockwise ? " clockwise" : " counterclockwise"));
        Path path;
        path.addArc(center, r, c.start, c.end, c.clockwise);
        ASSERT_FALSE(path.elements().empty());
        EXPECT_EQ(path.elements().front().type, ElementType::MoveTo);
        // The extra element is the moveTo that starts the arc when the path has no current point.
        EXPECT_EQ(path.elements().size(), c.curves + 1);
        expectNear(path.currentPoint(), c.endPoint);
        expectNear(path.pathBoundingBox(), c.tight, 1e-6);
        // A cubic spanning a quarter circle strays from it by roughly 2.7e-4 of the radius, so the
        // limit leaves little room for longer spans per curve.
        EXPECT_LT(largestRadialError(path, center, r), r * 3e-4);
    }

    // With a current point, a line leads to the arc's start.
    Path joined;
    joined.moveTo({0, 0});
    joined.addArc({20, 0}, 10, kPi, 0, true);
    EXPECT_EQ(joined.elements()[1].type, ElementType::LineTo);
    expectNear(joined.elements()[1].endPoint(), {10, 0});
    // Increasing angles from pi pass 3 pi / 2: above the centre on a y-down screen.
    expectNear(joined.pathBoundingBox(), {0, -10, 30, 10}, 1e-6);
}

// The arc touches both legs at radius * tan(turn / 2) from the corner p1. The right turn gives 4 *
// tan 45° = 4, so it starts at {6, 0} and ends at {10, 4}. The sharp turn is 120 degrees: sqrt(3)
// * tan 60° = 3, so it starts at {7, 0}. The wide turn is 45 degrees, which is where tan(pi / 8)
// comes from.
TEST(PathTest, TangentArcGeometry) {
    const double s3 = std::sqrt(3.0);
    struct Case {
        const char* name;
        Point p1, p2;
        double radius;
        Point start, end, center;
    } cases[] = {
        {"right turn", {10, 0}, {10, 10}, 4, {6, 0}, {10, 4}, {6, 4}},
        {"left turn", {10, 0}, {10, -10}, 4, {6, 0}, {10, -4}, {6, -4}},
        {"sharp turn", {10, 0}, {5, 5 * s3}, s3, {7, 0}, {8.5, 1.5 * s3}, {7, s3}},
        {"wide turn",
         {10, 0},
         {20, 10},
         2,
         {10 - 2 * std::tan(kPi / 8), 0},
         {10 + 2 * std::tan(kPi / 8) / std::sqrt(2.0), 2 * std::tan(kPi / 8) / std::sqrt(2.0)},
         {10 - 2 * std::tan(kPi / 8), 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Path path;
        path.moveTo({0, 0});
        path.addArcToPoint(c.p1, c.p2, c.radius);
        // At least three, not exactly three: a turn beyond 90 degrees, such as the sharp one, may
        // take more than one curve. The end is therefore read from the current point.
        ASSERT_GE(path.elements().size(), 3u);
        EXPECT_EQ(path.elements()[1].type, ElementType::LineTo);
        expectNear(path.elements()[1].endPoint(), c.start);
        EXPECT_EQ(path.elements()[2].type, ElementType::CurveTo);
        expectNear(path.currentPoint(), c.end);
        EXPECT_LT(largestRadialError(path, c.center, c.radius), c.radius * 3e-4);
    }

    struct Degenerate {
        const char* name;
        Point p1, p2;
        double radius;
    } lines[] = {
        {"straight on", {10, 0}, {20, 0}, 4},
        {"straight back", {10, 0}, {5, 0}, 4},
        {"zero radius", {10, 0}, {10, 10}, 0},
        {"p2 on p1", {10, 0}, {10, 0}, 4},
    };
    for (const auto& c : lines) {
        SCOPED_TRACE(c.name);
        Path path;
        path.moveTo({0, 0});
        path.addArcToPoint(c.p1, c.p2, c.radius);
        ASSERT_EQ(path.elements().size(), 2u);
        EXPECT_EQ(path.elements()[1], (PathElement{ElementType::LineTo, {c.p1}}));
    }

    Path empty;
    // Without a current point there is no first leg, so the call adds nothing.
    empty.addArcToPoint({10, 0}, {10, 10}, 4);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(PathTest, ATangentArcTowardAnInfinitePointAddsNoCurve) {
    // The turn between the legs is no number: there is no arc to trace.
    Path path;
    path.moveTo({0, 0});
    path.addArcToPoint({10, 0}, {10, INFINITY}, 4);
    // Unlike the degenerate turns above, this adds no line to p1 either; the path keeps its moveTo
    // alone.
    ASSERT_EQ(path.elements().size(), 1u);
    EXPECT_EQ(path.elements()[0].type, ElementType::MoveTo);
}

TEST(PathTest, ContainsPointOfADonutUnderBothFillRules) {
    // Outer ring clockwise on screen; the hole once the same way, once the opposite way.
    Path same = Path::withEllipseInRect({-50, -50, 100, 100});
    same.addEllipseInRect({-20, -20, 40, 40});
    Path opposite = Path::withEllipseInRect({-50, -50, 100, 100});
    opposite.moveTo({20, 0}); // else the arc would be joined to the outer ring by a line
    opposite.addArc({0, 0}, 20, 0, -2 * kPi, false);
    opposite.closeSubpath();

    struct Case {
        Point point;
        bool sameNonZero, sameEvenOdd, oppositeNonZero, oppositeEvenOdd;
    } cases[] = {
        {{0, 0}, true, false, false, false},     {{35, 0}, true, true, true, true},
        {{0, -35}, true, true, true, true},      {{33, 33}, true, true, true, true},
        {{36, 36}, false, false, false, false},  {{60, 0}, false, false, false, false},
        {{-19.9, 0}, true, false, false, false}, {{-20.1, 0}, true, true, true, true},
        {{0, 49.9}, true, true, true, true},     {{0, 50.1}, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point.description());
        EXPECT_EQ(same.containsPoint(c.point), c.sameNonZero);
        EXPECT_EQ(same.containsPoint(c.point, true), c.sameEvenOdd);
        EXPECT_EQ(opposite.containsPoint(c.point), c.oppositeNonZero);
        EXPECT_EQ(opposite.containsPoint(c.point, true), c.oppositeEvenOdd);
    }
}

TEST(PathTest, ContainsPointFollowsCurvesClosely) {
    // Both curves have x = 100 t, so their height at x = 30 is known exactly:
    // the quad 200 t (1 - t) = 42, the cubic 300 t (1 - t) = 63.
    Path quad, cubic;
    quad.moveTo({0, 0});
    quad.quadCurveTo({50, 100}, {100, 0});
    cubic.moveTo({0, 0});
    cubic.curveTo({100.0 / 3, 100}, {200.0 / 3, 100}, {100, 0});
    for (bool evenOdd : {false, true}) {
        EXPECT_TRUE(quad.containsPoint({30, 41.99}, evenOdd));
        EXPECT_FALSE(quad.containsPoint({30, 42.01}, evenOdd));
        EXPECT_TRUE(cubic.containsPoint({30, 62.99}, evenOdd));
        EXPECT_FALSE(cubic.containsPoint({30, 63.01}, evenOdd));
        // The open curve is closed by a straight line along y = 0, so a point just beyond that
        // line is outside.
        EXPECT_FALSE(cubic.containsPoint({30, -0.01}, evenOdd));
    }

    Path triangle; // left open: filling closes it
    triangle.addLines({{0, 0}, {10, 0}, {0, 10}});
    // The implied edge is x + y = 10: {2, 2} sums to 4 and is inside, {6, 6} sums to 12 and is
    // outside.
    EXPECT_TRUE(triangle.containsPoint({2, 2}));
    EXPECT_FALSE(triangle.containsPoint({6, 6}));

    Path rounded = Path::withRoundedRect({0, 0, 100, 50}, 10, 10);
    // The corner's circle is centred at {10, 10} with radius 10. {1, 1} is about 12.7 away and is
    // cut off, {4, 4} is about 8.5 away and is kept.
    EXPECT_FALSE(rounded.containsPoint({1, 1}));
    EXPECT_TRUE(rounded.containsPoint({4, 4}));
    EXPECT_TRUE(rounded.containsPoint({99, 25}));
    expectNear(rounded.pathBoundingBox(), {0, 0, 100, 50});
}

TEST(PathTest, RectsRoundedRectsAndTransforms) {
    // Negative sizes are normalized: the rect spans 0 to 10 and 0 to 20, and the path starts at
    // its smallest corner.
    Path rect = Path::withRect({10, 20, -10, -20});
    EXPECT_EQ(rect.description(), "moveTo {0, 0}\nlineTo {10, 0}\nlineTo {10, 20}\nlineTo {0, 20}\nclose");

    // Radii beyond half the size are limited to it: a 40 x 20 rect becomes a stadium.
    Path stadium = Path::withRoundedRect({0, 0, 40, 20}, 100, 100);
    expectNear(stadium.pathBoundingBox(), {0, 0, 40, 20}, 1e-6);
    EXPECT_FALSE(stadium.containsPoint({1, 1}));
    EXPECT_TRUE(stadium.containsPoint({20, 1}));
    // One zero radius is enough to make the corners square, and the elements then equal those of a
    // plain rect.
    EXPECT_EQ(Path::withRoundedRect({0, 0, 40, 20}, 0, 5), Path::withRect({0, 0, 40, 20}));

    const auto t = AffineTransform::makeTranslation(5, 5).scaled(2, 3);
    Path moved = rect.transformed(t);
    // Points are scaled first and moved afterwards: {10, 20} becomes {20, 60}, then {25, 65}. In
    // the other order the origin would land at {10, 15}.
    EXPECT_EQ(moved.boundingBox(), Rect(5, 5, 20, 60));
    EXPECT_EQ(moved.currentPoint(), (Point{5, 5}));

    Path doubled = rect;
    // Source and destination are the same path, so the append must take just the elements present
    // at the start and must survive its own storage moving.
    doubled.addPath(doubled, AffineTransform::makeTranslation(100, 0));
    EXPECT_EQ(doubled.elements().size(), 2 * rect.elements().size());
    EXPECT_EQ(doubled.boundingBox(), Rect(0, 0, 110, 20));
    EXPECT_EQ(doubled.currentPoint(), (Point{100, 0}));

    int moves = 0;
    doubled.apply([&](const PathElement& e) { moves += e.type == ElementType::MoveTo; });
    EXPECT_EQ(moves, 2);
}

// A tile joins every room it meets into one path, one room at a time: the
// storage grows geometrically, so 5,000 rooms move the elements a few
// dozen times, not once per room (which made 100,000 rooms take a minute).
TEST(PathTest, JoiningPathsOneAfterAnotherGrowsStorageGeometrically) {
    const Path room = Path::withRect({0, 0, 1, 1});
    Path joined;
    // The elements move when their storage grows (the new block is taken
    // while the old one still holds them).
    std::size_t moves = 0;
    const PathElement* storage = joined.elements().data();
    for (int i = 0; i < 5000; ++i) {
        joined.addPath(room, AffineTransform::makeTranslation(2 * (i % 300), 2 * (i / 300)));
        // A changed address stands for one reallocation; the first one, from the empty path,
        // counts too.
        if (joined.elements().data() != storage) ++moves;
        storage = joined.elements().data();
    }
    EXPECT_EQ(joined.elements().size(), 5000 * room.elements().size());
    // Growing by half each time reaches 25,000 elements in about 25 moves and doubling in about
    // 15, so 64 leaves room for either, while one move per room would give 5,000.
    EXPECT_LE(moves, 64u);
    // The last column starts at 2 * 299 = 598 and the last row at 2 * (4999 / 300) = 32; adding
    // the room's side of 1 gives 599 and 33.
    EXPECT_EQ(joined.boundingBox(), Rect(0, 0, 599, 33));
}
