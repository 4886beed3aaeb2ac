/*
 * Pins the arithmetic and edge cases of the geometry and colour value types. The Rect tests cover
 * negative sizes, the null, empty and infinite rects, and the operations that combine or shrink
 * rects; the transform tests cover composition order, inversion and the effect on points, sizes
 * and rects; the colour tests cover hex parsing and tolerant equality. Results that pass through
 * rotation or inversion are compared with a tolerance, while the others mostly use exact equality.
 */
#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/EdgeInsets.h"
#include "Platform/Graphics/Rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace graphics;

namespace {

constexpr double kPi = std::numbers::pi;

// Compares each coordinate with an absolute tolerance, because sines and cosines of multiples of
// pi are not exact in doubles: a quarter turn of (1, 0) leaves a tiny x rather than 0.
void expectNear(const Point& actual, const Point& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << actual.description() << " vs " << expected.description();
    EXPECT_NEAR(actual.y, expected.y, tolerance) << actual.description() << " vs " << expected.description();
}

// Compares the six coefficients one by one with the same tolerance, for matrices that went through
// an inversion.
void expectNear(const AffineTransform& actual, const AffineTransform& expected) {
    const double got[] = {actual.a, actual.b, actual.c, actual.d, actual.tx, actual.ty};
    const double want[] = {expected.a, expected.b, expected.c, expected.d, expected.tx, expected.ty};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9) << actual.description() << " vs " << expected.description();
}

} // namespace

// ---- Rect

TEST(RectTest, NegativeSizesAreStandardized) {
    // A width of -4 from x = 10 covers 6 to 10, and a height of -8 from y = 20 covers 12 to 20.
    // The accessors answer for that covered area, not for the stored fields.
    Rect r{10, 20, -4, -8};
    EXPECT_EQ(r.minX(), 6);
    EXPECT_EQ(r.maxX(), 10);
    EXPECT_EQ(r.midX(), 8);
    EXPECT_EQ(r.minY(), 12);
    EXPECT_EQ(r.maxY(), 20);
    EXPECT_EQ(r.midY(), 16);
    EXPECT_EQ(r.width(), 4);
    EXPECT_EQ(r.height(), 8);
    EXPECT_EQ(r.standardized().description(), "{{6, 12}, {4, 8}}");
    // Equality also looks at the covered area, so two spellings of one rect are equal.
    EXPECT_EQ(r, Rect(6, 12, 4, 8));
}

TEST(RectTest, NullEmptyAndInfinite) {
    struct Case {
        Rect rect;
        // Null implies empty but not the reverse: the zero rect is empty and still has a place. A
        // negative size does not make a rect empty, since {5, 5, -10, -1} covers -5 to 5 by 4 to
        // 5.
        bool null, empty, infinite;
    } cases[] = {
        {Rect::null(), true, true, false},      {Rect::zero(), false, true, false},
        {{5, 5, 0, 10}, false, true, false},    {{5, 5, 10, 0}, false, true, false},
        {{5, 5, -10, -1}, false, false, false}, {{0.5, 0.5, 1, 1}, false, false, false},
        {Rect::infinite(), false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rect.description());
        EXPECT_EQ(c.rect.isNull(), c.null);
        EXPECT_EQ(c.rect.isEmpty(), c.empty);
        EXPECT_EQ(c.rect.isInfinite(), c.infinite);
    }
    EXPECT_EQ(Rect::null(), Rect::null());
    EXPECT_NE(Rect::null(), Rect::zero());
    EXPECT_TRUE(Rect::infinite().containsPoint({-1e300, 1e300}));
}

