/*
 * Checks a segmented control from the outside: what it stores per segment, how its selection
 * behaves, how it divides its width and what it paints. The fixture puts one three-segment control
 * into a window and counts the value-changed events it sends. Synthesized taps go in through the
 * window, and the tests then read the selection and the running count. Tests about stored content
 * or inserting and removing build separate controls that are not put into a window. Tap positions
 * are window points, so they depend on the frame the fixture or the test has set.
 */
#include "Platform/UI/Controls/SegmentedControl.h"
#include "Tests/Platform/UI/ControlsTestFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using graphics::Color;
using graphics::Point;
using graphics::Rect;
using ui::SegmentedControl;
using Pixel = graphics::Image::Pixel;

namespace {

// An opaque black image.
graphics::ImagePtr imageOfSize(int width, int height) {
    // The pixel vector needs one entry per pixel, so its length is the product of both sides, for
    // example 200 entries for 20 by 10.
    return std::make_shared<graphics::Image>(width, height, std::vector<std::uint32_t>(width * height, 0xFF000000u));
}

// The base fixture is constructed first, so the window exists by the time the constructor body
// adds the control to it.
class SegmentedControlTest : public uitests::ControlsTestFixture {
protected:
    SegmentedControlTest() {
        // The height runs from y 100 to 128, which is why the taps below use y 114, the vertical
        // middle.
        control->setFrame({10, 100, 300, 28});
        window->addSubview(control);
    }

    std::vector<std::optional<std::string>> titles() const {
        std::vector<std::optional<std::string>> titles;
        for (std::size_t index = 0; index < control->numberOfSegments(); ++index)
            titles.push_back(control->titleForSegmentAtIndex(index));
        return titles;
    }

    // Three segments of 100 points: A from x 10, B from 110, C from 210.
    std::shared_ptr<SegmentedControl> control =
        std::make_shared<SegmentedControl>(std::vector<ui::SegmentedControlItem>{"A", "B", "C"});
    // Must stay declared after `control`: members are initialized in declaration order and this
    // one registers a handler on the control. Counting starts here, before the control gets its
    // frame.
    std::shared_ptr<int> changes = countEvents(*control);
};

using Titles = std::vector<std::optional<std::string>>;

} // namespace

TEST_F(SegmentedControlTest, HoldsTitlesAndImagesPerSegment) {
    const auto image = imageOfSize(20, 10);
    // Strings and images can be mixed in one list, as each converts to a segment item.
    SegmentedControl mixed({"One", image});
    EXPECT_EQ(mixed.numberOfSegments(), 2u);
    EXPECT_EQ(mixed.titleForSegmentAtIndex(0), "One");
    EXPECT_EQ(mixed.imageForSegmentAtIndex(1), image);
    // An image segment reports a missing title rather than an empty one.
    EXPECT_EQ(mixed.titleForSegmentAtIndex(1), std::nullopt);
    EXPECT_EQ(mixed.selectedSegmentIndex(), SegmentedControl::NoSegment);
    // Without a frame from the caller the control takes the size of its content.
    EXPECT_EQ(mixed.frame().size, mixed.intrinsicContentSize());

    // Out of range: setters ignored, getters answer nothing.
    mixed.setTitle("X", 2);
    mixed.setWidth(40, 5);
    mixed.setEnabledForSegment(false, 2);
    // With two segments, index 2 is the first one past the end, so an off-by-one bound check shows
    // up here.
    EXPECT_EQ(mixed.titleForSegmentAtIndex(2), std::nullopt);
    EXPECT_EQ(mixed.imageForSegmentAtIndex(7), nullptr);
    EXPECT_EQ(mixed.widthForSegmentAtIndex(5), 0);
    // An index without a segment counts as disabled, although the call above did not touch any
    // segment.
    EXPECT_FALSE(mixed.isEnabledForSegmentAtIndex(2));

    // A title replaces an image and the other way round.
    mixed.setTitle("Two", 1);
    // The two segments have now swapped kinds: 0 was a title and becomes an image, 1 the reverse.
    // The getter for the old kind must answer nothing.
    mixed.setImage(image, 0);
    EXPECT_EQ(mixed.imageForSegmentAtIndex(1), nullptr);
    EXPECT_EQ(mixed.titleForSegmentAtIndex(1), "Two");
    EXPECT_EQ(mixed.titleForSegmentAtIndex(0), std::nullopt);
}

