/*
 * Drives row selection, editing and swipe actions of a table through touches and calls, and checks
 * both the table's state and what the delegate heard. Touches are aimed at rows through window
 * coordinates, and time passes only when a test advances it, which lets a test stop between touch,
 * highlight and selection. The delegate writes its calls to a log in order, and take() hands the
 * log over and empties it, so a check sees the events since the last take. Selection lives in the
 * table by index path, and the cells mirror it.
 */
#include "Tests/Platform/UI/Lists/TableViewTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using graphics::Point;
using ui::IndexPath;
using ui::TableView;
using ui::TableViewCell;
using Log = std::vector<std::string>;

namespace {

class TableViewSelectionTest : public uitests::TableViewTestFixture {
protected:
    TableViewSelectionTest() {
        // The first layout creates the visible cells and fills the log with their events. Taking
        // the log here lets the tests compare it from an empty start.
        layout();
        delegate->take();
    }

    // The middle of a row, in the window.
    Point pointOfRow(const IndexPath& indexPath) {
        // The row's rectangle is in the table's own coordinates. Converting it when it is needed
        // keeps the point right after a scroll or a change of headers.
        const auto rect = table->rectForRowAtIndexPath(indexPath);
        return table->convertPointToView({rect.midX(), rect.midY()}, nullptr);
    }
    void tapRow(const IndexPath& indexPath) { touches.tap(pointOfRow(indexPath)); }

    bool showsSelectedBackground(const TableViewCell& cell) const {
        // A cell takes its selected background out when it is not shown, so having the cell as
        // superview means it is visible.
        return cell.selectedBackgroundView()->superview().get() == &cell;
    }
};

} // namespace

TEST_F(TableViewSelectionTest, ATapSelectsTheRowAndTellsTheDelegate) {
    tapRow({0, 2});
    // The highlight ends before the selection begins. The delegate is asked with willSelect before
    // the cell changes and told with didSelect after.
    EXPECT_EQ(delegate->take(),
              (Log{"didHighlight [0, 2]", "didUnhighlight [0, 2]", "willSelect [0, 2]", "didSelect [0, 2]"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
    const auto cell = table->cellForRowAtIndexPath({0, 2});
    EXPECT_TRUE(cell->isSelected());
    EXPECT_TRUE(showsSelectedBackground(*cell));
    EXPECT_TRUE(cell->textLabel()->isHighlighted());

    // Another row: the first is deselected (asked and told), then the new one selected.
    tapRow({0, 5});
    // The old row is let go only after the new one has passed willSelect, so a refusal there can
    // leave the old selection standing.
    EXPECT_EQ(delegate->take(), (Log{"didHighlight [0, 5]", "didUnhighlight [0, 5]", "willSelect [0, 5]",
                                     "willDeselect [0, 2]", "didDeselect [0, 2]", "didSelect [0, 5]"}));
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{IndexPath{0, 5}}));
    EXPECT_FALSE(cell->isSelected());
    EXPECT_FALSE(showsSelectedBackground(*cell));
}

TEST_F(TableViewSelectionTest, TheRowIsHighlightedOnlyWhileTheFingerIsDown) {
    // The touch is sent in separate phases rather than as a tap, so that the clock can be moved
    // while the finger is down.
    window->sendTouches({{1, ui::TouchPhase::Began, pointOfRow({0, 1})}});
    const auto cell = table->cellForRowAtIndexPath({0, 1});
    EXPECT_FALSE(cell->isHighlighted()) << "the table waits to see whether the finger scrolls";
    advance(ui::ScrollView::ContentTouchDelay);
    EXPECT_TRUE(cell->isHighlighted());
    EXPECT_TRUE(showsSelectedBackground(*cell));
    // Holding the finger down highlights but does not select; the selection comes when it lifts.
    EXPECT_FALSE(table->indexPathForSelectedRow());
    window->sendTouches({{1, ui::TouchPhase::Ended, pointOfRow({0, 1})}});
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_TRUE(cell->isSelected());
}

TEST_F(TableViewSelectionTest, TheDelegateCanRedirectOrRefuseASelection) {
    // An empty answer refuses the row, and another index path replaces it. Row 3 is refused, and a
    // tap on row 1 selects row 2.
    delegate->redirectSelection = [](const IndexPath& indexPath) -> std::optional<IndexPath> {
        if (indexPath.row == 3) return std::nullopt;
        return IndexPath{0, indexPath.row + 1};
    };
    tapRow({0, 3});
    EXPECT_FALSE(table->indexPathForSelectedRow());
    tapRow({0, 1});
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
    // The delegate is told of the row that was selected, not of the one that was tapped.
    EXPECT_EQ(delegate->take().back(), "didSelect [0, 2]");
}

TEST_F(TableViewSelectionTest, MultipleSelectionTogglesRows) {
    table->setAllowsMultipleSelection(true);
    tapRow({0, 1});
    tapRow({0, 4});
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 1}, {0, 4}}));
    // With multiple selection a tap on a selected row deselects it and leaves the others alone. In
    // single selection a tap on another row would have replaced the first.
    tapRow({0, 1});
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{IndexPath{0, 4}}));
    EXPECT_EQ(delegate->take().back(), "didDeselect [0, 1]");
}

