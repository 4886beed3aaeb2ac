/*
 * Runs layout passes on small view trees and compares the resulting frames with figures worked out
 * by hand. Most tests share a fixture whose window holds a frame-based parent with two constrained
 * views; a table of cases covers the arithmetic of single passes, and separate tests cover changes
 * between passes, conflicts, measuring and animation. A test changes constraints or views first
 * and then calls layout(), since frames follow only in the pass. Frames are compared exactly,
 * apart from the animated values at the end, which get a small tolerance.
 */
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/View.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using graphics::Rect;
using graphics::Size;
using ui::LayoutAttribute;
using ui::LayoutConstraint;
using ui::LayoutConstraintAxis;
using ui::LayoutConstraintPtr;
using ui::LayoutRelation;
using ui::View;
using ui::ViewPtr;

namespace {

// A view with a natural size, as labels and images have.
class IntrinsicView : public View {
public:
    // A negative baseline means none was given, and the view then reports the inherited one. Frame
    // translation is turned off so that the natural size and the constraints alone decide the
    // frame.
    explicit IntrinsicView(Size size, double firstBaseline = -1) : size_(size), firstBaseline_(firstBaseline) {
        setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    Size intrinsicContentSize() const override { return size_; }
    double firstBaselineOffsetFromTop() const override {
        return firstBaseline_ >= 0 ? firstBaseline_ : View::firstBaselineOffsetFromTop();
    }
    // The new size is stored before the invalidation, which is what makes the next pass take it
    // up.
    void setSize(Size size) {
        size_ = size;
        invalidateIntrinsicContentSize();
    }

private:
    Size size_;
    double firstBaseline_;
};

// A plain view takes part in layout with its frame turned into constraints. Without switching that
// off, an empty starting frame would compete with the constraints of the test.
ViewPtr constrainedView() {
    auto view = std::make_shared<View>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

// Call this before activation, as a required constraint cannot become optional once active. It
// returns the same constraint, so it can be used inside a list.
LayoutConstraintPtr withPriority(LayoutConstraintPtr constraint, ui::LayoutPriority priority) {
    constraint->setPriority(priority);
    return constraint;
}

// A window of 320 × 480 holding `parent`, a frame-based 300 × 200 view at
// (10, 20), with the constrained views a and b in it.
class LayoutEngineTest : public ::testing::Test {
public:
    LayoutEngineTest() {
        window->addSubview(parent);
        parent->addSubview(a);
        parent->addSubview(b);
    }

    // The pass starts at the window, so it covers the parent and everything below it.
    void layout() { window->layoutIfNeeded(); }

    // Pins `view` to `top`/`height` so that a row case only states x and width.
    void row(const ViewPtr& view, double top, double height) {
        // These are activated at once and not returned, so a case that calls row() lists only its
        // horizontal constraints.
        LayoutConstraint::activateConstraints({view->topAnchor()->constraintEqualToAnchor(parent->topAnchor(), top),
                                               view->heightAnchor()->constraintEqualToConstant(height)});
    }

    // Declared first, so the application scope exists before the window and views are built and
    // outlives them.
    ui::Application::Scope application;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    ViewPtr parent = std::make_shared<View>(Rect{10, 20, 300, 200});
    ViewPtr a = constrainedView();
    ViewPtr b = constrainedView();
};

// One row of the table. Both functions get the fixture, because the views they refer to exist only
// once the test is running.
struct FrameCase {
    std::string name;
    // May be null when the default tree will do.
    std::function<void(LayoutEngineTest&)> setUp;
    std::function<std::vector<LayoutConstraintPtr>(LayoutEngineTest&)> constraints;
    // The expected frames are in the coordinates of the view's superview, which is the parent
    // unless the setup moves the view.
    Rect a;
    Rect b;
};

class LayoutEngineFrameTest : public LayoutEngineTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(LayoutEngineFrameTest, SolvesTheFramesExactly) {
    const FrameCase& c = GetParam();
    // Setup has to come first: it may move a and b to another superview, and activation looks for
    // the common ancestor in the tree as it stands then.
    if (c.setUp) c.setUp(*this);
    LayoutConstraint::activateConstraints(c.constraints(*this));
    layout();
    EXPECT_EQ(a->frame(), c.a) << a->frame().description();
    EXPECT_EQ(b->frame(), c.b) << b->frame().description();
}

// Gives b a full set of constraints in the parent's top left corner, for cases that are only about
// a. With a side of 1, b must come out as (0, 0, 1, 1).
std::vector<LayoutConstraintPtr> bSquare(LayoutEngineTest& t, double side) {
    return {t.b->widthAnchor()->constraintEqualToConstant(side), t.b->heightAnchor()->constraintEqualToConstant(side),
            t.b->leftAnchor()->constraintEqualToAnchor(t.parent->leftAnchor()),
            t.b->topAnchor()->constraintEqualToAnchor(t.parent->topAnchor())};
}

// The left list is taken by value, so it can be extended and returned without touching the
// caller's.
std::vector<LayoutConstraintPtr> join(std::vector<LayoutConstraintPtr> lhs,
                                      const std::vector<LayoutConstraintPtr>& rhs) {
    lhs.insert(lhs.end(), rhs.begin(), rhs.end());
    return lhs;
}

// The names become part of the test names, so they must be unique and contain only letters, digits
// or underscores.
const FrameCase kFrameCases[] = {
    {"Centring",
     nullptr,
     [](LayoutEngineTest& t) {
         // The centres coincide, so x = (300 - 100) / 2 = 100 and y = (200 - 50) / 2 = 75.
         return join({t.a->widthAnchor()->constraintEqualToConstant(100),
                      t.a->heightAnchor()->constraintEqualToConstant(50),
                      t.a->centerXAnchor()->constraintEqualToAnchor(t.parent->centerXAnchor()),
                      t.a->centerYAnchor()->constraintEqualToAnchor(t.parent->centerYAnchor())},
                     bSquare(t, 1));
     },
     {100, 75, 100, 50},
     {0, 0, 1, 1}},
    {"EqualWidths",
     nullptr,
     [](LayoutEngineTest& t) {
         // Three gaps of 10 leave 270 of the 300 for two equal widths of 135, so b starts at 10 +
         // 135 + 10 = 155. Neither width is given; both follow from the chain of edges.
         t.row(t.a, 0, 20);
         t.row(t.b, 0, 20);
         return std::vector<LayoutConstraintPtr>{
             t.a->leadingAnchor()->constraintEqualToAnchor(t.parent->leadingAnchor(), 10),
             t.b->leadingAnchor()->constraintEqualToAnchor(t.a->trailingAnchor(), 10),
             t.b->trailingAnchor()->constraintEqualToAnchor(t.parent->trailingAnchor(), -10),
             t.a->widthAnchor()->constraintEqualToAnchor(t.b->widthAnchor())};
     },
     {10, 0, 135, 20},
     {155, 0, 135, 20}},
    {"InequalitiesWithPriorities",
     nullptr,
     [](LayoutEngineTest& t) {
         // Optional constraints that cannot hold still pull as close as the required ones allow.
         // The wish for left = 0 stops at the minimum of 20; the wish for width 250 stops at the
         // maximum of 200 and outranks the weaker wish for 100.
         t.row(t.a, 0, 10);
         return join({t.a->leftAnchor()->constraintGreaterThanOrEqualToAnchor(t.parent->leftAnchor(), 20),
                      withPriority(t.a->leftAnchor()->constraintEqualToAnchor(t.parent->leftAnchor()), 500),
                      t.a->widthAnchor()->constraintLessThanOrEqualToConstant(200),
                      withPriority(t.a->widthAnchor()->constraintEqualToConstant(250), 750),
                      withPriority(t.a->widthAnchor()->constraintEqualToConstant(100), 250)},
                     bSquare(t, 1));
     },
     {20, 0, 200, 10},
     {0, 0, 1, 1}},
    {"MultipliersAndAspectRatio",
     nullptr,
     [](LayoutEngineTest& t) {
         // The width is 0.5 * 300 = 150 and the height 0.25 * 150 = 37.5, so y = 200 - 37.5 =
         // 162.5. The multiplier on the right edge works in the parent's own coordinates: the
         // centre is 0.5 * 300 = 150 and x = 75, whatever the parent's offset of 10 in the window.
         return join({t.a->widthAnchor()->constraintEqualToAnchor(t.parent->widthAnchor(), 0.5, 0),
                      t.a->heightAnchor()->constraintEqualToAnchor(t.a->widthAnchor(), 0.25, 0),
                      LayoutConstraint::constraintWithItem(t.a, LayoutAttribute::CenterX, LayoutRelation::Equal,
                                                           t.parent, LayoutAttribute::Right, 0.5, 0),
                      t.a->bottomAnchor()->constraintEqualToAnchor(t.parent->bottomAnchor())},
                     bSquare(t, 1));
     },
     {75, 162.5, 150, 37.5},
     {0, 0, 1, 1}},
    {"LeadingAndTrailingRightToLeft",
     [](LayoutEngineTest& t) { t.parent->setSemanticContentAttribute(ui::SemanticContentAttribute::ForceRightToLeft); },
     [](LayoutEngineTest& t) {
         // Leading is now the right edge and positive constants run leftwards. a ends at 300 - 10
         // = 290 and starts at 240; b ends at 240 - 5 = 235. "Trailing at most -20" turns into a
         // left edge of at least 20, so the wish for width 300 is cut to 235 - 20 = 215.
         t.row(t.a, 0, 20);
         t.row(t.b, 0, 20);
         return std::vector<LayoutConstraintPtr>{
             t.a->leadingAnchor()->constraintEqualToAnchor(t.parent->leadingAnchor(), 10),
             t.a->widthAnchor()->constraintEqualToConstant(50),
             t.b->leadingAnchor()->constraintEqualToAnchor(t.a->trailingAnchor(), 5),
             t.b->trailingAnchor()->constraintLessThanOrEqualToAnchor(t.parent->trailingAnchor(), -20),
             withPriority(t.b->widthAnchor()->constraintEqualToConstant(300), 500)};
     },
     {240, 0, 50, 20},
     {20, 0, 215, 20}},
    {"LayoutMargins",
     [](LayoutEngineTest& t) {
         // The order is top, left, bottom, right, which leaves 300 - 12 - 16 = 272 by 200 - 4 - 6
         // = 190 for a.
         t.parent->setLayoutMargins({4, 12, 6, 16});
     },
     [](LayoutEngineTest& t) {
         // a uses the guide and b the margin attributes, and both must agree. b has no width of
         // its own: its left is 12 and its centre (12 + 284) / 2 = 148, so the width is 2 * (148 -
         // 12) = 272. Its bottom is 200 - 6 = 194, so its top is 184.
         const auto margins = t.parent->layoutMarginsGuide();
         return std::vector<LayoutConstraintPtr>{
             t.a->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()),
             t.a->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()),
             t.a->topAnchor()->constraintEqualToAnchor(margins->topAnchor()),
             t.a->bottomAnchor()->constraintEqualToAnchor(margins->bottomAnchor()),
             LayoutConstraint::constraintWithItem(t.b, LayoutAttribute::Left, LayoutRelation::Equal, t.parent,
                                                  LayoutAttribute::LeftMargin, 1, 0),
             LayoutConstraint::constraintWithItem(t.b, LayoutAttribute::Bottom, LayoutRelation::Equal, t.parent,
                                                  LayoutAttribute::BottomMargin, 1, 0),
             LayoutConstraint::constraintWithItem(t.b, LayoutAttribute::CenterX, LayoutRelation::Equal, t.parent,
                                                  LayoutAttribute::CenterXWithinMargins, 1, 0),
             t.b->heightAnchor()->constraintEqualToConstant(10)};
     },
     {12, 4, 272, 190},
     {12, 184, 272, 10}},
    {"SafeAreaOfTheWindow",
     [](LayoutEngineTest& t) {
         t.window->setDeviceSafeAreaInsets({44, 0, 34, 0});
         // The views move into the window itself, so their frames are in window coordinates and
         // are not shifted by the parent's origin.
         t.window->addSubview(t.a);
         t.window->addSubview(t.b);
     },
     [](LayoutEngineTest& t) {
         // The safe area is 480 - 44 - 34 = 402 high. The window's margins are a further 8 inside
         // it, which gives b its top at 44 + 8 = 52 and its width of 320 - 16 = 304.
         const auto safe = t.window->safeAreaLayoutGuide();
         const auto margins = t.window->layoutMarginsGuide();
         return std::vector<LayoutConstraintPtr>{
             t.a->leadingAnchor()->constraintEqualToAnchor(safe->leadingAnchor()),
             t.a->trailingAnchor()->constraintEqualToAnchor(safe->trailingAnchor()),
             t.a->topAnchor()->constraintEqualToAnchor(safe->topAnchor()),
             t.a->bottomAnchor()->constraintEqualToAnchor(safe->bottomAnchor()),
             t.b->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()),
             t.b->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()),
             t.b->topAnchor()->constraintEqualToAnchor(margins->topAnchor()),
             t.b->heightAnchor()->constraintEqualToConstant(10)};
     },
     {0, 44, 320, 402},
     {8, 52, 304, 10}},
    {"ReadableContentWidth",
     [](LayoutEngineTest& t) {
         // The parent is made wider than the readable width, as otherwise that limit would not
         // show.
         t.parent->setFrame({0, 0, 1000, 200});
     },
     [](LayoutEngineTest& t) {
         // The readable guide is 672 wide and centred, so a starts at (1000 - 672) / 2 = 164. b
         // takes half of the guide's width, 336, while lying outside the guide on the left.
         t.row(t.a, 0, 10);
         t.row(t.b, 0, 10);
         return std::vector<LayoutConstraintPtr>{
             t.a->leadingAnchor()->constraintEqualToAnchor(t.parent->readableContentGuide()->leadingAnchor()),
             t.a->trailingAnchor()->constraintEqualToAnchor(t.parent->readableContentGuide()->trailingAnchor()),
             t.b->leadingAnchor()->constraintEqualToAnchor(t.parent->leadingAnchor()),
             t.b->widthAnchor()->constraintEqualToAnchor(t.parent->readableContentGuide()->widthAnchor(), 0.5, 0)};
     },
     {164, 0, 672, 10},
     {0, 0, 336, 10}},
    {"CustomGuide",
     nullptr,
     [](LayoutEngineTest& t) {
         // The guide has no frame in the expectations and shows only through a: it spans 20 to 20
         // + 0.25 * 300 = 95, and a fills the remaining 205. It is added to the parent before its
         // constraints are used, so that they have an ancestor in common.
         const auto spacer = std::make_shared<ui::LayoutGuide>();
         t.parent->addLayoutGuide(spacer);
         t.row(t.a, 0, 10);
         return join({spacer->leadingAnchor()->constraintEqualToAnchor(t.parent->leadingAnchor(), 20),
                      spacer->widthAnchor()->constraintEqualToAnchor(t.parent->widthAnchor(), 0.25, 0),
                      t.a->leadingAnchor()->constraintEqualToAnchor(spacer->trailingAnchor()),
                      t.a->trailingAnchor()->constraintEqualToAnchor(t.parent->trailingAnchor())},
                     bSquare(t, 1));
     },
     {95, 0, 205, 10},
     {0, 0, 1, 1}},
    {"FirstBaselines",
     nullptr,
     [](LayoutEngineTest& t) {
         // a's bottom, and so its baseline, is at 10 + 30 = 40. The text's baseline lies 22 below
         // its top, which puts that top at 18. The text's frame is not checked directly; b is
         // stretched from its top to its baseline and so shows both, as y = 18 and height 22.
         t.row(t.a, 10, 30);
         const auto text = std::make_shared<IntrinsicView>(Size{40, 30}, 22);
         t.parent->addSubview(text);
         return std::vector<LayoutConstraintPtr>{
             t.a->leftAnchor()->constraintEqualToAnchor(t.parent->leftAnchor()),
             t.a->widthAnchor()->constraintEqualToConstant(5),
             // A plain view's baselines are its bottom edge.
             text->firstBaselineAnchor()->constraintEqualToAnchor(t.a->firstBaselineAnchor()),
             text->leftAnchor()->constraintEqualToAnchor(t.parent->leftAnchor()),
             t.b->topAnchor()->constraintEqualToAnchor(text->topAnchor()),
             t.b->bottomAnchor()->constraintEqualToAnchor(text->firstBaselineAnchor()),
             t.b->leftAnchor()->constraintEqualToAnchor(t.parent->leftAnchor()),
             t.b->widthAnchor()->constraintEqualToConstant(5)};
     },
     {0, 10, 5, 30},
     {0, 18, 5, 22}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LayoutEngineFrameTest, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return info.param.name; });