TEST(RectTest, UnionAndIntersection) {
    struct Case {
        Rect a, b, unionRect, intersection;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {0, 0, 15, 15}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {0, 0, 10, 10}, {2, 3, 4, 5}},
        {{0, 0, 10, 10}, {20, 0, 5, 5}, {0, 0, 25, 10}, Rect::null()},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {0, 0, 15, 10}, {10, 0, 0, 5}}, // touching
        {{10, 10, -10, -10}, {5, 5, 10, 10}, {0, 0, 15, 15}, {5, 5, 5, 5}},
        {Rect::null(), {1, 2, 3, 4}, {1, 2, 3, 4}, Rect::null()},
        {{1, 2, 3, 4}, Rect::null(), {1, 2, 3, 4}, Rect::null()},
        {Rect::null(), Rect::null(), Rect::null(), Rect::null()},
        {Rect::zero(), {10, 10, 5, 5}, {0, 0, 15, 15}, Rect::null()}, // an empty rect still counts in a union
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.description() + " and " + c.b.description());
        EXPECT_EQ(c.a.unionWith(c.b), c.unionRect) << c.a.unionWith(c.b).description();
        // The union must not depend on which rect is the receiver.
        EXPECT_EQ(c.b.unionWith(c.a), c.unionRect);
        EXPECT_EQ(c.a.intersection(c.b), c.intersection) << c.a.intersection(c.b).description();
        // Touching rects share the edge {10, 0, 0, 5}, which is not null but is empty, so they do
        // not count as intersecting.
        EXPECT_EQ(c.a.intersects(c.b), !c.intersection.isEmpty());
    }
}

TEST(RectTest, IntegralInsetAndOffset) {
    struct Case {
        // integral moves the edges outward rather than rounding the size: x from 0.5 to 3.6
        // becomes 0 to 4, y from 1.2 to 4.1 becomes 1 to 5. An inset that needs more than the rect
        // has gives null, but one that uses it up exactly, as with 4 × 2, gives a zero-sized rect
        // at {2, 1}.
        Rect rect, integral, inset2x1, offset;
    } cases[] = {
        {{0.5, 1.2, 3.1, 2.9}, {0, 1, 4, 4}, Rect::null(), {1.5, -0.8, 3.1, 2.9}},
        {{-1.5, -0.5, 1, 1}, {-2, -1, 2, 2}, Rect::null(), {-0.5, -2.5, 1, 1}},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, {2, 1, 6, 8}, {1, -2, 10, 10}},
        {{10, 10, -10, -10}, {0, 0, 10, 10}, {2, 1, 6, 8}, {1, -2, 10, 10}},
        {{0, 0, 4, 2}, {0, 0, 4, 2}, {2, 1, 0, 0}, {1, -2, 4, 2}},
        {Rect::null(), Rect::null(), Rect::null(), Rect::null()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rect.description());
        EXPECT_EQ(c.rect.integral(), c.integral) << c.rect.integral().description();
        EXPECT_EQ(c.rect.insetBy(2, 1), c.inset2x1) << c.rect.insetBy(2, 1).description();
        EXPECT_EQ(c.rect.offsetBy(1, -2), c.offset);
    }
    // Negative insets grow the rect on both sides: 10 + 2 * 2 = 14 wide and 10 + 2 * 3 = 16 high.
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(-2, -3), Rect(-2, -3, 14, 16));
    // The values run top, left, bottom, right: x = 2, y = 1, width 10 - 2 - 4 = 4, height 10 - 1 -
    // 3 = 6.
    EXPECT_EQ((EdgeInsets{1, 2, 3, 4}.inset({0, 0, 10, 10})), Rect(2, 1, 4, 6));
    // Top and bottom together take 12 from a height of 10, so nothing is left and the result is
    // null.
    EXPECT_TRUE((EdgeInsets{6, 0, 6, 0}.inset({0, 0, 10, 10})).isNull());
}