TEST_F(SegmentedControlTest, InsertingAndRemovingKeepsTheSelectionOnItsSegment) {
    // One edit applied to A, B, C with B selected at index 1. `selected` is the index expected
    // afterwards, -1 for no selection.
    struct Case {
        std::string name;
        std::function<void(SegmentedControl&)> change;
        Titles titles;
        int selected;
    };
    // An edit before B shifts its index, one after it does not: removing A turns 1 into 0,
    // inserting at 0 or at 1 turns it into 2. Removing at 3 changes nothing, while inserting at 9
    // appends. The animated flag varies between rows, yet titles and selection are read straight
    // after the call, so they must not wait for an animation.
    const std::vector<Case> cases = {
        {"remove before", [](auto& c) { c.removeSegmentAtIndex(0, false); }, {"B", "C"}, 0},
        {"remove the selected", [](auto& c) { c.removeSegmentAtIndex(1, true); }, {"A", "C"}, -1},
        {"remove after", [](auto& c) { c.removeSegmentAtIndex(2, false); }, {"A", "B"}, 1},
        {"remove past the end", [](auto& c) { c.removeSegmentAtIndex(3, false); }, {"A", "B", "C"}, 1},
        {"remove all", [](auto& c) { c.removeAllSegments(); }, {}, -1},
        {"insert before", [](auto& c) { c.insertSegmentWithTitle("Z", 0, true); }, {"Z", "A", "B", "C"}, 2},
        {"insert at the selected", [](auto& c) { c.insertSegmentWithTitle("Z", 1, false); }, {"A", "Z", "B", "C"}, 2},
        {"insert after", [](auto& c) { c.insertSegmentWithTitle("Z", 2, false); }, {"A", "B", "Z", "C"}, 1},
        {"insert past the end", [](auto& c) { c.insertSegmentWithTitle("Z", 9, false); }, {"A", "B", "C", "Z"}, 1},
        {"insert an image",
         [](auto& c) { c.insertSegmentWithImage(imageOfSize(4, 4), 0, false); },
         {std::nullopt, "A", "B", "C"},
         2},
    };
    for (const auto& c : cases) {
        // A new control per row keeps the edits from building on each other.
        SegmentedControl view({"A", "B", "C"});
        view.setSelectedSegmentIndex(1);
        c.change(view);
        Titles titles;
        for (std::size_t index = 0; index < view.numberOfSegments(); ++index)
            titles.push_back(view.titleForSegmentAtIndex(index));
        EXPECT_EQ(titles, c.titles) << c.name;
        EXPECT_EQ(view.selectedSegmentIndex(), c.selected) << c.name;
    }
}

TEST_F(SegmentedControlTest, SettingTheSelectionSendsNothingAndIgnoresOutOfRangeIndices) {
    // The last index in range is 1. The later 3, -2 and 99 must be dropped and not clamped:
    // clamping 99 would leave 2 selected.
    for (const int index : {2, -1, 1, 3, -2, 99}) control->setSelectedSegmentIndex(index);
    EXPECT_EQ(control->selectedSegmentIndex(), 1);
    EXPECT_EQ(*changes, 0);
}

TEST_F(SegmentedControlTest, ATapSelectsTheEnabledSegmentUnderIt) {
    control->setEnabledForSegment(false, 2);
    // The steps build on each other: `changes` is the running total since the fixture was made,
    // not the count for one tap.
    struct Step {
        Point tap;
        int selected;
        int changes;
    };
    // By x, 160 falls in B (110 to 210), 20 in A, and both 250 and 305 in C, which is disabled.
    // The total therefore stops at 2 after the tap on A.
    const std::vector<Step> steps = {
        {{160, 114}, 1, 1}, {{160, 114}, 1, 1}, // already selected: nothing sent
        {{20, 114}, 0, 2},  {{250, 114}, 0, 2}, // a disabled segment
        {{305, 114}, 0, 2},
    };
    for (const auto& step : steps) {
        touches.tap(step.tap);
        EXPECT_EQ(control->selectedSegmentIndex(), step.selected) << step.tap.description();
        EXPECT_EQ(*changes, step.changes) << step.tap.description();
    }
    // Lifted outside: nothing.
    touches.drag({160, 114}, {160, 300}, 600);
    // A is selected and the total is 2 at this point, so a tap on B that got through would show as
    // index 1 and a total of 3.
    control->setEnabled(false);
    touches.tap({160, 114});
    EXPECT_EQ(control->selectedSegmentIndex(), 0);
    EXPECT_EQ(*changes, 2);
}