// Two views with a natural width of 60 side by side filling the parent:
// the one that hugs harder keeps its width when there is room to spare, the
// one that resists compression harder keeps it when there is not.
TEST_F(LayoutEngineTest, HuggingAndCompressionResistanceShareTheRoom) {
    struct Case {
        double parentWidth;
        Rect first;
        Rect second;
    };
    // With 300 there is 180 to spare and the second view grows to 240; with 100 there is 20 too
    // little and it shrinks to 40. The first keeps its 60 in both cases, and the heights come from
    // the natural size.
    const Case cases[] = {{300, {0, 0, 60, 20}, {60, 0, 240, 20}}, {100, {0, 0, 60, 20}, {60, 0, 40, 20}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parentWidth);
        const auto first = std::make_shared<IntrinsicView>(Size{60, 20});
        const auto second = std::make_shared<IntrinsicView>(Size{60, 20});
        parent->addSubview(first);
        parent->addSubview(second);
        parent->setFrame({0, 0, c.parentWidth, 200});
        // Raising just the first view's priorities breaks the tie. With equal ones, nothing would
        // say which view should give way.
        first->setContentHuggingPriority(251, LayoutConstraintAxis::Horizontal);
        first->setContentCompressionResistancePriority(751, LayoutConstraintAxis::Horizontal);
        LayoutConstraint::activateConstraints({
            first->leadingAnchor()->constraintEqualToAnchor(parent->leadingAnchor()),
            second->leadingAnchor()->constraintEqualToAnchor(first->trailingAnchor()),
            second->trailingAnchor()->constraintEqualToAnchor(parent->trailingAnchor()),
            first->topAnchor()->constraintEqualToAnchor(parent->topAnchor()),
            second->topAnchor()->constraintEqualToAnchor(parent->topAnchor()),
        });
        layout();
        EXPECT_EQ(first->frame(), c.first) << first->frame().description();
        EXPECT_EQ(second->frame(), c.second) << second->frame().description();
        // The parent is shared by the cases. Removing the views also drops the constraints the
        // parent holds for them, so the next case starts without leftovers.
        first->removeFromSuperview();
        second->removeFromSuperview();
    }
}