TEST_F(TableViewSelectionTest, WhatIsNotATapSelectsNothing) {
    struct Case {
        std::string name;
        std::function<void()> gesture;
    };
    // The header gives the third gesture something to hit. It moves the rows down, which is why
    // the reload and layout below come before any gesture runs.
    dataSource->headerTitles = {"Header"};
    // The gestures are stored and run later in the loop, so each works out its points from the
    // layout at that moment.
    const std::vector<Case> cases{
        {"a drag",
         [&] {
             touches.drag(pointOfRow({0, 3}), pointOfRow({0, 5}), 300);
         }},
        // Along the rows, which do not scroll that way, and quicker than
        // the table waits to see a scroll: it hears of the finger only as
        // it lifts, far from where it came down.
        {"a quick sideways drag",
         [&] {
             const Point row = pointOfRow({0, 3});
             touches.drag({row.x - 60, row.y}, {row.x + 60, row.y}, 3000);
         }},
        {"a tap on a header",
         [&] {
             touches.tap(table->convertPointToView({20, 10}, nullptr));
         }},
        {"two fingers",
         [&] {
             touches.tap(pointOfRow({0, 3}), 1, 2);
         }},
        {"a tap with selection off",
         [&] {
             table->setAllowsSelection(false);
             tapRow({0, 3});
             // Switched back on, so that a later case would not pass merely because selection is
             // off.
             table->setAllowsSelection(true);
         }},
    };
    table->reloadData();
    layout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.gesture();
        EXPECT_FALSE(table->indexPathForSelectedRow());
        // Checks the cells as well as the log, since a highlight left behind would show here even
        // if the selection is empty.
        for (const auto& cell : table->visibleCells()) EXPECT_FALSE(cell->isHighlighted());
        const Log log = delegate->take();
        EXPECT_EQ(std::ranges::count_if(log, [](const std::string& entry) { return entry.starts_with("didSelect"); }),
                  0);
        // Not even for a moment: a drag starts its scroll before the table hears of the finger.
        EXPECT_EQ(
            std::ranges::count_if(log, [](const std::string& entry) { return entry.starts_with("didHighlight"); }), 0);
    }
}

TEST_F(TableViewSelectionTest, AnimatedDeselectionFadesOnTheClock) {
    // As the kit's lists do: deselect, animated, when the row is chosen.
    class DeselectingDelegate : public ui::TableViewDelegate {
        void didSelectRowAtIndexPath(TableView& table, const IndexPath& indexPath) override {
            // Runs inside the tap, while the table is still reporting the selection. The table
            // must allow its selection to change from within this call.
            table.deselectRowAtIndexPath(indexPath, true);
        }
    };
    auto deselecting = std::make_shared<DeselectingDelegate>();
    table->setDelegate(deselecting);
    layout();
    tapRow({0, 2});
    const auto cell = table->cellForRowAtIndexPath({0, 2});
    // The table and the cell drop the selection at once. Only the background stays behind, until
    // its fade ends.
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_FALSE(cell->isSelected());
    EXPECT_TRUE(showsSelectedBackground(*cell)) << "still fading";
    advance(TableViewCell::SelectionFadeDuration / 2);
    EXPECT_TRUE(showsSelectedBackground(*cell));
    // Half a duration has passed already, so this goes well beyond the end and does not depend on
    // the exact last moment.
    advance(TableViewCell::SelectionFadeDuration);
    EXPECT_FALSE(showsSelectedBackground(*cell));
}