TEST(RectTest, Containment) {
    const Rect r{10, 10, -10, -10}; // {{0, 0}, {10, 10}}
    struct PointCase {
        Point point;
        // The minimum edges belong to the rect and the maximum edges do not, so neighbouring rects
        // never both claim a point on their shared edge.
        bool inside;
    } points[] = {
        {{0, 0}, true},   {{9.999, 9.999}, true}, {{10, 5}, false},
        {{5, 10}, false}, {{-0.001, 5}, false},   {{5, 5}, true},
    };
    for (const auto& c : points) EXPECT_EQ(r.containsPoint(c.point), c.inside) << c.point.description();
    EXPECT_FALSE(Rect::null().containsPoint({0, 0}));
    // With no width, even a point on the rect's own edge is outside.
    EXPECT_FALSE(Rect(0, 0, 0, 10).containsPoint({0, 5}));

    struct RectCase {
        Rect inner;
        // Unlike points, an inner rect may reach the maximum edges, so a rect contains itself.
        // Null is contained here, yet contains nothing.
        bool contained;
    } rects[] = {
        {{0, 0, 10, 10}, true}, {{2, 2, 8, 8}, true},   {{2, 2, 9, 8}, false},
        {{5, 5, 0, 0}, true},   {{-1, 0, 2, 2}, false}, {Rect::null(), true},
    };
    for (const auto& c : rects) EXPECT_EQ(r.containsRect(c.inner), c.contained) << c.inner.description();
    EXPECT_FALSE(Rect::null().containsRect({0, 0, 1, 1}));
}

TEST(RectTest, Description) {
    EXPECT_EQ(Rect(1.5, -2, 10, 20.25).description(), "{{1.5, -2}, {10, 20.25}}");
    // Negative zero prints without its sign.
    EXPECT_EQ(Rect(-0.0, 0.1, 1e20, 3).description(), "{{0, 0.1}, {1e+20, 3}}");
    EXPECT_EQ(Rect::null().description(), "{{inf, inf}, {0, 0}}");
}

// ---- AffineTransform

TEST(AffineTransformTest, RotationTurnsXTowardsY) {
    expectNear(AffineTransform::makeRotation(kPi / 2).apply(Point{1, 0}), {0, 1});
    expectNear(AffineTransform::makeRotation(-kPi / 2).apply(Point{1, 0}), {0, -1});
    expectNear(AffineTransform::makeRotation(kPi).apply(Point{2, 3}), {-2, -3});
}

TEST(AffineTransformTest, OperationsComposeInPlatformOrder) {
    const Point p{1, 1};
    const auto translate = AffineTransform::makeTranslation(10, 0), scale = AffineTransform::makeScale(2, 3);
    // concat(t1, t2) applies t1 first.
    expectNear(AffineTransform::concat(translate, scale).apply(p), {22, 3});
    // Scaling first takes (1, 1) to (2, 3) and then to (12, 3); translating first gives 11 * 2 =
    // 22 for x.
    expectNear(AffineTransform::concat(scale, translate).apply(p), {12, 3});
    // translated/scaled/rotated apply their own step before the receiver.
    expectNear(scale.translated(10, 0).apply(p), {22, 3});
    expectNear(translate.scaled(2, 3).apply(p), {12, 3});
    // The quarter turn comes first and takes (1, 1) to (-1, 1); the translation then gives (9, 1).
    expectNear(translate.rotated(kPi / 2).apply(p), {9, 1});
    EXPECT_TRUE(translate.translated(-10, 0).isIdentity());
    EXPECT_FALSE(translate.isIdentity());
}

TEST(AffineTransformTest, InverseRoundTrips) {
    const AffineTransform transforms[] = {
        AffineTransform::identity(),
        AffineTransform::makeTranslation(-3, 7),
        AffineTransform::makeScale(2, -0.5),
        AffineTransform::makeRotation(0.7).translated(5, -2).scaled(3, 4),
        {1, 2, 3, 4, 5, 6},
    };
    const Point p{12.5, -4};
    for (const auto& t : transforms) {
        SCOPED_TRACE(t.description());
        // Stops here on failure, because inverted() hands back a singular transform unchanged and
        // the round trips below would mean nothing.
        ASSERT_TRUE(t.isInvertible());
        expectNear(t.inverted().apply(t.apply(p)), p);
        expectNear(AffineTransform::concat(t, t.inverted()), AffineTransform::identity());
        expectNear(t.inverted().inverted(), t);
    }
    // The determinant is 1 * 4 - 2 * 2 = 0. The result of inverted() alone does not reveal this,
    // so callers have to ask isInvertible().
    const AffineTransform singular{1, 2, 2, 4, 5, 6};
    EXPECT_FALSE(singular.isInvertible());
    EXPECT_EQ(singular.inverted(), singular);
    EXPECT_EQ(AffineTransform::makeScale(0, 1).inverted(), AffineTransform::makeScale(0, 1));
}

