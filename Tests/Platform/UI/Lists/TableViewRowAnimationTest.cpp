/*
 * Follows table view rows through insert and delete animations on a clock the test moves by hand.
 * A test shows some rows, changes the data source, tells the table what changed, and then compares
 * two states: the model, which is new at once, and the presentation layer, which is still on its
 * way. Checks fall at the start, halfway and at the end of the animation. The delegate's log shows
 * when a cell really leaves, which is after its fade and not at the call.
 */
#include "Tests/Platform/UI/FrameAssertion.h"
#include "Tests/Platform/UI/Lists/TableViewTestFixture.h"

#include "Platform/UI/Layers/Layer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using graphics::Rect;
using ui::IndexPath;
using ui::TableView;
using ui::TableViewRowAnimation;
using uitests::expectFrame;
using uitests::Rows;
using Log = std::vector<std::string>;

namespace {

// Two steps of this length bring an animation exactly to its end, so the tests can check the
// middle and the finish.
constexpr double kHalf = TableView::RowAnimationDuration / 2;

// What the screen shows of a view now.
double shownAlpha(const ui::View& view) { return view.layer()->presentationLayer()->opacity(); }
// Rebuilds the frame from the presentation layer, as view.frame() would give the final one. The
// origin is the position less the anchor's share of the size: a 320 × 44 layer at (160, 66) with
// its anchor at (0.5, 0.5) stands at (0, 44).
Rect shownFrame(const ui::View& view) {
    const auto layer = view.layer()->presentationLayer();
    const Rect bounds = layer->bounds();
    const graphics::Point anchor = layer->anchorPoint();
    return {layer->position().x - bounds.width() * anchor.x, layer->position().y - bounds.height() * anchor.y,
            bounds.width(), bounds.height()};
}

// Halfway along an eased animation is halfway along its way.
Rect halfway(const Rect& from, const Rect& to) {
    // Only the origin is interpolated; the size is the target's. From row(2) to row(1) the y is
    // (88 + 44) / 2 = 66.
    return {(from.minX() + to.minX()) / 2, (from.minY() + to.minY()) / 2, to.width(), to.height()};
}

// Rows of 44 points in a 320 × 480 table: row n stands at 44·n.
Rect row(int n) { return {0, 44.0 * n, 320, 44}; }

class TableViewRowAnimationTest : public uitests::TableViewTestFixture {
protected:
    // Starts from settled rows: the reload and layout create the cells, and emptying the
    // delegate's log keeps their events out of later checks.
    void show(const Rows& rows) {
        dataSource->rows = rows;
        table->reloadData();
        layout();
        delegate->take();
    }
    // Asks by the table's current index paths, so the same number can give a different cell after
    // an update.
    ui::TableViewCellPtr cell(int n) const { return table->cellForRowAtIndexPath({0, n}); }
};

} // namespace

