/*
 * Checks how a table view turns its data source's rows into cells, geometry and delegate calls as
 * it is laid out, scrolled, resized and reloaded. A typical test changes the fixture's data
 * source, delegate or table, lets a reload or a layout pass take that in, and then compares
 * frames, texts and logged calls with values worked out by hand. Cells exist only after a layout
 * pass, while counts and content sizes can be read right after a reload. The fixture starts with
 * 100 rows of 44 points in a view 480 high, which most of the sums below rest on.
 */
#include "Tests/Platform/UI/Lists/TableViewTestFixture.h"

#include "Platform/Foundation/Exception.h"
#include "Platform/UI/Lists/TableViewHeaderFooterView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using graphics::Point;
using graphics::Rect;
using graphics::Size;
using ui::IndexPath;
using ui::TableView;
using ui::TableViewCell;
using uitests::numbered;
using uitests::Rows;

namespace {

// Counts the cells it makes and their preparations for reuse.
class CountingCell : public TableViewCell {
public:
    CountingCell(ui::TableViewCellStyle style, std::optional<std::string> identifier)
        : TableViewCell(style, std::move(identifier)) {
        // Only construction counts here, so a cell that comes back from the pool raises `prepared`
        // and leaves `made` alone.
        ++made;
    }
    void prepareForReuse() override {
        TableViewCell::prepareForReuse();
        ++prepared;
    }
    // The counters belong to the class and outlive a test, so the fixture below sets them back to
    // zero before each one.
    static inline int made = 0;
    static inline int prepared = 0;
};

class TableViewTest : public uitests::TableViewTestFixture {
protected:
    // The base constructor has already registered a plain cell for "Cell" and set up the table.
    // Registering the identifier again replaces that class, so the default data source gets
    // counting cells without being changed.
    TableViewTest() {
        CountingCell::made = 0;
        CountingCell::prepared = 0;
        table->registerClass<CountingCell>("Cell");
    }

    // Counts cells among the subviews whether or not they show a row, so comparing it with
    // visibleCells() tells how many spare cells the table keeps.
    int cellSubviews() const {
        return int(std::ranges::count_if(table->subviews(), [](const ui::ViewPtr& view) {
            return dynamic_cast<TableViewCell*>(view.get()) != nullptr;
        }));
    }

    // Both ends are included: (0, 10) gives eleven paths.
    std::vector<IndexPath> rowsOfSection0(int first, int last) const {
        std::vector<IndexPath> rows;
        for (int row = first; row <= last; ++row) rows.push_back({0, row});
        return rows;
    }
};

} // namespace

TEST_F(TableViewTest, ShowsCellsOnlyForTheRowsInView) {
    layout();
    // 480 points of 44-point rows: rows 0 to 10.
    EXPECT_EQ(table->indexPathsForVisibleRows(), rowsOfSection0(0, 10));
    // This compares texts only for the rows the table itself reports as visible, which is why the
    // line above pins that set of rows separately.
    EXPECT_EQ(shownTexts(), expectedTexts());
    EXPECT_EQ(table->contentSize(), (Size{320, 4400}));
    EXPECT_EQ(CountingCell::made, 11);
    EXPECT_EQ(cellSubviews(), 11);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3})->frame(), (Rect{0, 132, 320, 44}));
    // Row 10 covers 440 to 484 and is cut by the lower edge at 480; row 11 starts at 484 and has
    // no cell. Geometry needs no cell, so row 20 still has its rectangle at 20 × 44 = 880.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 11}), nullptr);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 20}), (Rect{0, 880, 320, 44}));
    EXPECT_EQ(table->indexPathForCell(*table->cellForRowAtIndexPath({0, 7})), (IndexPath{0, 7}));
    const auto log = delegate->take();
    ASSERT_EQ(log.size(), 11u);
    EXPECT_EQ(log.front(), "willDisplay [0, 0]");
    EXPECT_EQ(log.back(), "willDisplay [0, 10]");
}