TEST_F(LayoutEngineTest, ChangesReachTheFramesOnTheNextLayout) {
    row(a, 0, 10);
    const auto left = a->leftAnchor()->constraintEqualToAnchor(parent->leftAnchor(), 10);
    const auto wide = a->widthAnchor()->constraintEqualToConstant(100);
    // This stays active throughout but is outranked by the required width of 100. It decides the
    // width only while that one is inactive.
    const auto narrow = withPriority(a->widthAnchor()->constraintEqualToConstant(40), 500);
    LayoutConstraint::activateConstraints({left, wide, narrow});
    layout();
    EXPECT_EQ(a->frame(), (Rect{10, 0, 100, 10}));

    // An active constraint's constant can be changed in place, without deactivating it first.
    left->setConstant(30);
    layout();
    EXPECT_EQ(a->frame(), (Rect{30, 0, 100, 10}));

    wide->setActive(false);
    layout();
    EXPECT_EQ(a->frame(), (Rect{30, 0, 40, 10}));

    wide->setActive(true);
    layout();
    EXPECT_EQ(a->frame(), (Rect{30, 0, 100, 10}));

    // A frame-based parent that moves and grows carries its constrained subviews.
    const auto trailing = b->trailingAnchor()->constraintEqualToAnchor(parent->trailingAnchor());
    row(b, 0, 10);
    LayoutConstraint::activateConstraints({trailing, b->widthAnchor()->constraintEqualToConstant(10)});
    // b has no constraint on its left edge: x follows from the new width as 400 - 10 = 390. The
    // parent's move to the origin does not enter into it, since b's frame is relative to the
    // parent.
    parent->setFrame({0, 0, 400, 200});
    layout();
    EXPECT_EQ(b->frame(), (Rect{390, 0, 10, 10}));

    // An intrinsic size change is picked up.
    const auto sized = std::make_shared<IntrinsicView>(Size{20, 20});
    parent->addSubview(sized);
    layout();
    // Only the size is compared, because nothing here fixes the view's position.
    EXPECT_EQ(sized->frame().size, (Size{20, 20}));
    sized->setSize({25, 5});
    layout();
    EXPECT_EQ(sized->frame().size, (Size{25, 5}));

    // updateConstraints runs in the pass for a marked view.
    struct Updating : View {
        int updates = 0;
        void updateConstraints() override { ++updates; }
    };
    const auto updating = std::make_shared<Updating>();
    parent->addSubview(updating);
    updating->setNeedsUpdateConstraints();
    layout();
    EXPECT_EQ(updating->updates, 1);
}

