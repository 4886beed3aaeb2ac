/*
 * Checks the engine's plane geometry against tables of known answers: distances, bearings, angle
 * reduction, means, direction shares, segments and polygons. The tests share no state and can run
 * in any order. The y axis points down, so a bearing of 0 leads towards decreasing y and pi/2
 * towards increasing x. Much of the weight lies on the degenerate input, such as no points, equal
 * points, segments of no length and points exactly on a border, where a division by zero or a
 * strict comparison would change the answer.
 */
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using lktest::Polygon;

namespace {

// This is 2 to the power -23, far above the rounding error of doubles at these sizes.
constexpr double kTolerance = 1.1920928955078125e-7;

TEST(Geometry, DistancesAndBearings) {
    EXPECT_NEAR(LKPointDistance({0, 0}, {1, 1}), std::sqrt(2.0), kTolerance);
    EXPECT_NEAR(LKLineDistance({{0, 0}, {1, 1}}), std::sqrt(2.0), kTolerance);

    // The angle is that of atan2(dx, -dy): the point (1, -1) lies right and up, which gives
    // atan2(1, 1) = pi/4. Straight down must come out as +pi, not -pi.
    struct Case {
        LKPoint to;
        double bearing;
    } cases[] = {
        {{0, -1}, 0}, {{1, 0}, M_PI / 2}, {{0, 1}, M_PI}, {{-1, 0}, -M_PI / 2}, {{1, -1}, M_PI / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to (" << c.to.x << ", " << c.to.y << ")");
        EXPECT_NEAR(LKPointAngleFromYAxis({0, 0}, c.to), c.bearing, 1e-12);
    }
}

TEST(Geometry, AngleNormalize) {
    // 7 pi/2 needs two turns taken off: one leaves 3 pi/2, still out of range, and the second
    // gives -pi/2.
    struct Case {
        double in, out;
    } cases[] = {
        {3 * M_PI / 2, -M_PI / 2}, {-3 * M_PI / 2, M_PI / 2}, {-M_PI, -M_PI}, {M_PI, M_PI}, {0.5, 0.5},
        {7 * M_PI / 2, -M_PI / 2},
    };
    for (const Case& c : cases) EXPECT_NEAR(LKAngleNormalize(c.in), c.out, 1e-12) << c.in;
    // Both ends of the range are kept exactly as they are, so -pi and pi stay two different
    // results for the same direction.
    EXPECT_EQ(LKAngleNormalize(-M_PI), -M_PI);
    EXPECT_EQ(LKAngleNormalize(M_PI), M_PI);
    // A huge angle ends in range without a long loop; infinities cannot be reduced.
    double huge = LKAngleNormalize(1e12);
    EXPECT_LE(std::fabs(huge), M_PI);
    EXPECT_NEAR(huge, std::remainder(1e12, 2 * M_PI), 1e-9);
    EXPECT_TRUE(std::isnan(LKAngleNormalize(INFINITY)));
    EXPECT_TRUE(std::isnan(LKAngleNormalize(NAN)));
}

TEST(Geometry, AverageAndCrossProduct) {
    LKPoint points[] = {{0, 0}, {1, 1}, {2, 2}};
    LKPoint mean = LKPointAverage(points, 3);
    EXPECT_DOUBLE_EQ(mean.x, 1);
    EXPECT_DOUBLE_EQ(mean.y, 1);
    // A mean of no points must be NaN; (0, 0) would pass for a real place.
    EXPECT_TRUE(std::isnan(LKPointAverage(points, 0).x));
    // Only the directions count, not where the lines lie: (1, 0) and (0, 2) give 1 * 2 - 0 * 0 =
    // 2.
    EXPECT_DOUBLE_EQ(LKLineCrossProduct({{1, 1}, {2, 1}}, {{-2, 1}, {-2, 3}}), 2);
}

TEST(Geometry, Decompose) {
    // The shares stand for the directions +y, +x, -y and -x of p seen from q, each divided by |dx|
    // + |dy|. For p (-3, 1) and q (0, 0) that is 1/4 for +y and 3/4 for -x, and the four add up to
    // 1.
    struct Case {
        LKPoint p, q;
        double shares[4];
    } cases[] = {
        {{1, 2}, {0, 0}, {2.0 / 3, 1.0 / 3, 0, 0}},
        {{-3, 1}, {0, 0}, {0.25, 0, 0, 0.75}},
        {{5, 5}, {5, 7}, {0, 0, 1, 0}},
        {{2, -2}, {0, 0}, {0, 0.5, 0.5, 0}},
        // Equal points have no direction: four zeros, not 0 / 0.
        {{3, 4}, {3, 4}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "p (" << c.p.x << ", " << c.p.y << ")");
        double s[4];
        LKPointDecompose(&s[0], &s[1], &s[2], &s[3], c.p, c.q);
        for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(s[k], c.shares[k]) << k;
    }
}

TEST(Geometry, Segments) {
    LKLine horizontal{{0, 0}, {2, 0}};
    EXPECT_TRUE(LKLineContainsPoint(horizontal, {1, 0}));
    EXPECT_FALSE(LKLineContainsPoint(horizontal, {1, 1}));
    EXPECT_FALSE(LKLineContainsPoint(horizontal, {3, 0}));

    struct Case {
        LKLine other;
        bool intersects;
    } cases[] = {
        {{{0, 0}, {0, 2}}, true},   // touching ends
        {{{0, 0}, {2, 0}}, true},   // itself
        {{{0, 1}, {2, 1}}, false},  // parallel
        {{{1, -1}, {1, 1}}, true},  // crossing
        {{{1, 0}, {3, 0}}, true},   // collinear overlap
        {{{3, -1}, {3, 1}}, false}, // beyond the end
    };
    // Each pair is tried in both orders, because the answer must not depend on which segment comes
    // first.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.other.a.x << ", " << c.other.a.y << ")-(" << c.other.b.x << ", "
                                        << c.other.b.y << ")");
        EXPECT_EQ(LKLineIntersects(horizontal, c.other), c.intersects);
        EXPECT_EQ(LKLineIntersects(c.other, horizontal), c.intersects);
    }