TEST_F(TableViewTest, ScrollingReusesCellsAndNeverShowsAnotherRowsContent) {
    layout();
    // Row 2 is selected so that the loop can tell the selection of a row from the state of a cell:
    // the cell that showed row 2 is reused for others and must not carry the selection along.
    table->selectRowAtIndexPath(IndexPath{0, 2}, false, ui::TableViewScrollPosition::None);
    const int firstScreen = CountingCell::made;
    // Down to the end and back up in uneven steps.
    for (double y = 0; y <= 3920; y += 37) {
        scrollTo(y);
        ASSERT_EQ(shownTexts(), expectedTexts()) << "at " << y;
        for (const auto& cell : table->visibleCells())
            ASSERT_EQ(cell->isSelected(), (table->indexPathForCell(*cell) == IndexPath{0, 2})) << "at " << y;
    }
    for (double y = 3920; y >= 0; y -= 53) {
        scrollTo(y);
        ASSERT_EQ(shownTexts(), expectedTexts()) << "at " << y;
    }
    // The first screen needs 11 cells, but at an offset such as 37 the view touches rows 0 to 11,
    // which is 12. One more cell is therefore allowed, and everything else has to come from reuse.
    EXPECT_LE(CountingCell::made, firstScreen + 1);
    // Each way brings close to 90 rows into view, so far more than 100 cells must have been
    // prepared for reuse.
    EXPECT_GT(CountingCell::prepared, 100);
    // Cells waiting for reuse may stay in the view tree, but no more than four beyond those shown.
    EXPECT_LE(cellSubviews(), int(table->visibleCells().size()) + 4);
    // The way back stops at 3920 - 73 × 53 = 51, where row 2 (88 to 132) is in view and so has a
    // cell to ask.
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());
}

TEST_F(TableViewTest, EveryCellThatLeavesTheViewIsReportedOnce) {
    layout();
    // Throws away the willDisplay entries of the first layout, so that the next take() holds the
    // scroll's calls alone.
    delegate->take();
    scrollTo(100);
    // Rows 0 and 1 (0 to 88) left; rows 11 to 13 (484 to 616) came in.
    EXPECT_EQ(delegate->take(),
              (std::vector<std::string>{"didEndDisplaying [0, 0]", "didEndDisplaying [0, 1]", "willDisplay [0, 11]",
                                        "willDisplay [0, 12]", "willDisplay [0, 13]"}));
    // Laying out again at the same offset changes no row's visibility and must report nothing.
    scrollTo(100);
    EXPECT_TRUE(delegate->take().empty());
}

TEST_F(TableViewTest, ReloadDataShowsTheNewContentAndClearsTheSelection) {
    layout();
    table->selectRowAtIndexPath(IndexPath{0, 1}, false, ui::TableViewScrollPosition::None);
    dataSource->rows = {numbered("New", 5)};
    table->reloadData();
    // These values are read before the layout: reloadData itself counts the rows anew (5 × 44 =
    // 220) and drops the selection, while the cells follow with the next pass.
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(table->contentSize().height, 220);
    EXPECT_FALSE(table->indexPathForSelectedRow());
    layout();
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"New 0", "New 1", "New 2", "New 3", "New 4"}));
    EXPECT_EQ(CountingCell::made, 11) << "the cells come back from the pool";
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());
}

TEST_F(TableViewTest, ReloadingFewerRowsBringsTheOffsetBackInRange) {
    layout();
    scrollTo(3000);
    dataSource->rows = {numbered("Row", 20)};
    table->reloadData();
    // Twenty rows are 880 high, so 3000 is cut to the largest offset, 400. The reload does this
    // itself, ahead of the layout.
    EXPECT_EQ(table->contentOffset().y, 880 - 480);
    layout();
    EXPECT_EQ(table->indexPathsForVisibleRows().back(), (IndexPath{0, 19}));
}