// A view that counts updateConstraints and runs `onLayout` in layoutSubviews.
class HookView : public View {
public:
    // The inherited version is still called after counting.
    void updateConstraints() override {
        ++updates;
        View::updateConstraints();
    }
    // An empty function is skipped, so the view can be laid out before a test gives it a hook.
    void layoutSubviews() override {
        if (onLayout) onLayout();
    }
    int updates = 0;
    std::function<void()> onLayout;
};

TEST_F(LayoutEngineTest, AViewMarkedBeforeJoiningATreeUpdatesItsConstraintsInTheTreesPass) {
    // Settles the window first, so that nothing is pending from setup and the later pass has to
    // learn of the mark through the view that joins.
    layout();
    const auto outside = std::make_shared<View>();
    const auto marked = std::make_shared<HookView>();
    outside->addSubview(marked);
    // The mark is set while the view is outside the window and one level below the view that is
    // added. Joining the tree must therefore make a mark deep in the new subtree known to the
    // window.
    marked->setNeedsUpdateConstraints();
    parent->addSubview(outside);
    layout();
    // Exactly one update: the mark is neither lost nor acted on twice, and it is cleared
    // afterwards.
    EXPECT_EQ(marked->updates, 1);
    EXPECT_FALSE(marked->needsUpdateConstraints());
}

