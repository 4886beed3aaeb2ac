/*
 * Checks the geometry of views: how frame, center, bounds and transform depend on one another, how
 * points and rectangles convert between views, and which view a touch hits. Conversion and hit
 * testing share one tree, a zoomed and scrolled view with a rotated child beside a plain sibling,
 * whose expected coordinates are worked out by hand. Results that pass through a rotation are
 * compared within a small tolerance, the others exactly.
 */
#include "Platform/UI/Views/View.h"
#include "Platform/UI/Views/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <vector>

using graphics::AffineTransform;
using graphics::Point;
using graphics::Rect;
using ui::View;

namespace {

// A quarter turn in radians.
constexpr double kHalfPi = std::numbers::pi / 2;

// Sine and cosine of a quarter turn aren't exact in floating point, so an equality check could
// fail on the last digits.
void expectNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << actual.description();
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << actual.description();
}

void expectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9) << actual.description();
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9) << actual.description();
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9) << actual.description();
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9) << actual.description();
}

// A window holding a zoomed content view (scale 2, scrolled by 50 points)
// that holds a child turned by a quarter turn.
struct ZoomedAndRotated {
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 500, 500});
    std::shared_ptr<View> zoomed = std::make_shared<View>();
    std::shared_ptr<View> rotated = std::make_shared<View>();
    std::shared_ptr<View> sibling = std::make_shared<View>(Rect{100, 100, 50, 50});

    ZoomedAndRotated() {
        // The bounds origin of 50 shifts the content as scrolling does. Doubled about (200, 200),
        // the 200-point square covers 0 to 400 in the window.
        zoomed->setBounds({50, 0, 200, 200});
        zoomed->setCenter({200, 200});
        zoomed->setTransform(AffineTransform::makeScale(2, 2));
        rotated->setBounds({0, 0, 100, 40});
        rotated->setCenter({100, 100});
        // Turned about its center, the 100 × 40 child covers x 80 to 120 and y 50 to 150 in the
        // zoomed view.
        rotated->setTransform(AffineTransform::makeRotation(kHalfPi));
        window->addSubview(zoomed);
        zoomed->addSubview(rotated);
        // Added after the zoomed view, so it lies in front where the two overlap.
        window->addSubview(sibling);
        window->setHidden(false);
    }
};

} // namespace