TEST_F(TableViewTest, RowHeightsComeFromTheTableTheDelegateOrNothingElse) {
    struct Case {
        std::string name;
        double rowHeight;
        double estimatedRowHeight;
        bool delegateHeights;
        Rect row3;
        // Zero means that the height depends on which rows are in view and is worked out in the
        // loop.
        double contentHeightAfterLayout;
    };
    const std::vector<Case> cases{
        {"fixed", 30, ui::TableViewAutomaticDimension, false, {0, 90, 320, 30}, 3000},
        // Rows in view have the delegate's 40 + row, the others the estimate (the fixed height).
        {"delegate, estimated", 44, ui::TableViewAutomaticDimension, true, {0, 40 + 41 + 42, 320, 43}, 0},
        // Without estimates every row is asked when the data loads.
        {"delegate, exact", 44, 0, true, {0, 40 + 41 + 42, 320, 43}, 100 * 40 + 4950},
    };
    delegate->rowHeight = [](const IndexPath& indexPath) { return 40.0 + indexPath.row; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own table, so no heights or settings carry over from the case before.
        // The delegate is attached only where it should decide the heights.
        auto fresh = std::make_shared<TableView>(Rect{0, 0, 320, 480});
        fresh->registerClass<TableViewCell>("Cell");
        fresh->setDataSource(dataSource);
        if (c.delegateHeights) fresh->setDelegate(delegate);
        fresh->setRowHeight(c.rowHeight);
        fresh->setEstimatedRowHeight(c.estimatedRowHeight);
        window->addSubview(fresh);
        layout();
        EXPECT_EQ(fresh->rectForRowAtIndexPath({0, 3}), c.row3);
        double expected = c.contentHeightAfterLayout;
        if (expected == 0) {
            // The rows in view are exact, the rest estimated at 44.
            const auto shown = fresh->indexPathsForVisibleRows();
            // With rows 0 to 10 in view, for example, the sum is 89 × 44 + (40 + 41 + ... + 50) =
            // 3916 + 495 = 4411.
            expected = (100 - double(shown.size())) * 44;
            for (const auto& indexPath : shown) expected += 40 + indexPath.row;
        }
        EXPECT_EQ(fresh->contentSize().height, expected);
        // Taken out of the window so that the next case's layout does not include this table as
        // well.
        fresh->removeFromSuperview();
    }
}

TEST_F(TableViewTest, SelfSizingCellsFitTheirTextAtTheTablesWidth) {
    const std::string shortBody = "Short.";
    const std::string longBody = "A body long enough to wrap over several lines at the width of a phone, so that "
                                 "its row grows to hold every one of them without clipping any.";
    dataSource->rows = {{"One", "Two", "Three", "Four"}};
    dataSource->identifier = "TwoLabel";
    // The data source calls this after it has dequeued the cell. The cast holds because the
    // fixture registers TwoLabelCell for "TwoLabel". Odd rows get the long body and even rows the
    // short one.
    dataSource->configure = [&](TableViewCell& cell, const IndexPath& indexPath) {
        auto& twoLabel = static_cast<uitests::TwoLabelCell&>(cell);
        twoLabel.title->setText(dataSource->text(indexPath));
        twoLabel.body->setText(indexPath.row % 2 ? longBody : shortBody);
    };
    table->setRowHeight(ui::TableViewAutomaticDimension);
    layout();

    // Looks the cell up anew on each call, so the checks after the resize read the cell that then
    // shows the row. A row out of view gives a null pointer.
    const auto cell = [&](int row) {
        return std::static_pointer_cast<uitests::TwoLabelCell>(table->cellForRowAtIndexPath({0, row}));
    };
    // The separator takes half a point below the content view, so a row is that much higher than
    // its content.
    const double separator = 0.5;
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const auto shown = cell(row);
        ASSERT_TRUE(shown);
        // Nothing clipped: the body ends at the bottom margin of the content view.
        const Rect body = shown->body->frame();
        EXPECT_EQ(body.maxY() + 11, shown->contentView()->bounds().height());
        // The body is exactly as high as its text needs at the width it was given, neither cut nor
        // padded.
        EXPECT_EQ(body.height(), shown->body->sizeThatFits({body.width(), 0}).height);
        EXPECT_EQ(shown->frame().height(), shown->contentView()->frame().height() + separator);
        EXPECT_EQ(shown->frame(), table->rectForRowAtIndexPath({0, row}));
    }
    EXPECT_GT(cell(1)->frame().height(), cell(0)->frame().height() + 30);
    EXPECT_EQ(cell(1)->frame().height(), cell(3)->frame().height());
    // All four rows have been measured, so no estimate is left in the content height and it ends
    // with the last row.
    EXPECT_EQ(table->contentSize().height, cell(3)->frame().maxY());

    // A narrower table wraps the long bodies into more lines.
    const double wide = cell(1)->frame().height();
    // The heights measured at 320 points no longer hold at 200; the next layout has to measure
    // again.
    table->setFrame({0, 0, 200, 480});
    layout();
    EXPECT_GT(cell(1)->frame().height(), wide);
    EXPECT_EQ(cell(1)->body->frame().maxY() + 11, cell(1)->contentView()->bounds().height());
}