TEST_F(TableViewSelectionTest, SelectingInCodeAsksNothingAndCanScroll) {
    table->selectRowAtIndexPath(IndexPath{0, 40}, false, ui::TableViewScrollPosition::Middle);
    EXPECT_TRUE(delegate->take().empty());
    // The middle of row 40 is at 40 × 44 + 22 = 1782. Less half of the 480 point table, the offset
    // is 1542.
    EXPECT_EQ(table->contentOffset().y, 40 * 44 + 22 - 240);
    // Row 40 was off the screen when it was selected and had no cell. The layout creates one,
    // which must take its state from the table's selection.
    layout();
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 40})->isSelected());
    table->selectRowAtIndexPath(IndexPath{0, 500}, false, ui::TableViewScrollPosition::None);
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 40})) << "a row that does not exist is ignored";
    // No index path clears the selection, unlike one out of range, which leaves it as it was.
    table->selectRowAtIndexPath(std::nullopt, false, ui::TableViewScrollPosition::None);
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(TableViewSelectionTest, EditingIndentsTheCellsAndDecidesWhetherTapsSelect) {
    // Measured before editing starts, so that the check below compares the indentation alone,
    // whatever the content's usual place is.
    const double contentX = table->cellForRowAtIndexPath({0, 1})->contentView()->frame().minX();
    table->setEditing(true, false);
    layout();
    const auto cell = table->cellForRowAtIndexPath({0, 1});
    EXPECT_TRUE(cell->isEditing());
    EXPECT_EQ(cell->contentView()->frame().minX(), contentX + TableViewCell::EditingIndentation);
    // By default a tap on a row in editing mode selects nothing; the same tap works once selection
    // during editing is allowed.
    tapRow({0, 1});
    EXPECT_FALSE(table->indexPathForSelectedRow());
    table->setAllowsSelectionDuringEditing(true);
    tapRow({0, 1});
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));
    // Rows that come into view while editing are editing too.
    scrollTo(600);
    for (const auto& shown : table->visibleCells()) EXPECT_TRUE(shown->isEditing());
    table->setEditing(false, false);
    // Leaving editing mode must reach the visible cells directly, as no layout runs before this
    // check.
    for (const auto& shown : table->visibleCells()) EXPECT_FALSE(shown->isEditing());
}

TEST_F(TableViewSelectionTest, TheStandardDeleteActionCommitsTheDeletion) {
    // The delegate offers no row actions here, so the table supplies its own Delete for a row the
    // data source can edit.
    const auto actions = table->trailingSwipeActionsForRowAtIndexPath({0, 3});
    ASSERT_TRUE(actions);
    ASSERT_EQ(actions->actions().size(), 1u);
    EXPECT_EQ(actions->actions()[0]->title(), "Delete");
    EXPECT_EQ(actions->actions()[0]->style(), ui::ContextualActionStyle::Destructive);

    ASSERT_TRUE(table->swipeRowAtIndexPath({0, 3}));
    EXPECT_EQ(table->swipedRow(), (IndexPath{0, 3}));
    // The action runs through the data source, which removes the row and reports it, so the count
    // falls from 100 to 99 and Row 4 moves up.
    EXPECT_TRUE(table->performSwipeAction(0));
    // The data source deleted "Row 3" and told the table; the swipe ended with its row.
    EXPECT_EQ(table->numberOfRowsInSection(0), 99);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3})->textLabel()->text(), "Row 4");
    EXPECT_EQ(shownTexts(), expectedTexts());
    EXPECT_FALSE(table->swipedRow());
    const Log log = delegate->take();
    EXPECT_EQ(log.front(), "willBeginEditing [0, 3]");
    // The swiped row no longer exists when editing ends, so the delegate is told of no row. Other
    // events may stand between the two, hence the search.
    EXPECT_NE(std::ranges::find(log, "didEndEditing none"), log.end());
}

