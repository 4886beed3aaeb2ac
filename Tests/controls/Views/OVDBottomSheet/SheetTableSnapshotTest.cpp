/*
 * Snapshot and geometry tests of a table that can be loading, filled, empty or failed, placed
 * inside a bottom sheet. One object is both data source and delegate, so a test sets its row
 * count, calls reloadData() or a loading setter, and compares a rendered image or frames converted
 * to the window. The fixture has the sheet at state 3 before a test body runs. Every later move to
 * a state is followed by settle(), because frames and images are meant to be read at rest. A
 * derived fixture repeats the set-up on a wide screen where the sheet floats.
 */
#include "Tests/controls/Views/OVDBottomSheet/SheetScene.h"

#include "Platform/UI/Layout/LayoutXAxisAnchor.h"
#include "Platform/UI/Layout/LayoutYAxisAnchor.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Lists/TableViewDataSource.h"
#include "Platform/UI/Text/Label.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Views/OVDNoResultsView.h"
#include "controls/Views/OVDTableView.h"
#include "controls/Views/OVDTableViewDelegate.h"

#include <algorithm>
#include <string>

namespace {

using sheettests::SheetScene;

// A list of places: its rows, whether it is empty, and the retry taps.
class PlaceList : public ui::TableViewDataSource, public OVDTableViewDelegate {
public:
    // The table keeps the count of its last reload, so a change here shows in its rows only after
    // reloadData(); tableViewIsEmpty reads the new value at once.
    int rows = 0;
    int retries = 0;

    int numberOfRowsInSection(ui::TableView&, int) override { return rows; }
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override {
        auto cell = table.dequeueReusableCellWithIdentifier("place", indexPath);
        // Numbered from 101, so row 0 reads "Room 101" and row 11 "Room 112". The text is set on
        // each request because a dequeued cell may have shown another row.
        cell->textLabel()->setText("Room " + std::to_string(101 + indexPath.row));
        return cell;
    }
    bool tableViewRetryButtonTapped(OVDTableView&) override {
        ++retries;
        return true;
    }
    std::optional<bool> tableViewIsEmpty(OVDTableView&) override { return rows == 0; }
};

// A sheet at its middle state whose content is a stateful table; on a
// regular-width screen the sheet floats.
class SheetWithTable : public SheetScene {
protected:
    explicit SheetWithTable(double width = 375,
                            ui::UserInterfaceSizeClass sizeClass = ui::UserInterfaceSizeClass::Compact,
                            double height = 800)
        : SheetScene(width, sizeClass, height) {
        testsupport::useKitResources();
        host->view()->setBackgroundColor(graphics::Color::rgba(0.85, 0.88, 0.9, 1));
        // The identifier has to match the one PlaceList dequeues with.
        table->registerClass<ui::TableViewCell>("place");
        table->setDataSource(list);
        table->setDelegate(list);
        table->setRowHeight(44);
        // Left on, the autoresizing mask would be turned into constraints of its own, which
        // compete with the four edge constraints below.
        table->setTranslatesAutoresizingMaskIntoConstraints(false);
        const OVDViewPtr& view = content->contentView();
        view->addSubview(table);
        ui::LayoutConstraint::activateConstraints({
            table->leadingAnchor()->constraintEqualToAnchor(view->leadingAnchor()),
            table->trailingAnchor()->constraintEqualToAnchor(view->trailingAnchor()),
            table->topAnchor()->constraintEqualToAnchor(view->topAnchor()),
            table->bottomAnchor()->constraintEqualToAnchor(view->bottomAnchor()),
        });
        add(true, sizeClass == ui::UserInterfaceSizeClass::Regular);
        sheet->showAtState(3, false, nullptr);
        settle();
    }