TEST_F(TableViewTest, MeasuringRowsAboveThoseInViewKeepsTheShownRowsStill) {
    // Rows are 60 high but estimated at 44.
    dataSource->identifier = "TwoLabel";
    // Every row gets the same one-line body, so all of them measure to one height and the sums
    // stay simple.
    dataSource->configure = [](TableViewCell& cell, const IndexPath&) {
        static_cast<uitests::TwoLabelCell&>(cell).body->setText("Body");
    };
    table->setRowHeight(ui::TableViewAutomaticDimension);
    table->setEstimatedRowHeight(44);
    layout();
    const double rowHeight = table->rectForRowAtIndexPath({0, 0}).height();
    // If the measured height equalled the estimate, measuring would move nothing and the rest of
    // the test would prove nothing.
    ASSERT_NE(rowHeight, 44);
    table->scrollToRowAtIndexPath({0, 50}, ui::TableViewScrollPosition::Top, false);
    layout();
    ASSERT_TRUE(table->cellForRowAtIndexPath({0, 50}));
    // The distance from the top of the view to row 50. It stays steady only if row position and
    // offset change together.
    const auto onScreen = [&] {
        return table->cellForRowAtIndexPath({0, 50})->frame().minY() - table->contentOffset().y;
    };
    EXPECT_EQ(onScreen(), 0);
    // Scrolling up measures the rows above row 50; it moves by the scroll alone.
    for (int step = 1; step <= 5; ++step) {
        const double before = onScreen();
        // The offset is read afresh at each step, because a layout may have moved it. A row above
        // that turns out 60 instead of 44 high pushes row 50 down by 16; unless the offset grows
        // by the same 16, the step would show 41 points of movement, not 25.
        scrollTo(table->contentOffset().y - 25);
        EXPECT_EQ(onScreen(), before + 25) << "step " << step;
    }
    EXPECT_EQ(shownTexts(), expectedTexts());
    // Rows that were measured stay measured.
    const auto shown = table->indexPathsForVisibleRows();
    EXPECT_EQ(table->rectForRowAtIndexPath(shown.front()).height(), rowHeight);
}

TEST_F(TableViewTest, AReloadAtTheTopStaysAtTheTopAsTallerRowsAreMeasured) {
    // A short first section above a titled one; rows are 60 high but estimated at 44.
    dataSource->rows = {numbered("A", 1), numbered("B", 5)};
    dataSource->headerTitles = {std::nullopt, "Second"};
    dataSource->identifier = "TwoLabel";
    dataSource->configure = [](TableViewCell& cell, const IndexPath&) {
        static_cast<uitests::TwoLabelCell&>(cell).body->setText("Body");
    };
    table->setRowHeight(ui::TableViewAutomaticDimension);
    table->setEstimatedRowHeight(44);
    table->reloadData();
    layout();
    // The checks come first in the loop, so round 0 looks at the load above and round 1 at a
    // reload over rows already shown. The content grows from 6 × 44 + 28 = 292 to 388 points as it
    // is measured, and none of that growth may shift the offset.
    for (int reload = 0; reload < 2; ++reload) {
        EXPECT_EQ(table->contentOffset().y, 0) << "reload " << reload;
        ASSERT_TRUE(table->cellForRowAtIndexPath({0, 0}));
        EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->frame().minY(), 0);
        table->reloadData();
        layout();
    }
}

