/*
 * Checks how a table view applies batches of row and section changes against its data source, and
 * what it throws when the two disagree. The first test is driven by a table of cases:
 * showThenUpdate shows one set of rows, keeps the visible cells, swaps the data and runs the
 * case's calls, after which texts, cell identity and frames are compared. Order matters there,
 * since the table must still hold the old counts when the update begins. The later tests cover
 * when completions run, an exception thrown out of a batch, the selection, and row heights
 * measured again.
 */
#include "Tests/Platform/UI/Lists/TableViewTestFixture.h"

#include "Platform/Foundation/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using ui::IndexPath;
using ui::TableView;
using ui::TableViewCell;
using uitests::Rows;

namespace {

constexpr auto kFade = ui::TableViewRowAnimation::Fade;

class TableViewUpdateTest : public uitests::TableViewTestFixture {
protected:
    // Shows `rows`, then changes the data to `after` and runs `update`.
    void showThenUpdate(const Rows& rows, const Rows& after, const std::function<void(TableView&)>& update) {
        // reloadData starts from scratch, so a case does not depend on what the case before it
        // left in the table, even when that one ended in an exception.
        dataSource->rows = rows;
        table->reloadData();
        layout();
        cellsBefore.clear();
        // Keyed by text, so the texts within one case must differ: a second cell with the same
        // text would replace the first in the map.
        for (const auto& cell : table->visibleCells()) cellsBefore[*cell->textLabel()->text()] = cell;
        // The data changes without a reload. The table still works from the counts it read above,
        // which become the "before" side of its check, while the data source now answers with the
        // "after" side.
        dataSource->rows = after;
        update(*table);
    }

    // Holding the pointers keeps the old cells alive until the comparison, so a newly made cell
    // cannot turn up at an old cell's address and pass for it.
    std::map<std::string, ui::TableViewCellPtr> cellsBefore;
};

// Builds the full text expected when section counts disagree. The test compares it character by
// character, including the two spaces after the first full stop. Note the order of the arguments:
// the count after the update comes first.
std::string sectionsReason(int after, int before, int inserted, int deleted) {
    return "Invalid update: invalid number of sections.  The number of sections contained in the table view after "
           "the update (" +
           std::to_string(after) +
           ") must be equal to the number of sections contained in the table view before the "
           "update (" +
           std::to_string(before) + "), plus or minus the number of sections inserted or deleted (" +
           std::to_string(inserted) + " inserted, " + std::to_string(deleted) + " deleted).";
}

// As above for one section's rows. The update is valid when after = before + inserted - deleted +
// movedIn - movedOut; the arguments give the numbers that break this sum.
std::string rowsReason(int section, int after, int before, int inserted, int deleted, int movedIn = 0,
                       int movedOut = 0) {
    return "Invalid update: invalid number of rows in section " + std::to_string(section) +
           ".  The number of rows contained in an existing section after the update (" + std::to_string(after) +
           ") must be equal to the number of rows contained in that section before the update (" +
           std::to_string(before) + "), plus or minus the number of rows inserted or deleted from that section (" +
           std::to_string(inserted) + " inserted, " + std::to_string(deleted) +
           " deleted) and plus or minus the number of rows moved into or out of that section (" +
           std::to_string(movedIn) + " moved in, " + std::to_string(movedOut) + " moved out).";
}

// One update with its data before and after. The outer vector of Rows is the sections and the
// inner ones are the texts of their rows, so {{"a", "b"}, {"e"}} is two sections with two rows and
// one.
struct UpdateCase {
    std::string name;
    Rows before;
    Rows after;
    std::function<void(TableView&)> update;
    // Empty: the update must apply.
    std::string reason;
    // Rows whose cells are made anew (inserted or reloaded); every other
    // row shown before and after keeps its cell.
    std::vector<std::string> fresh = {};
};

} // namespace

