/*
 * Checks where a StackView puts its arranged views and how large it becomes, by running real
 * layout passes in a window and comparing frames. Most tests build a fresh StackFixture, then
 * either give the stack a frame, so that the views must share a fixed space, or pin only its
 * corner, so that the views decide its size. Properties are set before the layout pass, and frames
 * and constraint identifiers are read after it. The arranged views' frames are in the stack's
 * coordinates, so they start at 0 even when the stack itself sits at (10, 20). The last test steps
 * through an animation instead of comparing settled frames only.
 */
#include "Platform/UI/Layout/StackView.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/AnimationTestFixture.h"
#include "Tests/Platform/UI/FrameAssertion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using graphics::Rect;
using graphics::Size;
using ui::LayoutConstraintAxis;
using ui::StackView;
using ui::StackViewAlignment;
using ui::StackViewDistribution;
using ui::View;
using uitests::expectFrame;

namespace {

// A view with an intrinsic size and baselines of its own.
class SizedView : public View {
public:
    SizedView(Size size, double firstBaseline, double lastBaseline)
        : size_(size), firstBaseline_(firstBaseline), lastBaseline_(lastBaseline) {}

    Size intrinsicContentSize() const override { return size_; }
    double firstBaselineOffsetFromTop() const override { return firstBaseline_; }
    // Measured up from the bottom edge: a view 30 high that returns 10 here has its last baseline
    // 20 below its top.
    double lastBaselineOffsetFromBottom() const override { return lastBaseline_; }

private:
    Size size_;
    double firstBaseline_;
    double lastBaseline_;
};

// A window holding a stack of three sized views: 50×20, 70×30 and 30×10
// (first baselines 15, 20, 5 from the top; last baselines 5, 10, 2 from
// the bottom); the middle one hugs least horizontally.
struct StackFixture {
    // Declared first, so it is constructed before the window and the views and destroyed after
    // them. Members are initialized in declaration order, so this order must be kept.
    ui::Application::Scope application;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    // Kept as SizedView pointers for the tests to index; the stack receives them converted to
    // ViewPtr and shares ownership. A view taken out of the stack therefore stays alive here.
    std::vector<std::shared_ptr<SizedView>> views{std::make_shared<SizedView>(Size{50, 20}, 15, 5),
                                                  std::make_shared<SizedView>(Size{70, 30}, 20, 10),
                                                  std::make_shared<SizedView>(Size{30, 10}, 5, 2)};
    // Reads views in its initializer, so it has to be declared after it.
    std::shared_ptr<StackView> stack =
        std::make_shared<StackView>(std::vector<ui::ViewPtr>(views.begin(), views.end()));

    // Leaves the stack without a position or size; a test supplies them with setFrame or pinCorner
    // before it lays out.
    StackFixture() {
        views[1]->setContentHuggingPriority(200, LayoutConstraintAxis::Horizontal);
        window->addSubview(stack);
    }

    // The stack sized by its views, its top left corner at (10, 20).
    void pinCorner() {
        // Without this the stack's own frame would be turned into constraints too, and these would
        // fix its size and compete with the two anchors below. Only leading and top are pinned, so
        // width and height are left to the content.
        stack->setTranslatesAutoresizingMaskIntoConstraints(false);
        ui::LayoutConstraint::activateConstraints(
            {stack->leadingAnchor()->constraintEqualToAnchor(window->leadingAnchor(), 10),
             stack->topAnchor()->constraintEqualToAnchor(window->topAnchor(), 20)});
    }

    // Runs the layout pass itself, so callers can change the stack and call this directly. The
    // loop goes over the fixture's views, so expected needs one frame for each of the three, in
    // the order of views and not in the arranged order.
    void expectFrames(const std::vector<Rect>& expected, const std::string& what) {
        window->layoutIfNeeded();
        for (std::size_t i = 0; i < views.size(); ++i)
            expectFrame(views[i]->frame(), expected[i], what + ", view " + std::to_string(i));
    }