    // Both members are built before the constructor's body runs, which is why it can already wire
    // them together.
    std::shared_ptr<PlaceList> list = std::make_shared<PlaceList>();
    std::shared_ptr<OVDTableView> table = std::make_shared<OVDTableView>();
};

// One table passes through all four states in turn, so each phase starts from what the one before
// left, and the background view has to be taken away before the error is drawn.
TEST_F(SheetWithTable, RendersEachStateOfItsTable) {
    table->setLoading(true, false);
    EXPECT_TRUE(table->viewWithTag(static_cast<int>(kTableViewIndicatorTag)));
    EXPECT_SNAPSHOT(*render(), "sheet_table_loading", 8);

    list->rows = 6;
    table->setLoading(false, false);
    table->reloadData();
    EXPECT_FALSE(table->viewWithTag(static_cast<int>(kTableViewIndicatorTag)));
    EXPECT_SNAPSHOT(*render(), "sheet_table_results", 8);

    list->rows = 0;
    table->setBackgroundView(OVDNoResultsView::create(std::string("cafe")));
    table->reloadData();
    EXPECT_SNAPSHOT(*render(), "sheet_table_empty", 8);

    // A failed first load: nothing to list, the error in the middle of what shows.
    table->setBackgroundView(nullptr);
    table->setLoadingError("The places could not be loaded.", false);
    EXPECT_TRUE(table->isError());
    EXPECT_FALSE(table->isLoading());
    EXPECT_SNAPSHOT(*render(), "sheet_table_error", 8);
    // The event is sent to the button directly, so this checks the path from button to delegate
    // and not whether a touch would reach it.
    table->errorView()->retryButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(list->retries, 1);
}

// State 3 is left out here because the fixture opens the sheet there and the test above draws it.
TEST_F(SheetWithTable, RendersTheSheetAtItsRestingStates) {
    list->rows = 12;
    table->reloadData();
    struct Case {
        long state;
        const char* name;
    };
    for (const Case c : {Case{1, "sheet_state_minimum"}, Case{2, "sheet_state_peek"}, Case{4, "sheet_state_maximum"}}) {
        SCOPED_TRACE(c.name);
        // The move is animated, so settle() has to come before the state is compared and the image
        // drawn.
        sheet->showAtState(c.state, true, nullptr);
        settle();
        EXPECT_EQ(sheet->currentState(), c.state);
        EXPECT_SNAPSHOT(*render(), c.name, 8);
    }
}

// What the user sees of the table at each resting state lies between the
// sheet's top and the screen's bottom edge: the indicator, the message of an
// empty list and the error view (its retry button whole) belong there.
TEST_F(SheetWithTable, TheStatesOfTheTableShowInThePartOfTheSheetOnScreen) {
    const auto inWindow = [](const ui::View& view) { return view.convertRectToView(view.bounds(), nullptr); };
    // Worked out afresh on each call, since the table moves with the sheet. A table from 500 to
    // 1100 is cut at the screen's bottom, 800, and gives a strip 300 high. The 800 is the
    // fixture's default height, so the lambda does not fit the floating fixture.
    const auto shown = [&] {
        const graphics::Rect all = inWindow(*table);
        return graphics::Rect{all.minX(), all.minY(), all.width(), std::min(all.maxY(), 800.0) - all.minY()};
    };
    // The view must lie wholly in the visible strip with its middle within a point of the strip's:
    // for 500 to 800, between 649 and 651.
    const auto expectCentred = [&](const ui::View& view) {
        const graphics::Rect frame = inWindow(view);
        EXPECT_GE(frame.minY(), shown().minY());
        EXPECT_LE(frame.maxY(), shown().maxY()) << "whole, on screen";
        EXPECT_NEAR(frame.midY(), shown().midY(), 1) << "in the middle of what shows";
    };
    const auto noResults = OVDNoResultsView::create(std::string("cafe"));
    // The sheet shrinks from 3 to 1 and then grows to 4, so the views are placed again after moves
    // in both directions.
    for (const long state : {3L, 2L, 1L, 4L}) {
        SCOPED_TRACE(state);
        sheet->showAtState(state, true, nullptr);
        settle();

        table->setLoading(true, false);
        window->layoutIfNeeded();
        expectCentred(*table->viewWithTag(static_cast<int>(kTableViewIndicatorTag)));
        table->setLoading(false, false);

        table->setBackgroundView(noResults);
        window->layoutIfNeeded();
        expectCentred(*noResults->messageLabel());
        table->setBackgroundView(nullptr);

        table->setLoadingError("The places could not be loaded.", false);
        window->layoutIfNeeded();
        if (inWindow(*table->errorView()).height() <= shown().height()) {
            expectCentred(*table->errorView());
        } else {
            // Taller than what shows: its top, and the message, stay in view.
            EXPECT_EQ(state, 1) << "the retry button fits above the minimum";
            EXPECT_NEAR(inWindow(*table->errorView()).minY(), shown().minY(), 1);
        }
        // Each pass has to end without an error, since a message already showing is not replaced
        // by a later one.
        table->clearLoadingError(false, nullptr);
    }
}

TEST_F(SheetWithTable, TheErrorStaysWhileTheListIsEmptyAndFadesBeforeARefill) {
    table->setLoading(true, true);
    table->setLoadingError("Offline", true);
    table->setLoadingError("Other", true);
    EXPECT_EQ(table->errorView()->messageLabel()->text(), "Offline");
    table->reloadData();
    EXPECT_TRUE(table->isError()) << "an empty list keeps its error";
    // With rows to list, the reload ends the error state at once but holds back the new rows until
    // the fade is over, so the count goes from 0 to 3 only across settle().
    list->rows = 3;
    table->reloadData();
    EXPECT_FALSE(table->isError());
    EXPECT_EQ(table->numberOfRowsInSection(0), 0) << "the rows reload once the error has faded";
    settle();
    EXPECT_FALSE(table->errorView());
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    bool cleared = false;
    table->clearLoadingError(false, [&] { cleared = true; });
    EXPECT_FALSE(cleared) << "nothing to clear: no completion";
}

// A tablet in landscape, 1024 × 768: the sheet floats at the left.
class FloatingSheetWithTable : public SheetWithTable {
protected:
    // The regular size class also makes the base constructor add the sheet as a floating one.
    FloatingSheetWithTable() : SheetWithTable(1024, ui::UserInterfaceSizeClass::Regular, 768) {}
};

TEST_F(FloatingSheetWithTable, RendersTheFloatingSheetAtItsLargestState) {
    ASSERT_TRUE(sheet->isFloatingSheet());
    list->rows = 12;
    table->reloadData();
    sheet->showAtState(4, true, nullptr);
    settle();
    EXPECT_EQ(sheet->currentState(), 4);
    EXPECT_SNAPSHOT(*render(), "sheet_floating", 8);
}

} // namespace