TEST_F(TableViewTest, ContentSizeFollowsTheRowsAsTheyAreMeasured) {
    dataSource->identifier = "TwoLabel";
    table->setRowHeight(ui::TableViewAutomaticDimension);
    table->setEstimatedRowHeight(44);
    table->reloadData();
    EXPECT_EQ(table->contentSize().height, 4400) << "estimates before any row is measured";
    layout();
    const auto shown = table->indexPathsForVisibleRows();
    // The height is read from the table, not assumed, so the sums hold whatever the cell measures
    // to.
    const double measured = table->rectForRowAtIndexPath({0, 0}).height();
    EXPECT_EQ(table->contentSize().height, (100 - double(shown.size())) * 44 + double(shown.size()) * measured);
    scrollTo(table->contentOffset().y + 300);
    // The scroll is shorter than a screen, so no row is skipped: everything from row 0 to the last
    // visible one has been measured by now, including rows that have left the view. Only the rest
    // still count 44 each.
    const auto more = table->indexPathsForVisibleRows().back().row + 1;
    EXPECT_EQ(table->contentSize().height, (100 - more) * 44 + more * measured);
}

TEST_F(TableViewTest, PlainSectionHeadersShowTitlesAndStickToTheTop) {
    dataSource->rows = {numbered("A", 10), numbered("B", 10), numbered("C", 10)};
    dataSource->headerTitles = {"First", "Second", std::nullopt};
    table->reloadData();
    layout();
    EXPECT_EQ(table->rectForHeaderInSection(0), (Rect{0, 0, 320, 28}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), (Rect{0, 28, 320, 44}));
    // A header of 28 and ten rows of 44 make 468 points, so section 1 runs from 468 to 936.
    // Section 2 has no title and gets no header height.
    EXPECT_EQ(table->rectForHeaderInSection(1), (Rect{0, 468, 320, 28}));
    EXPECT_EQ(table->rectForHeaderInSection(2).height(), 0);
    EXPECT_EQ(table->rectForSection(1), (Rect{0, 468, 320, 468}));
    const auto header = std::dynamic_pointer_cast<ui::TableViewHeaderFooterView>(table->headerViewForSection(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->textLabel()->text(), "First");
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 10}), std::nullopt) << "the header is no row";

    // In the middle of section 1 its header sits at the top of the view.
    scrollTo(600);
    EXPECT_EQ(table->headerViewForSection(1)->frame(), (Rect{0, 600, 320, 28}));
    EXPECT_EQ(table->headerViewForSection(0), nullptr);
    // Near the end of section 1 the header is pushed up by the section's end.
    scrollTo(920);
    // Held at the offset, the header would reach 920 + 28 = 948, past the section's end at 936, so
    // it stops at 908.
    EXPECT_EQ(table->headerViewForSection(1)->frame(), (Rect{0, 936 - 28, 320, 28}));
    // It sits in front of the rows.
    EXPECT_EQ(table->subviews().back(), table->headerViewForSection(1));
}

TEST_F(TableViewTest, GroupedSectionsHaveTitledOrSpacingHeadersAndFooters) {
    auto grouped = std::make_shared<TableView>(Rect{0, 0, 320, 480}, ui::TableViewStyle::Grouped);
    grouped->registerClass<TableViewCell>("Cell");
    dataSource->rows = {numbered("A", 2), numbered("B", 2)};
    dataSource->headerTitles = {"Settings", std::nullopt};
    dataSource->footerTitles = {std::nullopt, "About the settings"};
    grouped->setDataSource(dataSource);
    window->addSubview(grouped);
    layout();
    // A titled header or footer is 38 high and an untitled one 18. From the top: 38 + 88 = 126, +
    // 18 = 144, + 18 = 162, + 88 = 250, and the last footer ends at 288.
    EXPECT_EQ(grouped->rectForHeaderInSection(0), (Rect{0, 0, 320, 38}));
    EXPECT_EQ(grouped->rectForFooterInSection(0), (Rect{0, 126, 320, 18}));
    EXPECT_EQ(grouped->rectForHeaderInSection(1), (Rect{0, 144, 320, 18}));
    EXPECT_EQ(grouped->rectForFooterInSection(1), (Rect{0, 250, 320, 38}));
    EXPECT_TRUE(grouped->headerViewForSection(0));
    EXPECT_EQ(grouped->headerViewForSection(1), nullptr) << "spacing without a title has no view";
    EXPECT_EQ(grouped->footerViewForSection(1)->frame(), (Rect{0, 250, 320, 38}));
    // The last row of a section has a separator across the whole width.
    EXPECT_EQ(grouped->cellForRowAtIndexPath({0, 1})->separatorInset(), graphics::EdgeInsets{});
    EXPECT_EQ(grouped->cellForRowAtIndexPath({0, 0})->separatorInset().left, 16);
}