TEST_F(TableViewRowAnimationTest, ABatchFadesItsRowsInAndOutWhileTheRowsBetweenMove) {
    show({{"a", "b", "c", "d", "e"}});
    // Taken before the update, since afterwards b has no index path and c and d have new ones.
    const auto b = cell(1), c = cell(2), d = cell(3), e = cell(4);
    // The data source must hold the new rows before the table is told of the change, because the
    // table takes its new content from there.
    dataSource->rows = {{"a", "c", "d", "y", "e"}};
    int completions = 0;
    table->performBatchUpdates(
        [&] {
            // Deletions count in the old rows and insertions in the new ones. Taking b out leaves
            // a, c, d, e, and y at 3 gives a, c, d, y, e.
            table->deleteRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::Fade);
            table->insertRowsAtIndexPaths({{0, 3}}, TableViewRowAnimation::Fade);
        },
        [&](bool finished) {
            EXPECT_TRUE(finished);
            ++completions;
        });
    const auto y = cell(3);
    // The model is the new one at once; the screen still shows the old rows.
    EXPECT_EQ(shownTexts(), (Log{"a", "c", "d", "y", "e"}));
    // The frame is already the final one while the presentation layer below still stands at
    // row(2).
    EXPECT_EQ(c->frame(), row(1));
    EXPECT_EQ(y->alpha(), 1);
    EXPECT_EQ(shownAlpha(*y), 0);
    EXPECT_EQ(shownAlpha(*b), 1);
    expectFrame(shownFrame(*c), row(2), "c where it was");

    advance(kHalf);
    EXPECT_NEAR(shownAlpha(*y), 0.5, 1e-6);
    EXPECT_NEAR(shownAlpha(*b), 0.5, 1e-6);
    expectFrame(shownFrame(*b), row(1), "b fades where it stood");
    expectFrame(shownFrame(*y), row(3), "y fades in where it goes");
    expectFrame(shownFrame(*c), halfway(row(2), row(1)), "c on its way up");
    expectFrame(shownFrame(*d), halfway(row(3), row(2)), "d on its way up");
    // One row went and one came above e, so its index and place are the same as before.
    expectFrame(shownFrame(*e), row(4), "e stays");
    EXPECT_EQ(completions, 0);

    advance(kHalf);
    EXPECT_EQ(shownAlpha(*y), 1);
    expectFrame(shownFrame(*c), row(1), "c");
    expectFrame(shownFrame(*d), row(2), "d");
    EXPECT_TRUE(b->isHidden()) << "gone once faded";
    EXPECT_EQ(completions, 1);
}

TEST_F(TableViewRowAnimationTest, ADeletedRowLeavesTheScreenOnlyOnceItHasFadedOut) {
    show({{"a", "b", "c", "d"}});
    const auto b = cell(1);
    dataSource->rows = {{"a", "c", "d"}};
    table->deleteRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::Fade);
    // Out of the model, still on the screen.
    EXPECT_EQ(shownTexts(), (Log{"a", "c", "d"}));
    // The table no longer knows a row for b, though b is still its subview and visible.
    EXPECT_EQ(table->indexPathForCell(*b), std::nullopt);
    EXPECT_EQ(b->superview(), table);
    EXPECT_FALSE(b->isHidden());
    EXPECT_TRUE(delegate->take().empty());

    // Just short of the end, the cell must still be visible and the delegate must not have heard
    // of its leaving.
    advance(TableView::RowAnimationDuration * 0.9);
    EXPECT_FALSE(b->isHidden());
    EXPECT_GT(shownAlpha(*b), 0);
    EXPECT_TRUE(delegate->take().empty());

    advance(TableView::RowAnimationDuration * 0.1);
    EXPECT_TRUE(b->isHidden());
    // The event names the row's old index path, which by now belongs to c.
    EXPECT_EQ(delegate->take(), Log{"didEndDisplaying [0, 1]"});
    // Pooled as it was before it faded.
    EXPECT_EQ(b->alpha(), 1);
    dataSource->rows = {{"a", "x", "c", "d"}};
    // With None the inserted row shows at once, so an alpha left over from the fade would be seen
    // here.
    table->insertRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::None);
    EXPECT_EQ(cell(1), b) << "reused";
    EXPECT_EQ(shownAlpha(*b), 1);
}