    // Lists the constraints held by the stack itself. They are brought up to date in the
    // constraints pass, so call this after a layout pass to see the effect of a change.
    std::vector<std::string> identifiers() const {
        std::vector<std::string> names;
        for (const auto& constraint : stack->constraints()) names.push_back(constraint->identifier());
        return names;
    }
};

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

// Gives the stack a fixed frame and checks how each distribution divides its length. The views
// also fill the other dimension, 50 or 320, because the alignment is left at its default.
TEST(StackViewTest, DistributionsShareTheAxis) {
    struct Case {
        const char* name;
        LayoutConstraintAxis axis;
        StackViewDistribution distribution;
        std::vector<Rect> expected;
    };
    constexpr auto H = LayoutConstraintAxis::Horizontal;
    constexpr auto V = LayoutConstraintAxis::Vertical;
    // Fill leaves 320 - 150 - 20 = 150 over, so the middle view grows from 70 to 220. Equal
    // spacing makes gaps of 85, well above the set 10, and puts the middle view at 50 + 85 = 135.
    // Equal centering evens out the centres, not the gaps: those are 80 and 90. Vertically, equal
    // sizes are (200 - 20) / 3 = 60, and equal gaps are (200 - 60) / 2 = 70.
    const Case cases[] = {
        // 320 wide: 150 of views and 20 of spacing; the rest to the view that hugs least.
        {"fill", H, StackViewDistribution::Fill, {{0, 0, 50, 50}, {60, 0, 220, 50}, {290, 0, 30, 50}}},
        {"fill equally",
         H,
         StackViewDistribution::FillEqually,
         {{0, 0, 100, 50}, {110, 0, 100, 50}, {220, 0, 100, 50}}},
        // 300 shared 50 : 70 : 30.
        {"fill proportionally",
         H,
         StackViewDistribution::FillProportionally,
         {{0, 0, 100, 50}, {110, 0, 140, 50}, {260, 0, 60, 50}}},
        // Two gaps of (320 - 150) / 2.
        {"equal spacing", H, StackViewDistribution::EqualSpacing, {{0, 0, 50, 50}, {135, 0, 70, 50}, {290, 0, 30, 50}}},
        // Centres at 25, 165 and 305.
        {"equal centering",
         H,
         StackViewDistribution::EqualCentering,
         {{0, 0, 50, 50}, {130, 0, 70, 50}, {290, 0, 30, 50}}},
        // 200 high: the middle view hugs no less than the others vertically; all resist alike, so
        // only equal sizes are exact.
        {"vertical fill equally",
         V,
         StackViewDistribution::FillEqually,
         {{0, 0, 320, 60}, {0, 70, 320, 60}, {0, 140, 320, 60}}},
        {"vertical equal spacing",
         V,
         StackViewDistribution::EqualSpacing,
         {{0, 0, 320, 20}, {0, 90, 320, 30}, {0, 190, 320, 10}}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so no constraint or property carries over from the previous
        // distribution.
        StackFixture f;
        // The stack gets a frame instead of a pinned corner: with its size left to the views there
        // would be no surplus to distribute.
        f.stack->setFrame(c.axis == H ? Rect{0, 0, 320, 50} : Rect{0, 0, 320, 200});
        f.stack->setAxis(c.axis);
        f.stack->setSpacing(10);
        f.stack->setDistribution(c.distribution);
        f.expectFrames(c.expected, c.name);
    }
}

// Three views of natural width 50 that hug and resist alike: the arranged
// order decides, the first growing first and shrinking last.
TEST(StackViewTest, FillBetweenEqualViewsFollowsTheArrangedOrder) {
    // At 200 there are 50 to spare and the first view takes them all, growing to 100. At 120 the
    // views are 30 too wide; the case checks that the first keeps its 50 and leaves the shrinking
    // to later ones.
    const std::pair<double, std::vector<Rect>> cases[] = {
        {200, {{0, 0, 100, 10}, {100, 0, 50, 10}, {150, 0, 50, 10}}},
        {120, {{0, 0, 50, 10}}},
    };
    for (const auto& [width, expected] : cases) {
        ui::Application::Scope application;
        const auto window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
        std::vector<ui::ViewPtr> views;
        for (int i = 0; i < 3; ++i) views.push_back(std::make_shared<SizedView>(Size{50, 10}, 0, 0));
        // Built by hand because the fixture's middle view hugs less than its neighbours, which
        // would decide the result before the arranged order could.
        const auto stack = std::make_shared<StackView>(views);
        window->addSubview(stack);
        stack->setFrame({0, 0, width, 10});
        window->layoutIfNeeded();
        // Runs over the expected frames, not the views, so a case may list only the leading views
        // it cares about.
        for (std::size_t i = 0; i < expected.size(); ++i)
            expectFrame(views[i]->frame(), expected[i],
                        "width " + std::to_string(width) + ", view " + std::to_string(i));
    }
}

// A natural size that can change, as a label's with new text.
class ResizableView : public View {
public:
    explicit ResizableView(Size size) : size_(size) {}
    Size intrinsicContentSize() const override { return size_; }
    // Storing the size is not enough: the invalidation tells layout that the value it read earlier
    // is out of date. Without it the next pass could keep the old proportions.
    void setSize(Size size) {
        size_ = size;
        invalidateIntrinsicContentSize();
    }

private:
    Size size_;
};

// Spacing is never set and the expected frames leave no gap, so the whole 300 is shared: 150 each
// at 50 : 50, then 200 and 100 at 100 : 50.
TEST(StackViewTest, FillProportionallyFollowsAChangedIntrinsicSize) {
    ui::Application::Scope application;
    const auto window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    const auto first = std::make_shared<ResizableView>(Size{50, 10});
    const auto second = std::make_shared<ResizableView>(Size{50, 10});
    const auto stack = std::make_shared<StackView>(std::vector<ui::ViewPtr>{first, second});
    stack->setDistribution(StackViewDistribution::FillProportionally);
    window->addSubview(stack);
    stack->setFrame({0, 0, 300, 10});
    window->layoutIfNeeded();
    expectFrame(second->frame(), {150, 0, 150, 10}, "equal");

    // Nothing on the stack is touched here; the new shares have to come from the view's
    // invalidation alone.
    first->setSize({100, 10});
    window->layoutIfNeeded();
    expectFrame(first->frame(), {0, 0, 200, 10}, "first, 100 : 50");
    expectFrame(second->frame(), {200, 0, 100, 10}, "second, 100 : 50");
}

// Checks only the dimension across the axis: y and height for horizontal stacks, x and width for
// vertical ones.
TEST(StackViewTest, AlignmentsPlaceTheViewsAcross) {
    struct Case {
        const char* name;
        LayoutConstraintAxis axis;
        StackViewAlignment alignment;
        std::vector<double> positions; // y of each view (x for vertical stacks)
        std::vector<double> sizes;     // height of each view (width for vertical stacks)
    };
    constexpr auto H = LayoutConstraintAxis::Horizontal;
    constexpr auto V = LayoutConstraintAxis::Vertical;
    // In a stack 50 high, centring puts the 20 high view at (50 - 20) / 2 = 15 and bottom puts it
    // at 30. The first baselines lie 15, 20 and 5 below the views' tops, so the views move down by
    // 5, 0 and 15 to meet at 20. The last baselines lie 15, 20 and 8 below the tops, which gives
    // 5, 0 and 12. Vertical stacks are 100 wide, so trailing puts the 50 wide view at 50.
    const Case cases[] = {
        {"fill", H, StackViewAlignment::Fill, {0, 0, 0}, {50, 50, 50}},
        {"top", H, StackViewAlignment::Top, {0, 0, 0}, {20, 30, 10}},
        {"center", H, StackViewAlignment::Center, {15, 10, 20}, {20, 30, 10}},
        {"bottom", H, StackViewAlignment::Bottom, {30, 20, 40}, {20, 30, 10}},
        // Baselines 20 below the top: the view with the most above its baseline touches the top.
        {"first baseline", H, StackViewAlignment::FirstBaseline, {5, 0, 15}, {20, 30, 10}},
        {"last baseline", H, StackViewAlignment::LastBaseline, {5, 0, 12}, {20, 30, 10}},
        {"vertical leading", V, StackViewAlignment::Leading, {0, 0, 0}, {50, 70, 30}},
        {"vertical center", V, StackViewAlignment::Center, {25, 15, 35}, {50, 70, 30}},
        {"vertical trailing", V, StackViewAlignment::Trailing, {50, 30, 70}, {50, 70, 30}},
        {"vertical first baseline fills", V, StackViewAlignment::FirstBaseline, {0, 0, 0}, {100, 100, 100}},
    };
    for (const Case& c : cases) {
        StackFixture f;
        // The frame is larger across than the largest view, 50 against 30 or 100 against 70, so
        // that the alignments give different positions.
        f.stack->setFrame(c.axis == H ? Rect{0, 0, 320, 50} : Rect{0, 0, 100, 200});
        f.stack->setAxis(c.axis);
        f.stack->setAlignment(c.alignment);
        f.window->layoutIfNeeded();
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(c.name) + ", view " + std::to_string(i));
            const Rect frame = f.views[i]->frame();
            EXPECT_NEAR(c.axis == H ? frame.origin.y : frame.origin.x, c.positions[i], 1e-6);
            EXPECT_NEAR(c.axis == H ? frame.size.height : frame.size.width, c.sizes[i], 1e-6);
        }
    }
}