namespace {

class HeaderViewDelegate : public ui::TableViewDelegate {
public:
    // Only section 1 gets a view of its own. Its width of 10 gives way to the table's 320, and the
    // tag lets the test recognise the view again.
    ui::ViewPtr viewForHeaderInSection(TableView&, int section) override {
        if (section != 1) return nullptr;
        auto view = std::make_shared<ui::View>(Rect{0, 0, 10, 25});
        view->setTag(25);
        return view;
    }
    double heightForHeaderInSection(TableView& table, int section) override {
        // A height of zero wins over a title from the data source. Other sections keep the default
        // of the base class.
        return section == 0 ? 0 : TableViewDelegate::heightForHeaderInSection(table, section);
    }
    // Positive, yet so small that adding it to 88 leaves 88 in a double; the header of section 1
    // is therefore expected at exactly 88.
    double heightForFooterInSection(TableView&, int) override { return 2.2250738585072014e-308; }
    std::vector<std::string> shown;
    void willDisplayHeaderView(TableView&, ui::View&, int section) override {
        shown.push_back("header " + std::to_string(section));
    }
};

} // namespace

TEST_F(TableViewTest, HeaderViewsAndHeightsComeFromTheDelegate) {
    auto headers = std::make_shared<HeaderViewDelegate>();
    dataSource->rows = {numbered("A", 2), numbered("B", 2)};
    dataSource->headerTitles = {"Hidden by a zero height", std::nullopt};
    table->setDelegate(headers);
    layout();
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), 0);
    EXPECT_EQ(table->headerViewForSection(0), nullptr);
    // A view without constraints keeps its own height.
    EXPECT_EQ(table->rectForHeaderInSection(1), (Rect{0, 88, 320, 25}));
    EXPECT_EQ(table->headerViewForSection(1)->tag(), 25);
    // One entry proves that the hidden header of section 0 was never announced.
    EXPECT_EQ(headers->shown, std::vector<std::string>{"header 1"});
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).minY(), 113);
}

TEST_F(TableViewTest, TableHeaderAndFooterViewsFrameTheSections) {
    auto header = std::make_shared<ui::View>(Rect{0, 0, 100, 50});
    auto footer = std::make_shared<ui::View>(Rect{0, 0, 100, 20});
    dataSource->rows = {numbered("A", 3)};
    table->setTableHeaderView(header);
    table->setTableFooterView(footer);
    table->reloadData();
    layout();
    // Both views are stretched from 100 to the table's width and keep their heights. The rows lie
    // between them, from 50 to 50 + 3 × 44 = 182.
    EXPECT_EQ(header->frame(), (Rect{0, 0, 320, 50}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), (Rect{0, 50, 320, 44}));
    EXPECT_EQ(footer->frame(), (Rect{0, 182, 320, 20}));
    EXPECT_EQ(table->contentSize().height, 202);
    // An empty footer view ends the table right after its rows.
    table->setTableFooterView(std::make_shared<ui::View>());
    layout();
    EXPECT_EQ(table->contentSize().height, 182);
}