TEST_F(TableViewUpdateTest, BatchesFollowThePlatformsIndexRules) {
    // The cases up to the nested pairs must apply. Those after them must throw, and carry the
    // expected text in `reason`.
    const std::vector<UpdateCase> cases{
        {"delete a row",
         {{"a", "b", "c", "d"}},
         {{"a", "c", "d"}},
         [](TableView& t) {
             t.deleteRowsAtIndexPaths({{0, 1}}, kFade);
         }},
        {"insert a row",
         {{"a", "b", "c"}},
         {{"a", "x", "b", "c"}},
         [](TableView& t) {
             t.insertRowsAtIndexPaths({{0, 1}}, kFade);
         },
         "",
         {"x"}},
        {"deletions use old indexes, insertions new ones, whatever the order of the calls",
         {{"a", "b", "c", "d"}},
         {{"a", "x", "c", "y", "d"}},
         [](TableView& t) {
             // Old index 1 is "b", and taking it out leaves a, c, d. The insertions then name
             // places in the final list, 1 for "x" and 3 for "y", giving a, x, c, y, d. The calls
             // are made in the reverse of that order to show that it has no effect.
             t.performBatchUpdates([&] {
                 t.insertRowsAtIndexPaths({{0, 3}}, kFade);
                 t.insertRowsAtIndexPaths({{0, 1}}, kFade);
                 t.deleteRowsAtIndexPaths({{0, 1}}, kFade);
             });
         },
         "",
         {"x", "y"}},
        {"a reload makes the row's cell anew",
         {{"a", "b", "c"}},
         {{"a", "B", "c"}},
         [](TableView& t) {
             t.reloadRowsAtIndexPaths({{0, 1}}, kFade);
         },
         "",
         {"B"}},
        {"a reload names the row as it was before the deletions",
         {{"a", "b", "c", "d"}},
         {{"b", "C", "d"}},
         [](TableView& t) {
             // The reload names old index 2, "c". With "a" deleted that row ends up at new index
             // 1, which is where the data now has "C".
             t.beginUpdates();
             t.reloadRowsAtIndexPaths({{0, 2}}, kFade);
             t.deleteRowsAtIndexPaths({{0, 0}}, kFade);
             t.endUpdates();
         },
         "",
         {"C"}},
        {"move a row up",
         {{"a", "b", "c", "d"}},
         {{"c", "a", "b", "d"}},
         [](TableView& t) {
             // The source is an old index and the target a new one: "c" leaves index 2 and is
             // found at 0 afterwards, with the same cell.
             t.moveRowAtIndexPath({0, 2}, {0, 0});
         }},
        {"move a row to another section",
         {{"a", "b"}, {"e", "f"}},
         {{"a"}, {"e", "b", "f"}},
         [](TableView& t) {
             // Both sections change their count with nothing inserted or deleted: section 0 goes
             // from 2 to 1 with one moved out, section 1 from 2 to 3 with one moved in.
             t.moveRowAtIndexPath({0, 1}, {1, 1});
         }},
        {"delete a section",
         {{"a", "b"}, {"e", "f"}, {"g"}},
         {{"a", "b"}, {"g"}},
         [](TableView& t) { t.deleteSections({1}, kFade); }},
        {"insert a section",
         {{"a", "b"}, {"e", "f"}},
         {{"a", "b"}, {"x", "y"}, {"e", "f"}},
         [](TableView& t) { t.insertSections({1}, kFade); },
         "",
         {"x", "y"}},
        {"the rows of an inserted section may be listed too",
         {{"a", "b"}, {"e", "f"}},
         {{"a", "b"}, {"x", "y"}, {"e", "f"}},
         [](TableView& t) {
             // Section 1 is new, so its two rows have no count before the update to be added to.
             // Listing them must not count them twice.
             t.beginUpdates();
             t.insertSections({1}, kFade);
             t.insertRowsAtIndexPaths({{1, 0}, {1, 1}}, kFade);
             t.endUpdates();
         },
         "",
         {"x", "y"}},
        {"the rows of a deleted section may be listed too",
         {{"a", "b"}, {"e", "f"}, {"g"}},
         {{"a", "b"}, {"g"}},
         [](TableView& t) {
             // The row paths and the section index both refer to the old data, where section 1 is
             // "e", "f". The "g" section that takes index 1 afterwards must stay untouched.
             t.beginUpdates();
             t.deleteRowsAtIndexPaths({{1, 0}, {1, 1}}, kFade);
             t.deleteSections({1}, kFade);
             t.endUpdates();
         }},
        {"a reloaded section may change its row count",
         {{"a", "b"}, {"e", "f"}},
         {{"a", "b"}, {"E", "F", "G"}},
         [](TableView& t) { t.reloadSections({1}, kFade); },
         "",
         {"E", "F", "G"}},
        {"move a section", {{"a"}, {"e"}, {"g"}}, {{"g"}, {"a"}, {"e"}}, [](TableView& t) { t.moveSection(2, 0); }},
        {"nested pairs apply once, at the outer end",
         {{"a", "b", "c"}},
         {{"x", "a", "b"}},
         [](TableView& t) {
             // The inner endUpdates only closes the inner pair. Taken together the changes
             // balance: 3 rows, one inserted and one deleted, leave 3, with old index 2 ("c") gone
             // and "x" at the front.
             t.beginUpdates();
             t.insertRowsAtIndexPaths({{0, 0}}, kFade);
             t.beginUpdates();
             t.deleteRowsAtIndexPaths({{0, 2}}, kFade);
             t.endUpdates();
             t.endUpdates();
         },
         "",
         {"x"}},

        {"rows inserted that the data does not have",
         {{"a", "b", "c"}},
         {{"a", "b"}},
         [](TableView& t) {
             // 3 rows plus 1 inserted should give 4, but the data source answers 2.
             t.insertRowsAtIndexPaths({{0, 0}}, kFade);
         },
         rowsReason(0, 2, 3, 1, 0)},
        {"rows deleted while the data kept them",
         {{"a", "b", "c"}},
         {{"a", "b", "c"}},
         [](TableView& t) {
             // 3 rows less 1 deleted should give 2, but the data source still answers 3.
             t.deleteRowsAtIndexPaths({{0, 1}}, kFade);
         },
         rowsReason(0, 3, 3, 0, 1)},
        {"the count is checked in the section the rows moved into",
         {{"a", "b"}, {"e"}},
         {{"a"}, {"e", "b", "z"}},
         [](TableView& t) {
             // Section 0 balances, 2 - 1 = 1. Section 1 should hold 1 + 1 = 2 but has 3, so the
             // message must name section 1.
             t.moveRowAtIndexPath({0, 1}, {1, 1});
         },
         rowsReason(1, 3, 1, 0, 0, 1, 0)},
        {"a section appeared without an insertion",
         {{"a"}, {"e"}},
         {{"a"}, {"e"}, {"g"}},
         [](TableView& t) {
             // The rows of section 0 do not balance either (1 + 1 against 1). Expecting the
             // section message fixes the order of the checks: sections before rows.
             t.insertRowsAtIndexPaths({{0, 0}}, kFade);
         },
         sectionsReason(3, 2, 0, 0)},
        {"a section deleted that the data kept",
         {{"a"}, {"e"}},
         {{"a"}, {"e"}},
         [](TableView& t) { t.deleteSections({0}, kFade); },
         sectionsReason(2, 2, 0, 1)},
        {"a row deleted beyond the section",
         {{"a", "b", "c"}},
         {{"a", "b", "c"}},
         [](TableView& t) {
             // The counts disagree here as well, 3 - 1 against 3, yet the bad index must be what
             // is reported.
             t.deleteRowsAtIndexPaths({{0, 5}}, kFade);
         },
         "attempt to delete row 5 from section 0 which only contains 3 rows before the update"},
        {"a row inserted beyond the section",
         {{"a", "b", "c"}},
         {{"a", "b", "c", "d"}},
         [](TableView& t) {
             // The counts balance, 3 + 1 = 4, so the index alone is wrong. It is measured against
             // the 4 rows after the update, not the 3 before.
             t.insertRowsAtIndexPaths({{0, 7}}, kFade);
         },
         "attempt to insert row 7 into section 0, but there are only 4 rows in section 0 after the update"},
        {"a row deleted and reloaded",
         {{"a", "b", "c"}},
         {{"a", "c"}},
         [](TableView& t) {
             // 3 - 1 = 2 matches the data, so what fails is the clash of two changes on one old
             // row.
             t.beginUpdates();
             t.deleteRowsAtIndexPaths({{0, 1}}, kFade);
             t.reloadRowsAtIndexPaths({{0, 1}}, kFade);
             t.endUpdates();
         },
         "attempt to delete and reload the same index path ([0, 1])"},
        {"a section deleted that was not there",
         {{"a"}, {"e"}},
         {{"a"}},
         [](TableView& t) { t.deleteSections({4}, kFade); },
         "attempt to delete section 4, but there are only 2 sections before the update"},
        {"a section inserted beyond the end",
         {{"a"}},
         {{"a"}, {"e"}},
         [](TableView& t) { t.insertSections({2}, kFade); },
         "attempt to insert section 2 but there are only 2 sections after the update"},
    };
    // One table serves the whole list, so a case that follows a rejected update also shows that
    // the table can be used again.
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the platform's own exception is expected. Another type leaves the test body, and
        // the test fails.
        try {
            showThenUpdate(c.before, c.after, c.update);
            if (!c.reason.empty()) {
                ADD_FAILURE() << "no exception";
                // With no exception there is nothing more to compare in a case that had to throw,
                // so the checks on the cells are skipped.
                continue;
            }
        } catch (const foundation::Exception& exception) {
            EXPECT_EQ(exception.name(), foundation::InternalInconsistencyException);
            EXPECT_EQ(exception.reason(), c.reason);
            continue;
        }
        // The cells in view show the new data: rows that stayed kept their
        // cells, which were not asked for again.
        EXPECT_EQ(shownTexts(), expectedTexts());
        // No layout pass comes between the update and these checks, so the update itself must have
        // put the cells in place.
        for (const auto& cell : table->visibleCells()) {
            const std::string text = *cell->textLabel()->text();
            const auto before = cellsBefore.find(text);
            const bool fresh = std::ranges::find(c.fresh, text) != c.fresh.end();
            // A text that was not on screen before, or that is listed as fresh, is left out of the
            // comparison. The rest must show the very same cell object.
            if (before == cellsBefore.end() || fresh) continue;
            EXPECT_EQ(before->second, cell) << text;
        }
        // And they are where the rows are.
        for (const auto& indexPath : table->indexPathsForVisibleRows())
            EXPECT_EQ(table->cellForRowAtIndexPath(indexPath)->frame(), table->rectForRowAtIndexPath(indexPath));
    }
}