TEST_F(TableViewSelectionTest, RowActionsOfTheDelegateComeFirst) {
    std::vector<IndexPath> handled;
    // The delegate's own actions replace the standard one. The Default style becomes Destructive
    // in the swipe, and Normal stays Normal; an action may have no handler.
    delegate->rowActions = {
        ui::TableViewRowAction::rowActionWithStyle(
            ui::TableViewRowActionStyle::Default, "Delete",
            [&](ui::TableViewRowAction&, const IndexPath& indexPath) { handled.push_back(indexPath); }),
        ui::TableViewRowAction::rowActionWithStyle(ui::TableViewRowActionStyle::Normal, "More", nullptr)};
    const auto actions = table->trailingSwipeActionsForRowAtIndexPath({0, 2});
    ASSERT_EQ(actions->actions().size(), 2u);
    EXPECT_EQ(actions->actions()[0]->style(), ui::ContextualActionStyle::Destructive);
    EXPECT_EQ(actions->actions()[1]->title(), "More");
    EXPECT_EQ(actions->actions()[1]->style(), ui::ContextualActionStyle::Normal);

    table->swipeRowAtIndexPath({0, 2});
    table->performSwipeAction(0);
    EXPECT_EQ(handled, (std::vector<IndexPath>{IndexPath{0, 2}}));
    // Performing an action closes the swipe even though this handler leaves the row in place.
    EXPECT_FALSE(table->swipedRow());
    EXPECT_FALSE(table->performSwipeAction(0)) << "no swipe is open";
    // The row still exists, so the end of editing names it, unlike after a deletion.
    EXPECT_EQ(delegate->take(), (Log{"willBeginEditing [0, 2]", "didEndEditing [0, 2]"}));
}

TEST_F(TableViewSelectionTest, RowsTheDataSourceCannotEditHaveNoSwipe) {
    // Three ways to be turned away without a word to the delegate: the actions of a read-only row,
    // a swipe on it, and a row past the end.
    dataSource->readOnly = 4;
    EXPECT_EQ(table->trailingSwipeActionsForRowAtIndexPath({0, 4}), nullptr);
    EXPECT_FALSE(table->swipeRowAtIndexPath({0, 4}));
    EXPECT_EQ(table->trailingSwipeActionsForRowAtIndexPath({0, 400}), nullptr);
    EXPECT_TRUE(delegate->take().empty());
}

TEST_F(TableViewSelectionTest, ATapWhileASwipeIsOpenOnlyClosesIt) {
    table->swipeRowAtIndexPath({0, 1});
    tapRow({0, 6});
    EXPECT_FALSE(table->swipedRow());
    EXPECT_FALSE(table->indexPathForSelectedRow());
    // The log holds no highlight or selection for row 6: the tap is spent on closing the swipe.
    EXPECT_EQ(delegate->take(), (Log{"willBeginEditing [0, 1]", "didEndEditing [0, 1]"}));
}

TEST_F(TableViewSelectionTest, ADetailButtonTellsTheDelegateInsteadOfSelecting) {
    // Adds the accessory's event to the log of the recording delegate, so it can be compared in
    // order with the others.
    class AccessoryDelegate : public uitests::RecordingTableDelegate {
        void accessoryButtonTappedForRowWithIndexPath(TableView&, const IndexPath& indexPath) override {
            log.push_back("accessory " + indexPath.description());
        }
    };
    auto accessories = std::make_shared<AccessoryDelegate>();
    // Set before the layout below, so that the cells it brings in carry the button.
    dataSource->configure = [](TableViewCell& cell, const IndexPath&) {
        cell.setAccessoryType(ui::TableViewCellAccessoryType::DetailButton);
    };
    table->setDelegate(accessories);
    layout();
    accessories->take();
    const auto cell = table->cellForRowAtIndexPath({0, 2});
    const auto accessory = cell->subviews();
    // The cell's accessory is found by its size, 22 × 22, as the test has no direct access to the
    // button.
    const auto button = std::ranges::find_if(accessory, [&](const ui::ViewPtr& view) {
        return view != cell->contentView() && view->bounds().size == graphics::Size{22, 22};
    });
    // Stops the test here if there is no button, because the iterator is dereferenced next.
    ASSERT_NE(button, accessory.end());
    const auto frame = (*button)->frame();
    // The button's frame is in the cell's coordinates, so it is the cell that converts the middle
    // of it to the window.
    touches.tap(cell->convertPointToView({frame.midX(), frame.midY()}, nullptr));
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_EQ(accessories->take().back(), "accessory [0, 2]");
}