TEST_F(TableViewTest, PointsAndRectanglesFindTheirRows) {
    dataSource->rows = {numbered("A", 3), numbered("B", 3)};
    dataSource->headerTitles = {"A", "B"};
    table->reloadData();
    layout();
    EXPECT_EQ(table->indexPathForRowAtPoint({5, 28}), (IndexPath{0, 0}));
    // Section 0 ends at 28 + 132 = 160. Half a point before that is still row 2, and the header of
    // section 1 follows up to 188.
    EXPECT_EQ(table->indexPathForRowAtPoint({5, 28 + 44 * 3 - 0.5}), (IndexPath{0, 2}));
    EXPECT_EQ(table->indexPathForRowAtPoint({5, 160 + 28}), (IndexPath{1, 0}));
    EXPECT_EQ(table->indexPathForRowAtPoint({5, -1}), std::nullopt);
    EXPECT_EQ(table->indexPathForRowAtPoint({5, 1000}), std::nullopt);
    // The rectangle spans 100 to 200 and touches row 1 (72 to 116), row 2 (116 to 160) and, past
    // the header, the first row of section 1 (188 to 232).
    EXPECT_EQ(table->indexPathsForRowsInRect({0, 100, 320, 100}), (std::vector<IndexPath>{{0, 1}, {0, 2}, {1, 0}}));
    // A section or row that does not exist yields the zero rectangle, not an exception.
    EXPECT_EQ(table->rectForRowAtIndexPath({2, 0}), Rect::zero());
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 3}), Rect::zero());
}

TEST_F(TableViewTest, ScrollingToARowPutsItWhereAsked) {
    struct Case {
        std::string name;
        double startY;
        IndexPath row;
        ui::TableViewScrollPosition position;
        double expectedY;
    };
    using Position = ui::TableViewScrollPosition;
    // Rows are 44 high; the view is 480 high with a 20-point inset at the top.
    const std::vector<Case> cases{
        {"top", -20, {0, 30}, Position::Top, 30 * 44 - 20},
        {"middle", -20, {0, 30}, Position::Middle, 30 * 44 + 22 - 20 - 230},
        {"bottom", -20, {0, 30}, Position::Bottom, 31 * 44 - 480},
        {"none, already in view", -20, {0, 5}, Position::None, -20},
        {"none, below", -20, {0, 30}, Position::None, 31 * 44 - 480},
        {"none, above", 2000, {0, 3}, Position::None, 3 * 44 - 20},
        {"top, clamped at the end", -20, {0, 99}, Position::Top, 4400 - 480},
        {"bottom, clamped at the start", 800, {0, 1}, Position::Bottom, -20},
    };
    table->setContentInset({20, 0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scrollTo(c.startY);
        table->scrollToRowAtIndexPath(c.row, c.position, false);
        // Without animation the offset is in place when the call returns; the layout after it only
        // brings in the cells.
        EXPECT_EQ(table->contentOffset().y, c.expectedY);
        layout();
        EXPECT_TRUE(table->cellForRowAtIndexPath(c.row));
    }
    // Unlike rectForRowAtIndexPath, scrolling refuses a row that does not exist. The call is
    // repeated below to read the exception's name and reason.
    EXPECT_THROW(table->scrollToRowAtIndexPath({0, 100}, Position::Top, false), foundation::Exception);
    try {
        table->scrollToRowAtIndexPath({0, 100}, Position::Top, false);
    } catch (const foundation::Exception& exception) {
        EXPECT_EQ(exception.name(), foundation::RangeException);
        EXPECT_EQ(exception.reason(), "row (100) beyond bounds (100) for section (0).");
    }
}

TEST_F(TableViewTest, AnimatedScrollingToARowEndsThereOnTheClock) {
    layout();
    table->scrollToRowAtIndexPath({0, 60}, ui::TableViewScrollPosition::Middle, true);
    advance(1);
    layout();
    // The centre of row 60 is 2662; there is no inset here, so half the view, 240, goes off and
    // leaves 2422.
    EXPECT_EQ(table->contentOffset().y, 60 * 44 + 22 - 240);
    EXPECT_EQ(shownTexts(), expectedTexts());
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 60}));
}