    // The projection is clamped to the segment: (-5, 3) would fall at x = -5 and is moved to the
    // end (0, 0). A segment of no length has no direction to project on, so its single point is
    // the answer.
    struct Closest {
        LKLine line;
        LKPoint p, expected;
    } closest[] = {
        {horizontal, {1, 1}, {1, 0}},
        {horizontal, {-5, 3}, {0, 0}},
        {horizontal, {9, -3}, {2, 0}},
        {{{4, 4}, {4, 4}}, {0, 0}, {4, 4}},
    };
    for (const Closest& c : closest) {
        LKPoint r = LKLineClosestPoint(c.line, c.p);
        EXPECT_DOUBLE_EQ(r.x, c.expected.x);
        EXPECT_DOUBLE_EQ(r.y, c.expected.y);
    }
}

TEST(Geometry, PolygonContainsPoint) {
    Polygon unit{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Polygon square{{0, 0}, {0, 2}, {2, 2}, {2, 0}};
    Polygon diamond{{0, 1}, {1, 0}, {2, 1}, {1, 2}};
    // The notch spans x from 1 to 3 above y = 1, so (2, 3) lies within the bounding box and still
    // outside the polygon.
    Polygon notched{{0, 0}, {4, 0}, {4, 4}, {3, 4}, {3, 1}, {1, 1}, {1, 4}, {0, 4}}; // a U
    // Catches a test that relies on the origin or on a ray of fixed length.
    Polygon far{{1e5, 1e5}, {1e5 + 10, 1e5}, {1e5 + 10, 1e5 + 10}, {1e5, 1e5 + 10}};
    Polygon empty{};
    // The point (1, 0) lies on this polygon's only edge and must still count as outside, so the
    // rule for fewer than three vertices has to win over the rule that borders are inside.
    Polygon segment{{0, 0}, {2, 0}};

    struct Case {
        const Polygon* polygon;
        LKPoint p;
        bool inside;
        const char* what;
    } cases[] = {
        {&unit, {0.25, 0.75}, true, "inside"},
        {&unit, {2, 0}, false, "outside on the x axis"},
        {&unit, {-0.25, -0.75}, false, "outside"},
        {&unit, {0.5, 0}, true, "on an edge"},
        // The crossing count alone leaves out the edges of largest y and of
        // largest x: the top and right edges in the count's frame.
        {&unit, {0.5, 1}, true, "on the top edge (largest y)"},
        {&unit, {1, 0.5}, true, "on the right edge (largest x)"},
        {&unit, {1, 1}, true, "on a vertex"},
        {&square, {1, 1}, true, "centre, diagonal through a vertex"},
        {&diamond, {0.5, 1}, true, "ray through the far vertex"},
        {&diamond, {-1, 1}, false, "ray through both side vertices"},
        {&diamond, {1, 1}, true, "centre"},
        {&notched, {2, 3}, false, "in the notch"},
        {&notched, {0.5, 3}, true, "in the left arm"},
        {&notched, {0.5, 1}, true, "ray along the notch floor"},
        {&far, {1e5 + 5, 1e5 + 5}, true, "far from the origin"},
        {&far, {2e5, 2e5}, false, "beyond the far polygon"},
        {&empty, {0, 0}, false, "empty polygon"},
        {&segment, {1, 0}, false, "two vertices enclose nothing"},
    };
    for (const Case& c : cases) EXPECT_EQ(LKPolygonContainsPoint(&c.polygon->polygon, c.p), c.inside) << c.what;
}

TEST(Geometry, PolygonClosestPoint) {
    Polygon unit{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Polygon empty{};
    // On a tie the edge listed first must stay, so a later edge may replace it only when strictly
    // nearer; here that is (0, 0)-(0, 1), giving (0, 0.5). An empty polygon answers (0, 0), which
    // a caller cannot tell from a real result.
    struct Case {
        const Polygon* polygon;
        LKPoint p, expected;
    } cases[] = {
        {&unit, {0.5, 0.25}, {0.5, 0}},
        {&unit, {2, 2}, {1, 1}},
        {&unit, {0.5, 0.5}, {0, 0.5}}, // equidistant from all four edges: the first edge wins
        {&empty, {3, 3}, {0, 0}},
    };
    for (const Case& c : cases) {
        LKPoint r = LKPolygonClosestPoint(&c.polygon->polygon, c.p);
        EXPECT_DOUBLE_EQ(r.x, c.expected.x);
        EXPECT_DOUBLE_EQ(r.y, c.expected.y);
    }
}

} // namespace