TEST_F(TableViewUpdateTest, CompletionsRunOnceTheRowsHaveMoved) {
    // A batch that plays nothing completes on the next turn of the run loop.
    for (const auto animation : {kFade, ui::TableViewRowAnimation::None}) {
        const bool animated = animation != ui::TableViewRowAnimation::None;
        SCOPED_TRACE(animated ? "animated" : "not animated");
        layout();
        std::vector<std::string> log;
        // The data gains its row before the batch starts, so the count already matches when the
        // batch ends.
        dataSource->rows[0].insert(dataSource->rows[0].begin(), "New");
        table->performBatchUpdates(
            [&] {
                table->insertRowsAtIndexPaths({{0, 0}}, animation);
                log.push_back("updates");
            },
            [&](bool finished) { log.push_back(finished ? "finished" : "cut short"); });
        // The new row is in view at once; the completion waits.
        EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "New");
        EXPECT_EQ(log, std::vector<std::string>{"updates"});
        // The pass without animation finishes within this turn of the loop. The animated one must
        // still be waiting, and finishes once the clock has moved by the full row duration.
        runMainLoop();
        if (animated) {
            EXPECT_EQ(log, std::vector<std::string>{"updates"});
            advance(TableView::RowAnimationDuration);
        }
        EXPECT_EQ(log, (std::vector<std::string>{"updates", "finished"}));
    }
}