TEST_F(TableViewTest, ScrollingToATopRowOfAPlainSectionLeavesItBelowItsHeader) {
    dataSource->rows = {numbered("A", 20), numbered("B", 20)};
    dataSource->headerTitles = {"A", "B"};
    table->reloadData();
    table->scrollToRowAtIndexPath({1, 5}, ui::TableViewScrollPosition::Top, false);
    layout();
    const Rect row = table->cellForRowAtIndexPath({1, 5})->frame();
    // Row 5 of section 1 starts at 936 + 220 = 1156. The pinned header covers the top 28 points,
    // so the offset has to be 1128 for the row to begin where the header ends.
    EXPECT_EQ(table->headerViewForSection(1)->frame().maxY(), row.minY());
}

TEST_F(TableViewTest, WithoutDataOrCellsTheTableSaysSo) {
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>());
    layout();
    EXPECT_EQ(table->numberOfSections(), 0);
    EXPECT_EQ(table->contentSize().height, 0);
    EXPECT_TRUE(table->visibleCells().empty());
    // Without an index path an unknown identifier gives null; with one it throws, as the next call
    // shows.
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("Unknown"), nullptr);
    try {
        table->dequeueReusableCellWithIdentifier("Unknown", {0, 0});
        ADD_FAILURE() << "no exception";
    } catch (const foundation::Exception& exception) {
        EXPECT_EQ(exception.name(), foundation::InternalInconsistencyException);
        EXPECT_EQ(exception.reason(),
                  "unable to dequeue a cell with identifier Unknown - must register a class for the identifier");
    }
    class NoCells : public ui::TableViewDataSource {
        int numberOfRowsInSection(TableView&, int) override { return 1; }
        ui::TableViewCellPtr cellForRowAtIndexPath(TableView&, const IndexPath&) override { return nullptr; }
    };
    auto none = std::make_shared<NoCells>();
    table->setDataSource(none);
    // The single row needs a cell and the data source returns null, so the layout throws partway
    // through.
    EXPECT_THROW(layout(), foundation::Exception);
    // The table is not left half way through a layout.
    table->setDataSource(dataSource);
    layout();
    EXPECT_EQ(shownTexts(), expectedTexts());
}

TEST_F(TableViewTest, NonsenseCountsAndHeightsCountAsNothing) {
    class Nonsense : public ui::TableViewDataSource {
    public:
        // A field, so that the test can go from a negative number of sections to two sections with
        // a negative number of rows.
        int sections = -3;
        int numberOfSectionsInTableView(TableView&) override { return sections; }
        int numberOfRowsInSection(TableView&, int) override { return -7; }
        ui::TableViewCellPtr cellForRowAtIndexPath(TableView&, const IndexPath&) override { return nullptr; }
    };
    auto nonsense = std::make_shared<Nonsense>();
    table->setDataSource(nonsense);
    layout();
    EXPECT_EQ(table->numberOfSections(), 0);
    nonsense->sections = 2;
    table->reloadData();
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    // Asking about a section that does not exist counts as zero rows too.
    EXPECT_EQ(table->numberOfRowsInSection(5), 0);
    layout();
    EXPECT_TRUE(table->visibleCells().empty());

    // Heights that are no lengths are empty rows.
    table->setDataSource(dataSource);
    delegate->rowHeight = [](const IndexPath& indexPath) {
        return indexPath.row == 1 ? std::nan("") : indexPath.row == 2 ? -50.0 : 44.0;
    };
    // With no estimates every row's height is asked for when the data loads, so the odd values of
    // rows 1 and 2 certainly reach the table.
    table->setEstimatedRowHeight(0);
    layout();
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).height(), 0);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}).height(), 0);
    // Rows 1 and 2 shrink to nothing, so row 3 follows row 0 directly at 44. An empty row gets no
    // cell, and the point at 50 falls through to row 3.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 3}), (Rect{0, 44, 320, 44}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), nullptr);
    EXPECT_EQ(table->indexPathForRowAtPoint({5, 50}), (IndexPath{0, 3}));
}