TEST_F(SegmentedControlTest, AMomentaryControlKeepsNoSelection) {
    control->setMomentary(true);
    // Collects the selection as the handler sees it. The segment can be read while the event is
    // being sent, although it is gone again afterwards.
    std::vector<int> seen;
    // The block refers to the local `seen`, so events may be sent only while this test body runs.
    control->addTarget(nullptr, ui::Selector::block([&](const auto&, const auto&) {
                           seen.push_back(control->selectedSegmentIndex());
                       }),
                       ui::ControlEventValueChanged);
    touches.tap({160, 114});
    touches.tap({160, 114});
    // The second tap on the same segment is reported too, unlike in an ordinary control, because
    // nothing stayed selected after the first.
    EXPECT_EQ(seen, (std::vector<int>{1, 1}));
    EXPECT_EQ(control->selectedSegmentIndex(), SegmentedControl::NoSegment);
}

TEST_F(SegmentedControlTest, SegmentWidthsShareTheBoundsEquallyByContentOrAsSet) {
    // Content widths with the padding: 36 and 76.
    control->removeAllSegments();
    // Each content width is the image's width plus 16: 20 gives 36 and 60 gives 76.
    control->insertSegmentWithImage(imageOfSize(20, 10), 0, false);
    control->insertSegmentWithImage(imageOfSize(60, 10), 1, false);
    // With equal segments both need the width of the widest one: 2 × 76 = 152.
    EXPECT_EQ(control->intrinsicContentSize(), (graphics::Size{152, 28}));
    control->setApportionsSegmentWidthsByContent(true);
    // By content the widths simply add up: 36 + 76 = 112.
    EXPECT_EQ(control->intrinsicContentSize(), (graphics::Size{112, 28}));
    // Twice the content width, so that there is room to share out. Starting at x 0 makes window x
    // and control x the same.
    control->setFrame({0, 100, 224, 28});

    struct Case {
        bool apportions;
        double firstWidth;
        // The first segment ends here (window x).
        double split;
    };
    // Equal sharing splits 224 at 112. By content the first segment gets 224 × 36 / 112 = 72. A
    // width other than 0 fixes the first segment in either mode, at 40 or 200, while 0 leaves it
    // to the mode.
    for (const auto& c : std::vector<Case>{{false, 0, 112}, {true, 0, 72}, {true, 40, 40}, {false, 200, 200}}) {
        control->setApportionsSegmentWidthsByContent(c.apportions);
        control->setWidth(c.firstWidth, 0);
        // Clears what the previous row left selected, so the tap below has to select segment 0
        // itself.
        control->setSelectedSegmentIndex(SegmentedControl::NoSegment);
        // Tapping 2 points to either side of the split pins the boundary down without reading any
        // frame.
        touches.tap({c.split - 2, 114});
        EXPECT_EQ(control->selectedSegmentIndex(), 0) << c.split;
        touches.tap({c.split + 2, 114});
        EXPECT_EQ(control->selectedSegmentIndex(), 1) << c.split;
    }
    // The width set in the last row is still stored and reads back unchanged.
    EXPECT_EQ(control->widthForSegmentAtIndex(0), 200);
}

TEST_F(SegmentedControlTest, DrawsTheSelectedSegmentInTheTintColour) {
    window->setBackgroundColor(Color::white());
    control->setTintColor(Color::red());
    control->setSelectedSegmentIndex(1);
    // At scale 1 a pixel equals a point. The picture is taken once, so `at` does not see later
    // changes to the control.
    const auto image = ui::Renderer(1).renderView(*window);
    const auto at = [&](double x, double y) { return image->pixelAt(int(x), int(y)); };
    EXPECT_EQ(at(130, 105), (Pixel{255, 0, 0, 255}));    // B's fill
    EXPECT_EQ(at(30, 105), (Pixel{255, 255, 255, 255})); // A's background
    // This is the control's top row in the middle of A. A is not selected, so red here cannot come
    // from a fill.
    EXPECT_EQ(at(60, 100), (Pixel{255, 0, 0, 255}));     // the border
    // A ends at x 110, so the divider covers A's last column, and x 107 below is white again.
    EXPECT_EQ(at(109, 110), (Pixel{255, 0, 0, 255}));    // the divider between A and B
    EXPECT_EQ(at(107, 110), (Pixel{255, 255, 255, 255}));

    // Title attributes: a state without its own falls back to the normal state's.
    graphics::TextAttributes green;
    green.color = Color::green();
    control->setTitleTextAttributes(green, ui::ControlStateNormal);
    EXPECT_EQ(control->titleTextAttributesForState(ui::ControlStateNormal), green);
    // The getter answers with what was set for exactly this state, so the fallback does not show
    // in it.
    EXPECT_EQ(control->titleTextAttributesForState(ui::ControlStateSelected), std::nullopt);
    // Setting nothing removes the attributes again.
    control->setTitleTextAttributes(std::nullopt, ui::ControlStateNormal);
    EXPECT_EQ(control->titleTextAttributesForState(ui::ControlStateNormal), std::nullopt);
}