TEST_F(TableViewUpdateTest, AThrowingBatchLeavesTheTableUsable) {
    layout();
    // Removes the row at index 99, the last of the 100 in section 0, to match the deletion made
    // after the failed batch.
    dataSource->rows[0].pop_back();
    EXPECT_THROW(table->performBatchUpdates([&] { throw std::runtime_error("oops"); }), std::runtime_error);
    // Not inside an update any more: the next call applies on its own.
    table->deleteRowsAtIndexPaths({{0, 99}}, kFade);
    EXPECT_EQ(table->numberOfRowsInSection(0), 99);
    layout();
    EXPECT_EQ(shownTexts(), expectedTexts());
}

TEST_F(TableViewUpdateTest, TheSelectionFollowsItsRows) {
    dataSource->rows = {{"a", "b", "c", "d"}};
    table->reloadData();
    layout();
    // Two rows are to be selected at once, so this has to be on before the second selection.
    table->setAllowsMultipleSelection(true);
    table->selectRowAtIndexPath(IndexPath{0, 1}, false, ui::TableViewScrollPosition::None);
    table->selectRowAtIndexPath(IndexPath{0, 3}, false, ui::TableViewScrollPosition::None);
    // Old row 1 ("b") goes and "x" comes in at new row 0. "a" moves from 0 to 1, and "d" stays at
    // 3, since 3 - 1 + 1 = 3.
    dataSource->rows = {{"x", "a", "c", "d"}};
    table->beginUpdates();
    table->deleteRowsAtIndexPaths({{0, 1}}, kFade);
    table->insertRowsAtIndexPaths({{0, 0}}, kFade);
    table->endUpdates();
    // "b" went with its selection; "d" is still selected, one row on.
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{IndexPath{0, 3}}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 3})->isSelected());
    // Row 1 was selected while it held "b". It now holds "a", so a selection kept by index instead
    // of by row would show here.
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());
}

