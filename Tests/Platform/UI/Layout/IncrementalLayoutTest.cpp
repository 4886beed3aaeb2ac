// The layout engine brings into its solver only what changed since the last
// layout. Each case changes a laid-out scene and lays it out again; a twin
// scene given the same changes before its first layout, read whole by a new
// engine, must come out with the same frames.

#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/StackView.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/View.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Platform/UI/FrameAssertion.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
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

// A view with a natural size and first baseline that the test changes, as
// new text changes a label's.
class IntrinsicView : public View {
public:
    // With the mask translated, the view's empty frame would count as given and its natural size
    // would have no say.
    explicit IntrinsicView(Size size, double firstBaseline = 0) : size_(size), firstBaseline_(firstBaseline) {
        setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    Size intrinsicContentSize() const override { return size_; }
    double firstBaselineOffsetFromTop() const override { return firstBaseline_; }
    // Both values are stored before the engine is told, as it may ask for either afterwards.
    // Leaving out the baseline sets it back to 0 rather than keeping the old one.
    void setSize(Size size, double firstBaseline = 0) {
        size_ = size;
        firstBaseline_ = firstBaseline;
        invalidateIntrinsicContentSize();
    }

private:
    Size size_;
    double firstBaseline_;
};

// Hands the same constraint back, so that a priority can be set inside an activation list, before
// the constraint becomes active.
LayoutConstraintPtr withPriority(LayoutConstraintPtr constraint, ui::LayoutPriority priority) {
    constraint->setPriority(priority);
    return constraint;
}

// Such a view has no natural size either, so both its place and its size must come from
// constraints.
ViewPtr constrainedView() {
    auto view = std::make_shared<View>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

// Files the constraint under a name, by which a step finds the matching one in whichever scene it
// is given. It does not activate it; the caller's list does. A name used twice would replace the
// earlier entry.
LayoutConstraintPtr named(std::map<std::string, LayoutConstraintPtr>& constraints, const std::string& name,
                          LayoutConstraintPtr constraint, ui::LayoutPriority priority = ui::LayoutPriorityRequired) {
    constraint->setIdentifier(name);
    if (priority != ui::LayoutPriorityRequired) constraint->setPriority(priority);
    constraints[name] = constraint;
    return constraint;
}

// A window holding a frame-based container with margins, and in it: a
// header with a badge on its baseline, a vertical stack of three rows, a
// constrained box holding a frame-based view holding a view with an
// intrinsic size, a bar across the readable width, and two views sharing a
// row by their hugging. A frame-based spare view at the bottom holds a
// constrained view to move around.
struct Scene {
    // Declared first, so it is there before the window and the views are made and goes after them.
    ui::Application::Scope application;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    ViewPtr container = std::make_shared<View>(Rect{10, 20, 300, 400});
    std::shared_ptr<IntrinsicView> header = std::make_shared<IntrinsicView>(Size{60, 20}, 15);
    // With baselines at 15 and 8, the badge's top lies 15 - 8 = 7 below the header's top.
    std::shared_ptr<IntrinsicView> badge = std::make_shared<IntrinsicView>(Size{30, 10}, 8);
    std::vector<std::shared_ptr<IntrinsicView>> rows{std::make_shared<IntrinsicView>(Size{40, 10}),
                                                     std::make_shared<IntrinsicView>(Size{50, 12}),
                                                     std::make_shared<IntrinsicView>(Size{30, 14})};
    std::shared_ptr<ui::StackView> stack =
        std::make_shared<ui::StackView>(std::vector<ViewPtr>(rows.begin(), rows.end()));
    ViewPtr box = constrainedView();
    // Frame-based inside a constrained box: the solver takes this frame as given, relative to a
    // superview whose own place it works out.
    ViewPtr middle = std::make_shared<View>(Rect{5, 5, 100, 40});
    std::shared_ptr<IntrinsicView> inner = std::make_shared<IntrinsicView>(Size{20, 8});
    ViewPtr bar = constrainedView();
    std::shared_ptr<IntrinsicView> left = std::make_shared<IntrinsicView>(Size{60, 10});
    std::shared_ptr<IntrinsicView> right = std::make_shared<IntrinsicView>(Size{60, 10});
    ViewPtr spare = std::make_shared<View>(Rect{0, 440, 320, 40});
    ViewPtr mover = constrainedView();
    // Has a natural height but no width; until a step gives it one, its width rests on the
    // constraints alone.
    std::shared_ptr<IntrinsicView> ghost = std::make_shared<IntrinsicView>(Size{View::NoIntrinsicMetric, 6});
    // The frames compared at the end of a test are those listed here, so a step that adds a view
    // must enter it as well.
    std::map<std::string, ViewPtr> views;
    std::map<std::string, LayoutConstraintPtr> constraints;

    Scene() {
        window->addSubview(container);
        container->setLayoutMargins({4, 6, 4, 6});
        container->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        // The casts give the list one element type, which the loop needs to deduce it.
        for (const ViewPtr& view :
             {ViewPtr(header), ViewPtr(badge), ViewPtr(stack), box, bar, ViewPtr(left), ViewPtr(right), ViewPtr(ghost)})
            container->addSubview(view);
        box->addSubview(middle);
        middle->addSubview(inner);
        window->addSubview(spare);
        spare->addSubview(mover);
        stack->setAxis(LayoutConstraintAxis::Vertical);
        // The rows' heights 10, 12 and 14 with two gaps of 4 come to 44. The box hangs from the
        // stack's bottom and the bar from the box's, so a taller row pushes down everything below
        // it.
        stack->setSpacing(4);
        stack->setTranslatesAutoresizingMaskIntoConstraints(false);
        // One above the right view's hugging, so the left one keeps its 60 and the right one takes
        // the rest of the container's 300, which is 240. With equal priorities the split would be
        // ambiguous and the two scenes could rightly differ.
        left->setContentHuggingPriority(251, LayoutConstraintAxis::Horizontal);
        const auto margins = container->layoutMarginsGuide();
        const auto readable = container->readableContentGuide();
        auto& c = constraints;
        // The tree is complete by now, so both items of each constraint are found under the one
        // window. The box gets two rival optional heights, 60 at priority 750 and 30 at 500: the
        // first wins until a step lowers its priority below the second's.
        LayoutConstraint::activateConstraints({
            LayoutConstraint::constraintWithItem(header, LayoutAttribute::Leading, LayoutRelation::Equal, container,
                                                 LayoutAttribute::LeadingMargin, 1, 0),
            LayoutConstraint::constraintWithItem(header, LayoutAttribute::Top, LayoutRelation::Equal, container,
                                                 LayoutAttribute::TopMargin, 1, 0),
            badge->leadingAnchor()->constraintEqualToAnchor(header->trailingAnchor(), 8),
            badge->firstBaselineAnchor()->constraintEqualToAnchor(header->firstBaselineAnchor()),
            stack->leadingAnchor()->constraintEqualToAnchor(margins->leadingAnchor()),
            stack->trailingAnchor()->constraintEqualToAnchor(margins->trailingAnchor()),
            stack->topAnchor()->constraintEqualToAnchor(header->bottomAnchor(), 8),
            box->leadingAnchor()->constraintEqualToAnchor(container->leadingAnchor(), 5),
            box->topAnchor()->constraintEqualToAnchor(stack->bottomAnchor(), 10),
            named(c, "boxWidth", box->widthAnchor()->constraintEqualToConstant(200)),
            named(c, "boxHeight", box->heightAnchor()->constraintEqualToConstant(60), 750),
            named(c, "boxShort", box->heightAnchor()->constraintEqualToConstant(30), 500),
            inner->leadingAnchor()->constraintEqualToAnchor(middle->leadingAnchor(), 2),
            inner->topAnchor()->constraintEqualToAnchor(middle->topAnchor(), 3),
            bar->leadingAnchor()->constraintEqualToAnchor(readable->leadingAnchor()),
            bar->trailingAnchor()->constraintEqualToAnchor(readable->trailingAnchor()),
            bar->topAnchor()->constraintEqualToAnchor(box->bottomAnchor(), 4),
            bar->heightAnchor()->constraintEqualToConstant(10),
            left->leadingAnchor()->constraintEqualToAnchor(container->leadingAnchor()),
            right->leadingAnchor()->constraintEqualToAnchor(left->trailingAnchor()),
            right->trailingAnchor()->constraintEqualToAnchor(container->trailingAnchor()),
            left->topAnchor()->constraintEqualToAnchor(bar->bottomAnchor(), 2),
            right->topAnchor()->constraintEqualToAnchor(bar->bottomAnchor(), 2),
            ghost->leadingAnchor()->constraintEqualToAnchor(right->leadingAnchor()),
            ghost->topAnchor()->constraintEqualToAnchor(right->bottomAnchor()),
            ghost->widthAnchor()->constraintGreaterThanOrEqualToConstant(10),
            named(c, "ghostNarrow", ghost->widthAnchor()->constraintEqualToConstant(10), 100),
            mover->leadingAnchor()->constraintEqualToAnchor(spare->leadingAnchor(), 3),
            mover->topAnchor()->constraintEqualToAnchor(spare->topAnchor(), 4),
            mover->widthAnchor()->constraintEqualToConstant(40),
            mover->heightAnchor()->constraintEqualToConstant(12),
        });
        views = {{"container", container}, {"header", header}, {"badge", badge},  {"stack", stack},
                 {"row0", rows[0]},        {"row1", rows[1]},  {"row2", rows[2]}, {"box", box},
                 {"middle", middle},       {"inner", inner},   {"bar", bar},      {"left", left},
                 {"right", right},         {"spare", spare},   {"mover", mover},  {"ghost", ghost}};
    }

    void layout() { window->layoutIfNeeded(); }
};

using Step = std::function<void(Scene&)>;

// Steps take the scene as an argument instead of capturing one, so the same steps can be played on
// both scenes.
struct ChangeCase {
    std::string name;
    // Laid out after each step in the scene that follows the changes, only
    // after the last in the twin.
    std::vector<Step> steps;
};

// GoogleTest finds this by the argument's type and prints the name for a failing case instead of
// the bytes of the struct.
void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

// Holds no scene itself: the test needs two, made at different moments.
class IncrementalLayoutTest : public ::testing::TestWithParam<ChangeCase> {};

// Plays the steps twice, once with a layout after each and once with a single layout at the end,
// and compares the frames by name.
TEST_P(IncrementalLayoutTest, FollowsTheChangesAsALayoutFromScratchWould) {
    const ChangeCase& c = GetParam();
    Scene followed;
    // Gives the engine a solved scene to amend; without this layout the first step would be read
    // whole, as in the twin.
    followed.layout();
    for (const Step& step : c.steps) {
        step(followed);
        followed.layout();
    }
    // Made only after the followed scene has had its last layout, so a step that acts on the
    // shared application runs for one scene at a time.
    Scene twin;
    for (const Step& step : c.steps) step(twin);
    twin.layout();
    for (const auto& [name, view] : twin.views) {
        // Stops here on a missing name, as at() below would throw.
        ASSERT_TRUE(followed.views.count(name)) << name;
        uitests::expectFrame(followed.views.at(name)->frame(), view->frame(), name);
    }
    // The readable guide is no view, so the loop above does not cover it.
    EXPECT_EQ(followed.container->readableContentGuide()->layoutFrame(),
              twin.container->readableContentGuide()->layoutFrame());
}

// The names become parts of test names, so they must be unique and made of letters and digits.
const ChangeCase kChangeCases[] = {
    {"IntrinsicSizeDeepInTheTree", {[](Scene& s) {
         s.inner->setSize({35, 9});
     }}},
    {"IntrinsicSizeOfAnArrangedView", {[](Scene& s) {
         // Ten points taller: the stack grows from 44 to 54 and what hangs below it moves down by
         // 10.
         s.rows[1]->setSize({80, 22});
     }}},
    {"IntrinsicSizeAndBaselineOfABaselineAlignedView", {[](Scene& s) {
         // The badge's top moves to 25 - 8 = 17 below the header's, and the stack goes down with
         // the header's bottom.
         s.header->setSize({70, 30}, 25);
     }}},
    {"AViewGainsAnIntrinsicWidth", {[](Scene& s) {
         // The natural width of 25 now outweighs ghostNarrow's 10, which has a priority of only
         // 100.
         s.ghost->setSize({25, 7});
     }}},
    {"RequiredConstant", {[](Scene& s) { s.constraints.at("boxWidth")->setConstant(150); }}},
    {"OptionalConstant", {[](Scene& s) { s.constraints.at("boxHeight")->setConstant(45); }}},
    {"OptionalPriority", {[](Scene& s) { s.constraints.at("boxHeight")->setPriority(400); }}},
    {"ConstantsChangedBackAndForth",
     {[](Scene& s) { s.constraints.at("boxWidth")->setConstant(150); },
      [](Scene& s) { s.constraints.at("boxWidth")->setConstant(200); }}},
    {"ConstantChangedAfterTheTreeChanged", {[](Scene& s) {
         // The new view has no constraints, but the tree has changed: the two constants set next
         // reach the engine along with that change.
         s.spare->addSubview(std::make_shared<View>(Rect{1, 2, 3, 4}));
         s.constraints.at("boxWidth")->setConstant(170);
         s.constraints.at("boxHeight")->setConstant(55);
     }}},
    {"ConstraintReplaced", {[](Scene& s) {
         // Taken out first, since two required widths, 200 and 120, could not both hold.
         s.constraints.at("boxWidth")->setActive(false);
         s.box->widthAnchor()->constraintEqualToConstant(120)->setActive(true);
     }}},
    {"ConstraintDeactivatedAndActivatedAgain",
     {[](Scene& s) { s.constraints.at("boxWidth")->setActive(false); },
      [](Scene& s) { s.constraints.at("boxWidth")->setActive(true); }}},
    {"ConstraintChangedWhileInactive", {[](Scene& s) {
         const auto width = s.constraints.at("boxWidth");
         const auto height = s.constraints.at("boxHeight");
         LayoutConstraint::deactivateConstraints({width, height});
         width->setConstant(150);
         // Now below boxShort's 500, so the box should come out 30 high, not 60.
         height->setPriority(400);
         LayoutConstraint::activateConstraints({width, height});
     }}},
    {"ViewMovedToAnotherSuperview", {[](Scene& s) {
         // The mover leaves the spare view for the container. With its own size of 40 by 12, the
         // new constraints ask for x = 300 - 7 - 40 = 253 and y = 400 - 9 - 12 = 379.
         s.container->addSubview(s.mover);
         LayoutConstraint::activateConstraints(
             {s.mover->trailingAnchor()->constraintEqualToAnchor(s.container->trailingAnchor(), -7),
              s.mover->bottomAnchor()->constraintEqualToAnchor(s.container->bottomAnchor(), -9)});
     }}},
    {"ArrangedViewRemovedAndAddedAgain",
     {[](Scene& s) { s.rows[1]->removeFromSuperview(); },
      [](Scene& s) { s.stack->insertArrangedSubviewAt(s.rows[1], 0); }}},
    {"ArrangedViewHidden", {[](Scene& s) { s.rows[0]->setHidden(true); }}},
    {"ArrangedViewAdded", {[](Scene& s) {
         auto added = std::make_shared<IntrinsicView>(Size{45, 16});
         // Goes between the first two rows, so a gap is added as well: 10 + 16 + 12 + 14 and three
         // gaps of 4 make 64.
         s.stack->insertArrangedSubviewAt(added, 1);
         s.views["added"] = added;
     }}},
    {"FrameOfAFrameBasedView", {[](Scene& s) {
         // The inner view hangs from this one's corner, so its own frame stays at (2, 3) although
         // its place in the window moves.
         s.middle->setFrame({15, 8, 120, 30});
     }}},
    {"WindowResizedAndTheContainerFollowing", {[](Scene& s) {
         // The container's flexible width and height take up the whole growth: 300 by 400 becomes
         // 380 by 520.
         s.window->setFrame({0, 0, 400, 600});
     }}},
    {"ContainerWiderThanTheReadableWidth", {[](Scene& s) {
         s.container->setFrame({0, 0, 800, 400});
     }}},
    {"LayoutMargins", {[](Scene& s) {
         s.container->setLayoutMargins({10, 20, 10, 12});
     }}},
    {"HuggingPriority", {[](Scene& s) { s.right->setContentHuggingPriority(300, LayoutConstraintAxis::Horizontal); }}},
    {"CompressionResistance", {[](Scene& s) {
         // Two widths of 200 do not fit in 300, so one view must give way. The right one resists
         // more and keeps its 200, leaving 100 to the left.
         s.left->setSize({200, 10});
         s.right->setSize({200, 10});
         s.right->setContentCompressionResistancePriority(760, LayoutConstraintAxis::Horizontal);
     }}},
    {"FrameBasedViewTurnedToConstraints", {[](Scene& s) {
         // Must be turned off as well, or the old frame at (5, 5), 100 by 40, would stand against
         // the four constraints below.
         s.middle->setTranslatesAutoresizingMaskIntoConstraints(false);
         LayoutConstraint::activateConstraints(
             {s.middle->leadingAnchor()->constraintEqualToAnchor(s.box->leadingAnchor(), 1),
              s.middle->topAnchor()->constraintEqualToAnchor(s.box->topAnchor(), 2),
              s.middle->widthAnchor()->constraintEqualToConstant(90),
              s.middle->heightAnchor()->constraintEqualToConstant(35)});
     }}},
    {"DirectionTurned",
     {[](Scene& s) { s.container->setSemanticContentAttribute(ui::SemanticContentAttribute::ForceRightToLeft); }}},
    // Nothing tells the engine of the application's direction; the next
    // layout something else asks for reads it.
    {"ApplicationDirectionTurned", {[](Scene& s) {
         ui::Application::shared()->setUserInterfaceLayoutDirection(ui::UserInterfaceLayoutDirection::RightToLeft);
         // This change asks for the layout. Without it the followed scene could keep its old
         // frames while the twin, laid out for the first time, read the new direction.
         s.constraints.at("boxWidth")->setConstant(150);
     }}},
    {"SeveralChangesBetweenTwoLayouts",
     {[](Scene& s) {
          s.inner->setSize({33, 11});
          s.constraints.at("boxHeight")->setConstant(50);
          s.container->setLayoutMargins({2, 3, 4, 5});
          // Narrower but taller: the stack's height goes from 44 to 60 in the same layout that
          // makes the box 50 high.
          s.rows[2]->setSize({10, 30});
      },
      [](Scene& s) {
          s.header->setSize({40, 12}, 9);
          s.middle->setFrame({1, 1, 50, 20});
          // Stays above the required minimum of 10, so the ghost can become 15 wide.
          s.constraints.at("ghostNarrow")->setConstant(15);
      }}},
};

INSTANTIATE_TEST_SUITE_P(Changes, IncrementalLayoutTest, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return info.param.name; });

// A view whose constraints all go keeps its frame within its superview,
// however its superview moves later.
TEST(IncrementalLayoutEdgesTest, AViewLeftWithoutConstraintsStaysWhereItWas) {
    Scene s;
    const ViewPtr lonely = constrainedView();
    s.middle->addSubview(lonely);
    // Kept in a list so that the very same constraints can be deactivated later.
    const std::vector<LayoutConstraintPtr> held{
        lonely->leadingAnchor()->constraintEqualToAnchor(s.middle->leadingAnchor(), 1),
        lonely->topAnchor()->constraintEqualToAnchor(s.middle->topAnchor(), 1),
        lonely->widthAnchor()->constraintEqualToConstant(5), lonely->heightAnchor()->constraintEqualToConstant(5)};
    LayoutConstraint::activateConstraints(held);
    s.layout();
    EXPECT_EQ(lonely->frame(), (Rect{1, 1, 5, 5}));
    LayoutConstraint::deactivateConstraints(held);
    s.layout();
    s.constraints.at("boxWidth")->setConstant(150);
    // Moves the superview by (25, 5) once nothing ties the view to it. A place remembered in the
    // window's coordinates would now come out as (-24, -4) instead of (1, 1).
    s.middle->setFrame({30, 10, 100, 40});
    s.layout();
    EXPECT_EQ(lonely->frame(), (Rect{1, 1, 5, 5}));
}

// A required constant that cannot hold any more: the constraint is logged
// and given up, and holds again once its constant can.
TEST(IncrementalLayoutEdgesTest, ARequiredConstantThatCannotHoldBreaksTheConstraintUntilItCan) {
    Scene s;
    // Looser than the required width of 200, so at first both hold.
    const auto atMost = s.box->widthAnchor()->constraintLessThanOrEqualToConstant(250);
    atMost->setActive(true);
    s.layout();
    EXPECT_EQ(s.box->frame().size.width, 200);

    // Begins before the layout, which is where the conflict is found and logged.
    testing::internal::CaptureStderr();
    // Now at most 100 and exactly 200 are both required. The limit is the one given up, so the box
    // stays 200 wide.
    atMost->setConstant(100);
    s.layout();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Will attempt to recover by breaking constraint \n" + atMost->description()), std::string::npos)
        << log;
    EXPECT_EQ(s.box->frame().size.width, 200);

    atMost->setConstant(180);
    s.constraints.at("boxWidth")->setActive(false);
    // Pulls the width towards 300, so that the result of 180 can only come from the limit holding
    // again. With boxWidth gone and nothing pulling, the width would be left open.
    withPriority(s.box->widthAnchor()->constraintEqualToConstant(300), 300)->setActive(true);
    s.layout();
    EXPECT_EQ(s.box->frame().size.width, 180);
}

// A given frame that changes in place (the solver moves its constants)
// may leave room for a constraint refused before: it is tried again.
TEST(IncrementalLayoutEdgesTest, ARefusedConstraintIsTriedAgainWhenAGivenFrameMakesRoom) {
    ui::Application::Scope application;
    const auto window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    const ViewPtr parent = std::make_shared<View>(Rect{0, 0, 300, 100});
    const ViewPtr view = constrainedView();
    window->addSubview(parent);
    parent->addSubview(view);
    // Made here but activated only after a first layout, so that it arrives as the newcomer in a
    // solved system. At 350 it cannot fit a parent 300 wide.
    const auto wide = view->widthAnchor()->constraintEqualToConstant(350);
    LayoutConstraint::activateConstraints({
        view->leadingAnchor()->constraintEqualToAnchor(parent->leadingAnchor()),
        view->topAnchor()->constraintEqualToAnchor(parent->topAnchor()),
        view->heightAnchor()->constraintEqualToConstant(10),
        view->widthAnchor()->constraintLessThanOrEqualToAnchor(parent->widthAnchor()),
        withPriority(view->widthAnchor()->constraintEqualToConstant(100), 500),
    });
    window->layoutIfNeeded();
    testing::internal::CaptureStderr();
    wide->setActive(true);
    window->layoutIfNeeded();
    EXPECT_NE(testing::internal::GetCapturedStderr().find(wide->description()), std::string::npos);
    // With the 350 refused, the optional width of 100 decides again.
    EXPECT_EQ(view->frame().size.width, 100);

    // Only the parent's frame changes; the refused constraint is not touched. As 350 now fits
    // within 400, it holds, and being required it beats the optional 100.
    parent->setFrame({0, 0, 400, 100});
    window->layoutIfNeeded();
    EXPECT_EQ(view->frame().size.width, 350);
}

// Constraints made, activated and dropped again and again between two
// layouts are not kept alive until the next layout, which still follows
// what is left.
TEST(IncrementalLayoutEdgesTest, ConstraintsDroppedBetweenLayoutsAreNotKept) {
    Scene s;
    s.layout();
    std::weak_ptr<LayoutConstraint> first;
    for (int i = 0; i < 10000; ++i) {
        // This pointer is the loop's only hold on the constraint, so whatever outlives the
        // iteration is held by the engine or the views.
        const auto passing = s.box->widthAnchor()->constraintEqualToConstant(i);
        // Weak enough to yield to the required width of 200, so the passing constants never cause
        // a conflict.
        passing->setPriority(10);
        if (i == 0) first = passing;
        passing->setActive(true);
        passing->setActive(false);
    }
    // Checked before the next layout, which might itself let go of constraints kept until then.
    EXPECT_TRUE(first.expired());
    // The engine must still take in a real change after ten thousand that came to nothing.
    s.constraints.at("boxWidth")->setConstant(170);
    s.layout();
    EXPECT_EQ(s.box->frame().size.width, 170);
}

} // namespace