TEST(AffineTransformTest, AppliesToSizesAndRects) {
    const auto t = AffineTransform::makeTranslation(100, 100).scaled(2, -1);
    // A size ignores the translation and keeps its sign, so the flip leaves a negative height.
    EXPECT_EQ(t.apply(Size{3, 4}), (Size{6, -4}));
    // The flip maps y from 1 to 5 onto 99 to 95, and the result is given from its smaller edge,
    // 95.
    EXPECT_EQ(t.apply(Rect{1, 1, 3, 4}), Rect(102, 95, 6, 4));

    // A rotated rect becomes the upright box around its four corners: (10, 0) lands on (h, h), (0,
    // 10) on (-h, h) and (10, 10) on (0, 2h).
    Rect rotated = AffineTransform::makeRotation(kPi / 4).apply(Rect{0, 0, 10, 10});
    const double h = 10 / std::sqrt(2.0);
    EXPECT_NEAR(rotated.minX(), -h, 1e-9);
    EXPECT_NEAR(rotated.maxX(), h, 1e-9);
    EXPECT_NEAR(rotated.minY(), 0, 1e-9);
    EXPECT_NEAR(rotated.maxY(), 2 * h, 1e-9);
    EXPECT_TRUE(t.apply(Rect::null()).isNull());
}

// ---- Color

TEST(ColorTest, ParsesHexForms) {
    struct Case {
        const char* text;
        // The # is optional and case does not matter. Three digits are each doubled, so f80 reads
        // as ff8800, and a fourth pair is alpha. Other lengths, spaces and non-hex digits give no
        // colour.
        std::optional<Color> color;
    } cases[] = {
        {"#FF8000", Color::rgba(1, 128 / 255.0, 0)},
        {"ff8000", Color::rgba(1, 128 / 255.0, 0)},
        {"#00000080", Color::rgba(0, 0, 0, 128 / 255.0)},
        {"#f80", Color::rgba(1, 0x88 / 255.0, 0)},
        {"FFF", Color::white()},
        {"#aBcDeF", Color::rgba(0xab / 255.0, 0xcd / 255.0, 0xef / 255.0)},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"#12345", std::nullopt},
        {"#1234567", std::nullopt},
        {"#GG0000", std::nullopt},
        {" #FFFFFF", std::nullopt},
        {"##FFFFFF", std::nullopt},
        {"#FF FF FF", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = Color::fromHex(c.text);
        ASSERT_EQ(parsed.has_value(), c.color.has_value());
        if (parsed) {
            EXPECT_EQ(*parsed, *c.color) << parsed->description();
        }
    }
}

TEST(ColorTest, EqualityToleratesLessThanHalfAnEightBitStep) {
    const Color base = Color::rgba(0.2, 0.4, 0.6, 0.8);
    // Half a step is 1/510, about 0.00196: 1/1024 lies below it, and the 1/256 of the next check
    // above it.
    EXPECT_EQ(base, Color::rgba(0.2 + 1.0 / 1024, 0.4, 0.6 - 1.0 / 1024, 0.8));
    EXPECT_NE(base, Color::rgba(0.2, 0.4, 0.6, 0.8 + 1.0 / 256));
    EXPECT_NE(base, base.withAlpha(0.5));
    // Compares the raw components, since colour equality would let small differences through.
    EXPECT_EQ(base.withAlpha(0.5).components(), (std::array<double, 4>{0.2, 0.4, 0.6, 0.5}));
    EXPECT_EQ(Color::white(0.5, 0.25).components(), (std::array<double, 4>{0.5, 0.5, 0.5, 0.25}));
    EXPECT_EQ(Color::clear().description(), "rgba(0, 0, 0, 0)");
    EXPECT_EQ(Color::orange().description(), "rgba(1, 0.5, 0, 1)");
}
