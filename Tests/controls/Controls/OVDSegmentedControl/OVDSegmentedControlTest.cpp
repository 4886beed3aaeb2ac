/*
 * Checks a row of titled buttons whose indicator line slides under the selected title. A new
 * selection by tap or by code first starts the indicator's animation; the index is stored and the
 * change event sent when that animation completes, so tests call settle before they read either.
 * Insertions and removals are checked for the index, the indicator's place and the number of
 * events together. The helpers read the fixture's current control, so a test that replaces it must
 * also replace the event counter.
 */
#include "controls/Controls/OVDSegmentedControl/OVDSegmentedControl.h"

#include "Platform/Foundation/Exception.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Text/Label.h"
#include "Tests/Platform/UI/ControlsTestFixture.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Helpers/OVDTheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using graphics::Color;
using graphics::Rect;

namespace {

class OVDSegmentedControlTest : public uitests::ControlsTestFixture {
protected:
    // The frame and the window come first, because the layout that gives the titles and the
    // indicator their places needs both.
    std::shared_ptr<OVDSegmentedControl> show(std::shared_ptr<OVDSegmentedControl> control) {
        control->setFrame({0, 100, 320, 60});
        window->addSubview(control);
        window->layoutIfNeeded();
        // Runs work that was queued while the control was set up, so that it cannot mix with what
        // the test does next.
        foundation::RunLoop::main().runPendingTasks();
        return control;
    }

    // Lets the indicator's animation end and its completion run.
    void settle() {
        // The order matters: the clock reaches the end of the animation, the queued completion
        // then stores the selection, and the layout pass brings the frames up to date for the
        // checks.
        advance(OVDSegmentedControl::AnimationDuration);
        foundation::RunLoop::main().runPendingTasks();
        window->layoutIfNeeded();
    }

    // Counts arranged buttons, so a button that is being removed with animation still takes up an
    // index until settle. An index past the end throws from at().
    std::shared_ptr<ui::Button> button(std::size_t index) const {
        return std::static_pointer_cast<ui::Button>(control->buttonStackView()->arrangedSubviews().at(index));
    }
    // A view's frame in the control's coordinates.
    Rect inControl(const ui::View& view) const { return view.convertRectToView(view.bounds(), control.get()); }
    Rect titleFrame(std::size_t index) const { return inControl(*button(index)->titleLabel()); }
    // The indicator is a direct subview of the control, so its frame needs no conversion, while a
    // title lies deeper and does.
    Rect indicatorFrame() const { return control->lowerIndicator()->frame(); }

    // Converting to a null view gives window coordinates, which is where the touches are sent.
    void tapSegment(std::size_t index) {
        const auto b = button(index);
        touches.tap(b->convertPointToView({b->bounds().midX(), b->bounds().midY()}, nullptr));
    }

    // Asks the control for each title in turn, so the list reflects its public indices and not the
    // views in the stack.
    std::vector<std::optional<std::string>> titles() const {
        std::vector<std::optional<std::string>> titles;
        for (long i = 0; i < long(control->numberOfSegments()); ++i)
            titles.push_back(control->titleForSegmentAtIndex(i));
        return titles;
    }

    // Declared before the counter, which attaches to it. As show has already run by then, the
    // counter starts with a control that is set up.
    std::shared_ptr<OVDSegmentedControl> control = show(OVDSegmentedControl::create({"A", "B", "C"}));
    std::shared_ptr<int> changes = countEvents(*control);
};

using Titles = std::vector<std::optional<std::string>>;

// Equal middles and equal widths together mean that both side edges match too.
void expectIndicatorCentredUnder(const Rect& indicator, const Rect& title) {
    EXPECT_NEAR(indicator.midX(), title.midX(), 1e-6);
    EXPECT_NEAR(indicator.size.width, title.size.width, 1e-6);
}

} // namespace

TEST_F(OVDSegmentedControlTest, WithoutItemsNothingIsSelectedAndTheIndicatorIsHidden) {
    // The fixture's own control stays in the window beside this one, so the checks go through
    // `empty` and not through the helpers.
    auto empty = show(OVDSegmentedControl::create());
    EXPECT_EQ(empty->numberOfSegments(), 0u);
    EXPECT_EQ(empty->selectedSegmentIndex(), OVDSegmentedControl::NoSegment);
    EXPECT_TRUE(empty->lowerIndicator()->isHidden());
    EXPECT_EQ(empty->lowerIndicator()->frame().size, (graphics::Size{100, 2}));
    ASSERT_EQ(empty->subviews().size(), 3u) << "stack, indicator and separator line";
    const auto& separator = empty->subviews()[2];
    // The control is 60 high and the indicator hangs below it from 60 to 62, so the line starts
    // right under the indicator.
    EXPECT_EQ(separator->frame(), (Rect{0, 62, 320, 1}));
    EXPECT_EQ(*separator->backgroundColor(), Color::white(0.86f));
}