TEST_F(LayoutEngineTest, AnIntrinsicSizeChangedDuringThePassIsLaidOutInIt) {
    const auto text = std::make_shared<IntrinsicView>(Size{40, 10});
    parent->addSubview(text);
    // Only the position is constrained, so the text's width and height come from its natural size
    // alone.
    LayoutConstraint::activateConstraints({text->leftAnchor()->constraintEqualToAnchor(parent->leftAnchor()),
                                           text->topAnchor()->constraintEqualToAnchor(parent->topAnchor())});
    // A sibling laid out after the text changes its natural size (as new
    // text in a label would), once.
    const auto sibling = std::make_shared<HookView>();
    parent->addSubview(sibling);
    // The hook is still empty here, so this pass just settles the starting frames.
    layout();
    sibling->onLayout = [&] {
        sibling->onLayout = nullptr;
        text->setSize({90, 12});
    };
    // Only the sibling is marked. The text's frame can change in the coming pass only because its
    // size is invalidated while that pass is running.
    sibling->setNeedsLayout();
    layout();
    EXPECT_EQ(text->frame(), (Rect{0, 0, 90, 12}));
    // One call must finish the work: the new size may not leave the window waiting for another
    // pass.
    EXPECT_FALSE(window->needsLayout());
}

TEST_F(LayoutEngineTest, ConflictingRequiredConstraintsAreLoggedAndOneIsBroken) {
    row(a, 0, 10);
    const auto left = a->leftAnchor()->constraintEqualToAnchor(parent->leftAnchor());
    const auto hundred = a->widthAnchor()->constraintEqualToConstant(100);
    const auto twoHundred = a->widthAnchor()->constraintEqualToConstant(200);
    twoHundred->setIdentifier("too-wide");
    // The first width is laid out without a conflict before the second arrives, so it is the later
    // one that gets broken.
    LayoutConstraint::activateConstraints({left, hundred});
    layout();

    // Capturing begins only now, so that the log holds just what the conflict writes.
    testing::internal::CaptureStderr();
    twoHundred->setActive(true);
    layout();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Unable to simultaneously satisfy constraints."), std::string::npos) << log;
    EXPECT_NE(log.find(hundred->description()), std::string::npos) << log;
    // The description is taken while the constraint is active, as it was when logged, because the
    // text includes that state.
    EXPECT_NE(log.find("Will attempt to recover by breaking constraint \n" + twoHundred->description()),
              std::string::npos)
        << log;
    // The frame is what the constraints gave before the conflict, so the broken one has no partial
    // effect.
    EXPECT_EQ(a->frame(), (Rect{0, 0, 100, 10}));
    // Breaking leaves the constraint installed and active, which lets it take hold later without
    // being activated again.
    EXPECT_TRUE(twoHundred->isActive());

    // Once the other one goes, the broken constraint holds.
    hundred->setActive(false);
    layout();
    EXPECT_EQ(a->frame(), (Rect{0, 0, 200, 10}));

    // A frame-based view constrained against its own frame: the constraint gives way.
    testing::internal::CaptureStderr();
    // The parent's frame enters the layout as constraints too, so a width of 1 contradicts its
    // 300. The log must name the translated constraint, and the frame must stay as it was set.
    parent->widthAnchor()->constraintEqualToConstant(1)->setActive(true);
    layout();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("AutoresizingMaskLayoutConstraint"), std::string::npos);
    EXPECT_EQ(parent->frame(), (Rect{10, 20, 300, 200}));
}