// With only the corner pinned, the stack must be as long as its views plus spacing and as wide
// across as its largest view. The frame and the measured fitting size have to agree.
TEST(StackViewTest, TheStackTakesItsSizeFromItsViews) {
    struct Case {
        const char* name;
        LayoutConstraintAxis axis;
        StackViewDistribution distribution;
        StackViewAlignment alignment;
        bool marginsRelative;
        Rect expected;
    };
    constexpr auto H = LayoutConstraintAxis::Horizontal;
    constexpr auto V = LayoutConstraintAxis::Vertical;
    // Horizontally 50 + 70 + 30 and two gaps of 10 make 170, and the tallest view gives 30.
    // Vertically 20 + 30 + 10 and the gaps make 80, and the widest view gives 70. Margins add 5 +
    // 5 to reach 90 in the last case.
    const Case cases[] = {
        {"horizontal fill", H, StackViewDistribution::Fill, StackViewAlignment::Fill, false, {10, 20, 170, 30}},
        {"horizontal equal spacing, centred",
         H,
         StackViewDistribution::EqualSpacing,
         StackViewAlignment::Center,
         false,
         {10, 20, 170, 30}},
        {"horizontal first baseline",
         H,
         StackViewDistribution::Fill,
         StackViewAlignment::FirstBaseline,
         false,
         {10, 20, 170, 30}},
        {"vertical fill", V, StackViewDistribution::Fill, StackViewAlignment::Fill, false, {10, 20, 70, 80}},
        // The vertical control strip's arrangement: margins 5 above and below.
        {"vertical centred within margins",
         V,
         StackViewDistribution::Fill,
         StackViewAlignment::Center,
         true,
         {10, 20, 70, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StackFixture f;
        f.pinCorner();
        f.stack->setAxis(c.axis);
        f.stack->setSpacing(10);
        f.stack->setDistribution(c.distribution);
        f.stack->setAlignment(c.alignment);
        // Set in every case, but they count only when the arrangement is relative to the margins;
        // the cases with false expect sizes without them.
        f.stack->setLayoutMargins({5, 0, 5, 0});
        f.stack->setLayoutMarginsRelativeArrangement(c.marginsRelative);
        f.window->layoutIfNeeded();
        expectFrame(f.stack->frame(), c.expected, "frame");
        // The stack reports no intrinsic size in either dimension, even though its layout is fully
        // determined: the size comes from its constraints to the views, not from this method.
        EXPECT_EQ(f.stack->intrinsicContentSize(), (Size{View::NoIntrinsicMetric, View::NoIntrinsicMetric}));
        const Size fitting = f.stack->systemLayoutSizeFittingSize(ui::LayoutFittingCompressedSize);
        EXPECT_NEAR(fitting.width, c.expected.size.width, 1e-6);
        EXPECT_NEAR(fitting.height, c.expected.size.height, 1e-6);
    }
}

// The constraints follow the arrangement in the constraints pass; measuring
// runs that pass first.
TEST(StackViewTest, MeasuringRightAfterAChangeCountsTheChange) {
    // There is deliberately no layoutIfNeeded between a change and the measurement. Adding a 40×35
    // view gives 170 + 10 + 40 = 220 by 35; hiding the 70 wide view also removes one gap of 10,
    // which leaves 140.
    StackFixture f;
    f.pinCorner();
    f.stack->setSpacing(10);
    EXPECT_EQ(f.stack->systemLayoutSizeFittingSize(ui::LayoutFittingCompressedSize), (Size{170, 30}));
    f.stack->addArrangedSubview(std::make_shared<SizedView>(Size{40, 35}, 0, 0));
    EXPECT_EQ(f.stack->systemLayoutSizeFittingSize(ui::LayoutFittingCompressedSize), (Size{220, 35}));
    f.views[1]->setHidden(true);
    EXPECT_EQ(f.stack->systemLayoutSizeFittingSize(ui::LayoutFittingCompressedSize), (Size{140, 35}));
}

// Text sizes depend on the font, so the expected frames are computed from the labels' own
// intrinsic sizes instead of being written as numbers.
TEST(StackViewTest, ThreeLabelsWithOneHidden) {
    ui::Application::Scope application;
    const auto window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    std::vector<std::shared_ptr<ui::Label>> labels;
    for (const char* text : {"Title", "A much longer subtitle", "Footer"}) {
        labels.push_back(std::make_shared<ui::Label>());
        labels.back()->setText(text);
    }
    const auto stack = std::make_shared<StackView>(std::vector<ui::ViewPtr>(labels.begin(), labels.end()));
    stack->setAxis(LayoutConstraintAxis::Vertical);
    stack->setSpacing(8);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(stack);
    ui::LayoutConstraint::activateConstraints(
        {stack->leadingAnchor()->constraintEqualToAnchor(window->leadingAnchor(), 10),
         stack->topAnchor()->constraintEqualToAnchor(window->topAnchor(), 20)});
    std::vector<Size> sizes;
    for (const auto& label : labels) sizes.push_back(label->intrinsicContentSize());
    // The rest of the test relies on the middle label being the widest; otherwise hiding it would
    // not make the stack narrower. An assertion stops the test here if that does not hold.
    ASSERT_GT(sizes[1].width, std::max(sizes[0].width, sizes[2].width));

    labels[1]->setHidden(true);
    window->layoutIfNeeded();
    const double narrow = std::max(sizes[0].width, sizes[2].width);
    // Two labels are visible, so a single gap of 8 remains.
    expectFrame(stack->frame(), {10, 20, narrow, sizes[0].height + 8 + sizes[2].height}, "stack");
    expectFrame(labels[0]->frame(), {0, 0, narrow, sizes[0].height}, "first");
    // The hidden label stays arranged but collapses to no height, directly at the end of the first
    // label. The remaining gap comes after it.
    EXPECT_EQ(labels[1]->frame().size.height, 0);
    EXPECT_EQ(labels[1]->frame().origin.y, sizes[0].height);
    expectFrame(labels[2]->frame(), {0, sizes[0].height + 8, narrow, sizes[2].height}, "third");

    labels[1]->setHidden(false);
    window->layoutIfNeeded();
    const double wide = sizes[1].width;
    // All three labels count again: the width follows the subtitle and there are two gaps, 16 in
    // total.
    expectFrame(stack->frame(), {10, 20, wide, sizes[0].height + sizes[1].height + sizes[2].height + 16},
                "stack shown");
    expectFrame(labels[1]->frame(), {0, sizes[0].height + 8, wide, sizes[1].height}, "second shown");
    expectFrame(labels[2]->frame(), {0, sizes[0].height + sizes[1].height + 16, wide, sizes[2].height}, "third shown");
}

TEST(StackViewTest, HiddenViewsCollapseAndDropTheirSpacing) {
    struct Case {
        const char* name;
        int hidden; // -1: none
        std::vector<double> x;
        std::vector<double> widths;
        double stackWidth;
    };
    // Spacing 10, 25 after the first view.
    const Case cases[] = {
        {"none hidden", -1, {0, 75, 155}, {50, 70, 30}, 185},
        {"first hidden", 0, {0, 0, 80}, {0, 70, 30}, 110},
        {"middle hidden: the first view's spacing stays", 1, {0, 50, 75}, {50, 0, 30}, 105},
        {"last hidden", 2, {0, 75, 145}, {50, 70, 0}, 145},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StackFixture f;
        f.pinCorner();
        f.stack->setSpacing(10);
        f.stack->setCustomSpacing(25, f.views[0]);
        if (c.hidden >= 0) f.views[std::size_t(c.hidden)]->setHidden(true);
        f.window->layoutIfNeeded();
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(f.views[i]->frame().origin.x, c.x[i], 1e-6) << "view " << i;
            EXPECT_NEAR(f.views[i]->frame().size.width, c.widths[i], 1e-6) << "view " << i;
        }
        EXPECT_NEAR(f.stack->frame().size.width, c.stackWidth, 1e-6);
        // The hiding constraint must be there exactly when a view is hidden, and be gone once the
        // view is shown again.
        EXPECT_EQ(contains(f.identifiers(), "UISV-hiding"), c.hidden >= 0);

        // Shown again, everything is back.
        if (c.hidden >= 0) f.views[std::size_t(c.hidden)]->setHidden(false);
        f.expectFrames({{0, 0, 50, 30}, {75, 0, 70, 30}, {155, 0, 30, 30}}, "shown again");
        EXPECT_FALSE(contains(f.identifiers(), "UISV-hiding"));
    }
}

// A custom spacing applies to the gap after its view, and the stack's spacing fills in wherever
// none is set.
TEST(StackViewTest, CustomSpacingFallsBackToTheStacksSpacing) {
    StackFixture f;
    f.pinCorner();
    f.stack->setSpacing(ui::StackViewSpacingUseSystem);
    // A view without a custom spacing reads back the marker for the default, not the spacing that
    // is actually in effect.
    EXPECT_EQ(f.stack->customSpacingAfterView(f.views[0]), ui::StackViewSpacingUseDefault);
    // Replaces the 8 after the second view, which ends at 58 + 70 = 128, so the third starts at
    // 132.
    f.stack->setCustomSpacing(4, f.views[1]);
    f.stack->setCustomSpacing(30, std::make_shared<View>()); // not arranged: ignored
    EXPECT_EQ(f.stack->customSpacingAfterView(f.views[1]), 4);
    // The system spacing is 8.
    f.expectFrames({{0, 0, 50, 30}, {58, 0, 70, 30}, {132, 0, 30, 30}}, "custom");
    // Setting the marker removes the custom value; the third view returns to 128 + 8 = 136.
    f.stack->setCustomSpacing(ui::StackViewSpacingUseDefault, f.views[1]);
    EXPECT_EQ(f.stack->customSpacingAfterView(f.views[1]), ui::StackViewSpacingUseDefault);
    f.expectFrames({{0, 0, 50, 30}, {58, 0, 70, 30}, {136, 0, 30, 30}}, "default again");
}

// Follows one stack through inserting, moving and removing views. Each step builds on the
// arrangement left by the one before, so the order of the statements matters.
TEST(StackViewTest, ArrangedSubviewsAreSubviewsWithoutAutoresizingConstraints) {
    StackFixture f;
    const auto& views = f.views;
    EXPECT_EQ(f.stack->subviews(), (std::vector<ui::ViewPtr>{views[0], views[1], views[2]}));
    for (const auto& view : views) EXPECT_FALSE(view->translatesAutoresizingMaskIntoConstraints());

    const auto extra = std::make_shared<View>();
    // The index counts arranged views only. In the subviews the new view still goes to the end, so
    // the two lists may differ in order.
    f.stack->insertArrangedSubviewAt(extra, 1);
    EXPECT_FALSE(extra->translatesAutoresizingMaskIntoConstraints());
    EXPECT_EQ(f.stack->arrangedSubviews(), (std::vector<ui::ViewPtr>{views[0], extra, views[1], views[2]}));
    EXPECT_EQ(f.stack->subviews().back(), extra);
    // An arranged view moves; an index past the end throws.
    f.stack->addArrangedSubview(views[0]);
    EXPECT_EQ(f.stack->arrangedSubviews(), (std::vector<ui::ViewPtr>{extra, views[1], views[2], views[0]}));
    // Four views are arranged at this point, so 4 would be the end and 5 is the first index past
    // it.
    EXPECT_THROW(f.stack->insertArrangedSubviewAt(std::make_shared<View>(), 5), foundation::Exception);

    // Taken out of the arrangement, a view stays a subview; out of the stack, it leaves both.
    f.stack->removeArrangedSubview(extra);
    EXPECT_EQ(extra->superview(), f.stack);
    views[1]->removeFromSuperview();
    EXPECT_EQ(f.stack->arrangedSubviews(), (std::vector<ui::ViewPtr>{views[2], views[0]}));

    // Only views[2] and views[0] are still arranged, in that order, so each gets (320 - 10) / 2 =
    // 155. The view that stayed a mere subview takes no share.
    f.stack->setFrame({0, 0, 320, 50});
    f.stack->setSpacing(10);
    f.stack->setDistribution(StackViewDistribution::FillEqually);
    f.window->layoutIfNeeded();
    expectFrame(views[2]->frame(), {0, 0, 155, 50}, "first");
    expectFrame(views[0]->frame(), {165, 0, 155, 50}, "second");
    // Read after the layout pass above, when the constraints match the final arrangement.
    const auto names = f.identifiers();
    for (const char* name : {"UISV-canvas-connection", "UISV-spacing", "UISV-fill-equally", "UISV-alignment"})
        EXPECT_TRUE(contains(names, name)) << name;
}

class StackViewAnimationTest : public uitests::AnimationTestFixture {};

// The third view has to slide from its old place to its new one when its neighbour appears,
// although the block changes only the neighbour.
TEST_F(StackViewAnimationTest, ShowingAViewInsideABlockMovesTheOthersWithIt) {
    StackFixture f;
    f.pinCorner();
    f.stack->setSpacing(10);
    f.views[1]->setHidden(true);
    // Settles the starting position first, so the animation has a place to start from: the third
    // view begins at 50 + 10 = 60 and its centre is at 75.
    f.window->layoutIfNeeded();
    EXPECT_EQ(f.views[2]->center().x, 75);

    ui::ViewAnimation::animateWithDuration(0.2, 0, ui::ViewAnimationOptionCurveLinear,
                                           [&] { f.views[1]->setHidden(false); }, {});
    // The view itself holds the final value at once, 50 + 10 + 70 + 10 + 15 = 155, without the
    // test asking for layout. Only the presentation layer shows the movement.
    EXPECT_EQ(f.views[2]->center().x, 155);
    advance(0.1);
    // Half of the 0.2 duration on a linear curve is half the way: 75 + (155 - 75) / 2 = 115.
    EXPECT_NEAR(f.views[2]->layer()->presentationLayer()->position().x, 115, 1e-9);
    advance(0.1);
    // The full duration has passed, and the finished animation must have been removed from the
    // layer.
    EXPECT_TRUE(f.views[2]->layer()->animationKeys().empty());
}