TEST_F(OVDSegmentedControlTest, ItemsMakeEqualButtonsWithTheFirstSelected) {
    EXPECT_EQ(control->numberOfSegments(), 3u);
    EXPECT_EQ(control->segmentTitles(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(control->selectedSegmentIndex(), 0);
    EXPECT_EQ(*changes, 0);

    // Margins of 16, gaps of 10: (320 - 32 - 20) / 3 wide each.
    const double width = (320.0 - 32 - 20) / 3;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto b = button(i);
        EXPECT_NEAR(b->frame().minX(), 16 + i * (width + 10), 1e-6);
        EXPECT_NEAR(b->frame().size.width, width, 1e-6);
        EXPECT_EQ(b->buttonType(), ui::ButtonType::Custom);
        EXPECT_EQ(b->titleColorForState(ui::ControlStateNormal), Color::black()) << "the theme's secondary colour";
        EXPECT_EQ(b->titleLabel()->font(), graphics::Font::boldSystemFont(12));
        // The large inset above and the small one below push the title down; the last check of
        // this test measures the 6 points that remain under it.
        EXPECT_EQ(b->contentEdgeInsets(), (graphics::EdgeInsets{33, 0, 6, 0}));
    }

    const auto& indicator = control->lowerIndicator();
    EXPECT_FALSE(indicator->isHidden());
    EXPECT_EQ(*indicator->backgroundColor(), *OVDTheme::sharedTheme()->primaryColor());
    EXPECT_NEAR(indicatorFrame().minX(), titleFrame(0).minX(), 1e-6);
    EXPECT_NEAR(indicatorFrame().size.width, titleFrame(0).size.width, 1e-6);
    EXPECT_GT(indicatorFrame().size.width, 0);
    EXPECT_EQ(indicatorFrame().minY(), 60) << "hangs below the control";
    EXPECT_EQ(indicatorFrame().size.height, 2);
    EXPECT_NEAR(titleFrame(0).maxY(), button(0)->frame().maxY() - 6, 1e-6) << "the title sits near the bottom";
}

TEST_F(OVDSegmentedControlTest, ATapMovesTheIndicatorAndThenStoresTheSelection) {
    tapSegment(2);
    // Although it is called the leading constraint, it ties the indicator by its centre, which
    // keeps the line centred under titles of different widths.
    EXPECT_EQ(control->leadingConstraint()->firstAttribute(), ui::LayoutAttribute::CenterX);
    advance(0.1);
    EXPECT_EQ(control->selectedSegmentIndex(), 0) << "the old index while the indicator moves";
    // The presentation layer holds the position on the way, and it is compared with the middles of
    // the titles between which the indicator travels.
    const double shownX = control->lowerIndicator()->layer()->presentationLayer()->position().x;
    EXPECT_GT(shownX, titleFrame(0).midX());
    EXPECT_LT(shownX, titleFrame(2).midX());
    EXPECT_EQ(*changes, 0);

    settle();
    EXPECT_EQ(control->selectedSegmentIndex(), 2);
    EXPECT_EQ(*changes, 1);
    expectIndicatorCentredUnder(indicatorFrame(), titleFrame(2));

    tapSegment(2);
    EXPECT_EQ(engine->runningAnimationCount(), 0u);
    settle();
    EXPECT_EQ(*changes, 1) << "tapping the selected segment again does nothing";
}

TEST_F(OVDSegmentedControlTest, RendersTheIndicatorUnderTheSelectedTitle) {
    const auto ground = std::make_shared<ui::View>(Rect{0, 200, 320, 80});
    ground->setBackgroundColor(Color::white());
    window->addSubview(ground);
    const auto shown = OVDSegmentedControl::create({"Nearby", "Favourites", "Recent"});
    shown->setFrame({0, 8, 320, 60});
    ground->addSubview(shown);
    // The titles need their places before the selection changes, since the indicator is positioned
    // by them.
    window->layoutIfNeeded();
    shown->setSelectedSegmentIndex(1);
    settle();
    EXPECT_EQ(shown->selectedSegmentIndex(), 1);
    EXPECT_SNAPSHOT(*ui::Renderer(2).renderView(*ground), "segmented_control_second_selected", 8);
}

TEST_F(OVDSegmentedControlTest, SelectingInCodeActsAsATap) {
    struct Case {
        long index;
        long selected;
        int events;
    };
    // Index 1 is a real change. Index 3 is one past the end and -2 is negative, so both are
    // ignored, and 0 is selected already.
    for (const Case c : {Case{1, 1, 1}, Case{3, 0, 0}, Case{-2, 0, 0}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.index);
        // A new control for each case, because a selection made by one case would change what the
        // next one starts from.
        auto fresh = show(OVDSegmentedControl::create({"A", "B", "C"}));
        auto events = countEvents(*fresh);
        fresh->setSelectedSegmentIndex(c.index);
        settle();
        EXPECT_EQ(fresh->selectedSegmentIndex(), c.selected);
        EXPECT_EQ(*events, c.events);
    }
    // Unlike the ignored -2, this value is accepted: it is stored at once, with no animation to
    // wait for and no event.
    control->setSelectedSegmentIndex(OVDSegmentedControl::NoSegment);
    EXPECT_EQ(control->selectedSegmentIndex(), OVDSegmentedControl::NoSegment);
    EXPECT_EQ(engine->runningAnimationCount(), 0u);
    EXPECT_EQ(*changes, 0);
}

TEST_F(OVDSegmentedControlTest, AFirstInsertionSelectsAtOnceAndSilently) {
    auto empty = show(OVDSegmentedControl::create());
    auto events = countEvents(*empty);
    // Animation is asked for, yet none may run: there is no earlier selection for the indicator to
    // slide from.
    empty->insertSegmentWithTitle("X", 0, true);
    EXPECT_FALSE(empty->lowerIndicator()->isHidden());
    EXPECT_EQ(engine->runningAnimationCount(), 0u);
    foundation::RunLoop::main().runPendingTasks();
    window->layoutIfNeeded();
    EXPECT_EQ(empty->selectedSegmentIndex(), 0);
    EXPECT_EQ(*events, 0);
    // The button helper would look in the fixture's control, so the new button is fetched by hand.
    const auto x = std::static_pointer_cast<ui::Button>(empty->buttonStackView()->arrangedSubviews()[0]);
    expectIndicatorCentredUnder(empty->lowerIndicator()->frame(),
                                x->titleLabel()->convertRectToView(x->titleLabel()->bounds(), empty.get()));
}

TEST_F(OVDSegmentedControlTest, InsertingBeforeTheSelectionKeepsItsSegment) {
    control->setSelectedSegmentIndex(1);
    settle();
    *changes = 0;

    // B moves from index 1 to 2. The titles change at once, while the index is read after settle.
    control->insertSegmentWithTitle("Z", 0, true);
    EXPECT_EQ(titles(), (Titles{"Z", "A", "B", "C"}));
    settle();
    EXPECT_EQ(control->selectedSegmentIndex(), 2);
    EXPECT_EQ(control->titleForSegmentAtIndex(2), "B");
    // The same segment stays selected, but its index has changed, and that counts as one event.
    EXPECT_EQ(*changes, 1);
    expectIndicatorCentredUnder(indicatorFrame(), titleFrame(2));
}

TEST_F(OVDSegmentedControlTest, RemovingTheSelectedSegmentSelectsItsNeighbour) {
    struct Case {
        long selected;
        std::size_t removed;
        long selectedAfter;
        int events;
    };
    // Removing A leaves B at index 0, so the number stays the same and no event is sent. Removing
    // C, the last one, moves the selection from 2 to 1, which sends one.
    for (const Case c : {Case{0, 0, 0, 0}, Case{2, 2, 1, 1}}) {
        SCOPED_TRACE(c.removed);
        control = show(OVDSegmentedControl::create({"A", "B", "C"}));
        control->setSelectedSegmentIndex(c.selected);
        settle();
        // Attached after the setup has settled, so the event from choosing the starting segment is
        // not counted.
        changes = countEvents(*control);

        control->removeSegmentAtIndex(c.removed, false);
        settle();
        EXPECT_EQ(control->selectedSegmentIndex(), c.selectedAfter);
        EXPECT_EQ(control->titleForSegmentAtIndex(c.selectedAfter), "B");
        EXPECT_EQ(*changes, c.events);
        expectIndicatorCentredUnder(indicatorFrame(), titleFrame(std::size_t(c.selectedAfter)));
    }
}

// The selection follows its segment when one before it goes, so it never
// points past the end.
TEST_F(OVDSegmentedControlTest, RemovingBeforeTheSelectionShiftsIt) {
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        control = show(OVDSegmentedControl::create({"A", "B", "C"}));
        control->setSelectedSegmentIndex(2);
        settle();
        changes = countEvents(*control);
        // Kept to show afterwards that the very same button is selected and not a new one with an
        // equal title.
        const auto selectedButton = button(2);

        control->removeSegmentAtIndex(0, animated);
        // Read before settle on purpose: when an earlier segment goes, the index is corrected at
        // once, with or without animation. Here 2 becomes 1, and no event follows.
        EXPECT_EQ(control->selectedSegmentIndex(), 1);
        EXPECT_EQ(control->titleForSegmentAtIndex(1), "C");
        EXPECT_EQ(control->titleForSegmentAtIndex(2), std::nullopt);
        settle();
        EXPECT_EQ(control->selectedSegmentIndex(), 1);
        EXPECT_EQ(button(1), selectedButton);
        EXPECT_EQ(control->buttonStackView()->arrangedSubviews().size(), 2u);
        EXPECT_EQ(*changes, 0);
        expectIndicatorCentredUnder(indicatorFrame(), titleFrame(1));
    }
}