TEST_F(LayoutEngineTest, SystemLayoutSizeFittingSizeMeasuresWithoutTouchingTheLayout) {
    // A cell-like container: a 60 × 20 content view inset by 10 and 8.
    const auto container = std::make_shared<View>(Rect{0, 0, 50, 50});
    // The container is in no window, so it is measured and later laid out on its own.
    const auto content = std::make_shared<IntrinsicView>(Size{60, 20});
    container->addSubview(content);
    LayoutConstraint::activateConstraints({
        content->leadingAnchor()->constraintEqualToAnchor(container->leadingAnchor(), 10),
        content->trailingAnchor()->constraintEqualToAnchor(container->trailingAnchor(), -10),
        content->topAnchor()->constraintEqualToAnchor(container->topAnchor(), 8),
        content->bottomAnchor()->constraintEqualToAnchor(container->bottomAnchor(), -8),
    });
    struct Case {
        // The target is a wish for each axis, held with the priority given for that axis.
        Size target;
        ui::LayoutPriority horizontal;
        ui::LayoutPriority vertical;
        Size expected;
    };
    // The natural fit is 60 + 2 * 10 = 80 by 20 + 2 * 8 = 36, and weak targets, small or large,
    // give way to it. A required width wins: 200 stretches the content and 40 squeezes it to 20,
    // with the height still 36. In the last two rows the same target loses at priority 1 and wins
    // at 800, where it outranks the content's pull towards its natural size.
    const Case cases[] = {
        {ui::LayoutFittingCompressedSize,
         ui::LayoutPriorityFittingSizeLevel,
         ui::LayoutPriorityFittingSizeLevel,
         {80, 36}},
        {ui::LayoutFittingExpandedSize,
         ui::LayoutPriorityFittingSizeLevel,
         ui::LayoutPriorityFittingSizeLevel,
         {80, 36}},
        {{200, 0}, ui::LayoutPriorityRequired, ui::LayoutPriorityFittingSizeLevel, {200, 36}},
        {{40, 0}, ui::LayoutPriorityRequired, ui::LayoutPriorityFittingSizeLevel, {40, 36}},
        {{200, 300}, 1, 1, {80, 36}},
        {{200, 300}, 800, 800, {200, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.description());
        EXPECT_EQ(container->systemLayoutSizeFittingSize(c.target, c.horizontal, c.vertical), c.expected);
    }
    // Without priorities, the measurement must give the same natural fit.
    EXPECT_EQ(container->systemLayoutSizeFittingSize(ui::LayoutFittingCompressedSize), (Size{80, 36}));
    // Measuring must not resize the container, even after all the different targets.
    EXPECT_EQ(container->frame(), (Rect{0, 0, 50, 50}));

    container->layoutIfNeeded();
    // A real layout uses the container's own 50 × 50 frame and not a measured size: 50 - 20 = 30
    // wide and 50 - 16 = 34 high.
    EXPECT_EQ(content->frame(), (Rect{10, 8, 30, 34}));
}

// Uses a fixture whose advance() moves animation time forward, so the state halfway through can be
// checked without waiting.
class LayoutAnimationTest : public uitests::AnimationTestFixture {
protected:
    ui::Application::Scope application;
};

TEST_F(LayoutAnimationTest, LayoutInsideAnAnimationBlockAnimatesTheFrames) {
    const auto window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    const auto view = constrainedView();
    window->addSubview(view);
    const auto left = view->leftAnchor()->constraintEqualToAnchor(window->leftAnchor(), 0);
    const auto width = view->widthAnchor()->constraintEqualToConstant(100);
    LayoutConstraint::activateConstraints({left, width, view->topAnchor()->constraintEqualToAnchor(window->topAnchor()),
                                           view->heightAnchor()->constraintEqualToConstant(10)});
    // Laid out once outside the animation, so that the view has a settled frame of (0, 0, 100, 10)
    // to start from.
    window->layoutIfNeeded();

    // Changing the constants moves nothing yet. The frame changes in the layout pass, so it is
    // that pass which has to run inside the animation block.
    left->setConstant(100);
    width->setConstant(200);
    ui::ViewAnimation::animateWithDuration(
        1, 0, ui::ViewAnimationOptionCurveLinear, [&] { window->layoutIfNeeded(); }, nullptr);
    // The view's own frame takes its final value at once; only the presentation layer shows the
    // values in between.
    EXPECT_EQ(view->frame(), (Rect{100, 0, 200, 10}));
    // Half of the one second with a linear curve, so each animated value is midway.
    advance(0.5);
    foundation::RunLoop::main().runPendingTasks();
    const auto shown = view->layer()->presentationLayer();
    // The width is halfway from 100 to 200. The position is the layer's centre, which moves from
    // 50 to 100 + 200 / 2 = 200, so it is at 125.
    EXPECT_NEAR(shown->bounds().width(), 150, 1e-6);
    EXPECT_NEAR(shown->position().x, 125, 1e-6);
}

} // namespace