TEST_F(TableViewUpdateTest, AnEmptyBatchMeasuresTheRowsInViewAgain) {
    dataSource->rows = {{"a", "b"}};
    // This identifier must yield TwoLabelCell, because the static casts below do not check the
    // type.
    dataSource->identifier = "TwoLabel";
    std::string body = "Short";
    // `body` stays "Short", so configuring the cell again would undo the longer text set on it
    // below. The row can grow only if the batch measures the cell that is already there.
    dataSource->configure = [&](TableViewCell& cell, const IndexPath&) {
        static_cast<uitests::TwoLabelCell&>(cell).body->setText(body);
    };
    table->setRowHeight(ui::TableViewAutomaticDimension);
    layout();
    const double before = table->rectForRowAtIndexPath({0, 0}).height();
    // The cell grows in place (as a form's text view does while typing).
    const auto cell = std::static_pointer_cast<uitests::TwoLabelCell>(table->cellForRowAtIndexPath({0, 0}));
    cell->body->setText("A body that now runs over more than one line of the cell, and then some more text.");
    // No change is listed and the data is the same, so the pair has nothing to do but take the
    // heights again.
    table->beginUpdates();
    table->endUpdates();
    EXPECT_GT(table->rectForRowAtIndexPath({0, 0}).height(), before);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), cell);
    // The row below must have moved down to the new bottom edge of the first one, again without a
    // layout pass in between.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->frame().minY(), table->rectForRowAtIndexPath({0, 0}).maxY());
}