TEST_F(TableViewRowAnimationTest, RowsSlideInAndOutOnTheSideTheirKindNames) {
    struct Case {
        TableViewRowAnimation animation;
        const char* name;
        // Where the second row comes in from and goes out to.
        Rect away;
    };
    // The second row stands at y 44. Each case moves it by its own width or height: 320 to the
    // sides, 44 up to 0 or down to 88.
    const Case cases[] = {
        {TableViewRowAnimation::Left, "left", {-320, 44, 320, 44}},
        {TableViewRowAnimation::Right, "right", {320, 44, 320, 44}},
        {TableViewRowAnimation::Top, "top", {0, 0, 320, 44}},
        {TableViewRowAnimation::Bottom, "bottom", {0, 88, 320, 44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show({{"a", "b", "c"}});
        dataSource->rows = {{"a", "x", "b", "c"}};
        table->insertRowsAtIndexPaths({{0, 1}}, c.animation);
        const auto x = cell(1);
        expectFrame(shownFrame(*x), c.away, "coming in");
        advance(kHalf);
        expectFrame(shownFrame(*x), halfway(c.away, row(1)), "coming in");
        EXPECT_EQ(shownAlpha(*x), 1) << "slides without fading";
        advance(kHalf);
        expectFrame(shownFrame(*x), row(1), "in");

        dataSource->rows = {{"a", "b", "c"}};
        // The same kind takes the row out on the side it came in from, so the deletion runs the
        // insertion's path backwards.
        table->deleteRowsAtIndexPaths({{0, 1}}, c.animation);
        advance(kHalf);
        expectFrame(shownFrame(*x), halfway(row(1), c.away), "going out");
        advance(kHalf);
        EXPECT_TRUE(x->isHidden());
    }
}

TEST_F(TableViewRowAnimationTest, AnInsertedSectionFadesInWithItsHeader) {
    dataSource->headerTitles = {"First", "Second"};
    show({{"a", "b"}});
    dataSource->rows = {{"x"}, {"a", "b"}};
    table->insertSections({0}, TableViewRowAnimation::Fade);
    const auto header = table->headerViewForSection(0);
    // The old first section is now section 1, so its header is looked up under the new number.
    const auto moved = table->headerViewForSection(1);
    ASSERT_TRUE(header);
    ASSERT_TRUE(moved);
    // Written out, because after the insertion the table answers with the new geometry. The old
    // header stood at the top.
    const Rect movedFrom{0, 0, 320, 28};
    const Rect movedTo = table->rectForHeaderInSection(1);
    advance(kHalf);
    EXPECT_NEAR(shownAlpha(*header), 0.5, 1e-6);
    EXPECT_NEAR(shownAlpha(*cell(0)), 0.5, 1e-6);
    expectFrame(shownFrame(*moved), halfway(movedFrom, movedTo), "the header below moves down");
    advance(kHalf);
    EXPECT_EQ(shownAlpha(*header), 1);
    expectFrame(shownFrame(*moved), movedTo, "the header below");
}

TEST_F(TableViewRowAnimationTest, NoneChangesTheScreenAtOnce) {
    show({{"a", "b", "c", "d"}});
    const auto b = cell(1), c = cell(2);
    dataSource->rows = {{"a", "x", "c", "d"}};
    // Both changes belong to one update, so the counts are compared only when it ends, and the
    // cell freed by the deletion can serve the insertion.
    table->beginUpdates();
    table->deleteRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::None);
    table->insertRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::None);
    table->endUpdates();
    // The deleted row's cell went to the pool at once, and came back for x.
    EXPECT_EQ(cell(1), b);
    EXPECT_EQ(delegate->take(), (Log{"didEndDisplaying [0, 1]", "willDisplay [0, 1]"}));
    for (const auto& shown : table->visibleCells()) {
        // An animation of no visible effect would still leave a key on the layer, so the keys are
        // checked as well as the alpha.
        EXPECT_TRUE(shown->layer()->animationKeys().empty()) << uitests::displayedText(*shown);
        EXPECT_EQ(shownAlpha(*shown), 1);
    }
    expectFrame(shownFrame(*c), row(2), "c");

    // Rows that make room move at once too.
    dataSource->rows = {{"a", "x", "y", "c", "d"}};
    // c moves from row 2 to row 3 with no advance of the clock, so its shown frame must be the
    // final one straight away.
    table->insertRowsAtIndexPaths({{0, 2}}, TableViewRowAnimation::None);
    expectFrame(shownFrame(*c), row(3), "c");
}