TEST(ViewGeometryTest, FrameIsTheBoundingBoxOfTheTransformedBounds) {
    struct Case {
        const char* name;
        AffineTransform transform;
        Rect frame;
    };
    const double half45 = 150 / std::sqrt(2.0) / 2; // half of (100 + 50) / √2
    // The frame is the transformed box about the center (200, 100). A quarter turn swaps the sides
    // to 50 × 100, so the corner is (200 - 25, 100 - 50) = (175, 50); scaling by 2 and 3 gives 200
    // × 150 with its corner at (100, 25).
    const Case cases[] = {
        {"identity", AffineTransform::identity(), {150, 75, 100, 50}},
        {"quarter turn", AffineTransform::makeRotation(kHalfPi), {175, 50, 50, 100}},
        {"eighth turn",
         AffineTransform::makeRotation(kHalfPi / 2),
         {200 - half45, 100 - half45, 2 * half45, 2 * half45}},
        {"scale about the centre", AffineTransform::makeScale(2, 3), {100, 25, 200, 150}},
        {"translation", AffineTransform::makeTranslation(10, -5), {160, 70, 100, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto view = std::make_shared<View>();
        view->setBounds({0, 0, 100, 50});
        view->setCenter({200, 100});
        view->setTransform(c.transform);
        expectNear(view->frame(), c.frame);
        expectNear(view->layer()->frame(), c.frame);
        // A transform changes the frame and leaves center and bounds as they were set.
        EXPECT_EQ(view->center(), (Point{200, 100}));
        EXPECT_EQ(view->bounds(), (Rect{0, 0, 100, 50}));
    }
}

TEST(ViewGeometryTest, SettingTheFrameSetsCenterAndBoundsSize) {
    const auto view = std::make_shared<View>(Rect{10, 20, 30, 40});
    // Half the size from the corner: 10 + 15 = 25 and 20 + 20 = 40.
    EXPECT_EQ(view->center(), (Point{25, 40}));
    EXPECT_EQ(view->bounds(), (Rect{0, 0, 30, 40}));
    EXPECT_EQ(view->layer()->position(), view->center());

    // The bounds origin (a scroll offset) survives a new frame.
    view->setBounds({5, 6, 30, 40});
    view->setFrame({100, 200, 60, 80});
    EXPECT_EQ(view->frame(), (Rect{100, 200, 60, 80}));
    EXPECT_EQ(view->center(), (Point{130, 240}));
    // The size is the new one, the origin (5, 6) the old one.
    EXPECT_EQ(view->bounds(), (Rect{5, 6, 60, 80}));

    // Under a transform the centre and size come from the rectangle as it is.
    view->setTransform(AffineTransform::makeRotation(kHalfPi));
    view->setFrame({0, 0, 100, 50});
    EXPECT_EQ(view->center(), (Point{50, 25}));
    EXPECT_EQ(view->bounds().size, (graphics::Size{100, 50}));
    // Reading the frame back doesn't return what was set: the 100 × 50 bounds are turned about
    // (50, 25) and so span 50 × 100 from (25, -25).
    expectNear(view->frame(), {25, -25, 50, 100});
}

// A view that keeps every frame it was given, as views that follow their
// frame do.
class FrameKeepingView : public View {
public:
    using View::View;
    // The base class applies the frame first, so an override that goes on to read the geometry
    // finds the new values.
    void setFrame(const Rect& frame) override {
        View::setFrame(frame);
        frames.push_back(frame);
    }
    std::vector<Rect> frames;
};

TEST(ViewGeometryTest, ANewFrameReachesTheSubclassWhoeverSetsIt) {
    const auto view = std::make_shared<FrameKeepingView>(Rect{0, 0, 10, 10});
    // A virtual call made while the base class is being constructed doesn't reach a subclass's
    // override, so the initial frame is not recorded.
    EXPECT_TRUE(view->frames.empty()) << "not while it is made";
    // Setting it through the base type shows that the call is dispatched to the override.
    View& plain = *view;
    plain.setFrame({1, 2, 3, 4});
    EXPECT_EQ(view->frames, (std::vector<Rect>{{1, 2, 3, 4}}));
    EXPECT_EQ(view->frame(), (Rect{1, 2, 3, 4}));
}

TEST(ViewGeometryTest, ConvertsThroughZoomedAndRotatedAncestors) {
    ZoomedAndRotated tree;
    struct Case {
        Point inRotated;
        Point inZoomed;
        Point inWindow;
    };
    // Worked by hand: rotated's anchor is (50, 20); a quarter turn maps
    // (dx, dy) to (-dy, dx) about its centre (100, 100) in zoomed's bounds;
    // zoomed's anchor is (150, 100) (bounds origin 50, 0), scaled by 2 about
    // its centre (200, 200) in the window.
    const Case cases[] = {
        {{50, 20}, {100, 100}, {100, 200}},
        {{10, 0}, {120, 60}, {140, 120}},
        {{0, 0}, {120, 50}, {140, 100}},
        {{100, 40}, {80, 150}, {60, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inRotated.description());
        expectNear(tree.rotated->convertPointToView(c.inRotated, tree.zoomed.get()), c.inZoomed);
        // A null view stands for the window, so this and the next line must agree.
        expectNear(tree.rotated->convertPointToView(c.inRotated, nullptr), c.inWindow);
        expectNear(tree.rotated->convertPointToView(c.inRotated, tree.window.get()), c.inWindow);
        expectNear(tree.rotated->convertPointFromView(c.inWindow, nullptr), c.inRotated);
        expectNear(tree.zoomed->convertPointFromView(c.inRotated, tree.rotated.get()), c.inZoomed);
        expectNear(tree.window->convertPointFromView(c.inRotated, tree.rotated.get()), c.inWindow);
        // Down to a view on another branch and back.
        const Point inSibling = tree.rotated->convertPointToView(c.inRotated, tree.sibling.get());
        // The sibling has no transform and starts at (100, 100), so its coordinates are the
        // window's less 100.
        expectNear(inSibling, {c.inWindow.x - 100, c.inWindow.y - 100});
        expectNear(tree.sibling->convertPointToView(inSibling, tree.rotated.get()), c.inRotated);
    }
    expectNear(tree.rotated->frame(), {80, 50, 40, 100});
    expectNear(tree.rotated->convertRectToView(tree.rotated->bounds(), tree.zoomed.get()), tree.rotated->frame());
    // The frame's corner (80, 50) maps to 200 + 2 × (80 - 150) = 60 and 200 + 2 × (50 - 100) =
    // 100, and its sides double.
    expectNear(tree.rotated->convertRectToView(tree.rotated->bounds(), nullptr), {60, 100, 80, 200});
    expectNear(tree.rotated->convertRectFromView({60, 100, 80, 200}, nullptr), {0, 0, 100, 40});
}

TEST(ViewGeometryTest, HitTestingFollowsTransformsAndSkipsWhatCannotBeTouched) {
    struct Case {
        const char* name;
        std::function<void(ZoomedAndRotated&)> change;
        Point point;
        const char* expected;
    };
    // The footprint case, (190, 180), is (145, 90) in the zoomed view: within the child's box
    // before the turn, x 50 to 150 and y 80 to 120, but outside the turned one. The alpha cases
    // set the limit: 0.01 is still hit, 0.009 is not.
    const Case cases[] = {
        // (80, 120) in the window is (10, 30) in the rotated child.
        {"inside the rotated child", nullptr, {80, 120}, "rotated"},
        {"inside the zoom but outside the turned child", nullptr, {300, 120}, "zoomed"},
        {"in the rotated child's unturned footprint only", nullptr, {190, 180}, "zoomed"},
        {"outside every subview", nullptr, {450, 450}, "window"},
        {"hidden child", [](auto& t) { t.rotated->setHidden(true); }, {80, 120}, "zoomed"},
        {"transparent child", [](auto& t) { t.rotated->setAlpha(0.009); }, {80, 120}, "zoomed"},
        {"child at the alpha limit", [](auto& t) { t.rotated->setAlpha(0.01); }, {80, 120}, "rotated"},
        {"child without interaction",
         [](auto& t) { t.rotated->setUserInteractionEnabled(false); },
         {80, 120},
         "zoomed"},
        {"parent without interaction",
         [](auto& t) { t.zoomed->setUserInteractionEnabled(false); },
         {80, 120},
         "window"},
        // (120, 110) lies in the sibling and in the rotated child below it.
        {"later sibling in front", nullptr, {120, 110}, "sibling"},
        {"z position before order", [](auto& t) { t.zoomed->layer()->setZPosition(1); }, {120, 110}, "rotated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The change alters the tree, so each case gets a new one.
        ZoomedAndRotated tree;
        // An empty function means the tree is used as built; calling it would throw.
        if (c.change) c.change(tree);
        const auto hit = tree.window->hitTest(c.point, nullptr);
        const std::map<std::string, View*> names{{"window", tree.window.get()},
                                                 {"zoomed", tree.zoomed.get()},
                                                 {"rotated", tree.rotated.get()},
                                                 {"sibling", tree.sibling.get()}};
        ASSERT_TRUE(hit);
        // A missed child yields the view behind it, so the name tells how far the search went.
        EXPECT_EQ(hit.get(), names.at(c.expected));
    }
    ZoomedAndRotated tree;
    // Beyond the window's 500 points even the window is not returned.
    EXPECT_EQ(tree.window->hitTest({600, 10}, nullptr), nullptr);
}

TEST(ViewGeometryTest, SizeToFitKeepsTheFrameOrigin) {
    struct Badge : View {
        using View::View;
        // Ignores the size offered, so the outcome is known: the frame keeps (10, 10) and shrinks
        // to 40 × 20.
        graphics::Size sizeThatFits(graphics::Size) const override { return {40, 20}; }
    };
    const auto badge = std::make_shared<Badge>(Rect{10, 10, 100, 100});
    badge->sizeToFit();
    EXPECT_EQ(badge->frame(), (Rect{10, 10, 40, 20}));

    const auto plain = std::make_shared<View>(Rect{1, 2, 3, 4});
    plain->sizeToFit();
    // A plain view has no content to fit and keeps the size it has.
    EXPECT_EQ(plain->frame(), (Rect{1, 2, 3, 4}));
    EXPECT_EQ(plain->intrinsicContentSize(), (graphics::Size{View::NoIntrinsicMetric, View::NoIntrinsicMetric}));
}