TEST_F(OVDSegmentedControlTest, AnAnimatedRemovalHidesTheButtonFirst) {
    // Fetched before the removal, because index 1 means another button once the animation has
    // ended.
    const auto removed = button(1);
    control->removeSegmentAtIndex(1, true);
    EXPECT_TRUE(removed->isHidden());
    EXPECT_EQ(control->buttonStackView()->arrangedSubviews().size(), 3u) << "arranged until the animation ends";
    settle();
    EXPECT_EQ(control->buttonStackView()->arrangedSubviews().size(), 2u);
    EXPECT_EQ(removed->superview(), control->buttonStackView()) << "stays hidden in the view tree";
    EXPECT_EQ(titles(), (Titles{"A", "C"}));
    EXPECT_EQ(control->selectedSegmentIndex(), 0);
}

TEST_F(OVDSegmentedControlTest, RemovingAllThenInsertingSelectsTheFirstNewSegment) {
    control->removeAllSegments();
    settle();
    EXPECT_EQ(control->numberOfSegments(), 0u);
    EXPECT_TRUE(control->lowerIndicator()->isHidden());
    EXPECT_EQ(control->selectedSegmentIndex(), OVDSegmentedControl::NoSegment);

    // There is no settle between the two insertions, so Q arrives right after P, and P must still
    // end up selected.
    control->insertSegmentWithTitle("P", 0, false);
    control->insertSegmentWithTitle("Q", 1, false);
    settle();
    EXPECT_EQ(control->selectedSegmentIndex(), 0);
    EXPECT_FALSE(control->lowerIndicator()->isHidden());
    expectIndicatorCentredUnder(indicatorFrame(), titleFrame(0));
    // Covers the whole sequence: neither losing the selection nor gaining the new one is reported.
    EXPECT_EQ(*changes, 0);
}

TEST_F(OVDSegmentedControlTest, OutOfRangeIndicesChangeNothing) {
    // Index 3 is one past the end. Removing there is ignored and asking for its title gives
    // nothing, whereas inserting beyond the end throws.
    control->removeSegmentAtIndex(3, false);
    EXPECT_EQ(titles(), (Titles{"A", "B", "C"}));
    EXPECT_EQ(control->titleForSegmentAtIndex(-1), std::nullopt);
    EXPECT_EQ(control->titleForSegmentAtIndex(3), std::nullopt);

    auto empty = show(OVDSegmentedControl::create());
    EXPECT_THROW(empty->insertSegmentWithTitle("X", 1, false), foundation::Exception);
    // The exception must leave nothing half done: no title, no button and no visible indicator.
    EXPECT_EQ(empty->numberOfSegments(), 0u);
    EXPECT_TRUE(empty->buttonStackView()->arrangedSubviews().empty());
    EXPECT_TRUE(empty->lowerIndicator()->isHidden());
}
