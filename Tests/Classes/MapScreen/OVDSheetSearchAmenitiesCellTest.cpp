// The search sheet's amenities row: shortcuts in full rows of four padded
// with invisible fillers, at most eight, taps reported by position, and how
// it looks in a table.

#include "Classes/MapScreen/SearchSheet/OVDSheetSearchAmenitiesCell.h"
#include "Classes/MapScreen/SearchSheet/OVDSheetSearchTitledRoundView.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Lists/TableViewDataSource.h"
#include "Tests/Classes/MapScreen/AmenityFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SnapshotAssertion.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace {

using mapscreentests::eightSampleAmenities;
using mapscreentests::sampleAmenities;

// Shows the amenities cell in a real one-row table and checks how it arranges, replaces and
// reports its shortcuts. A test hands items to the fixture, which puts them into the data source,
// reloads the table and returns the cell on screen. Taps travel from a shortcut view to the cell,
// its delegate, and from there to the recorder, which keeps the reported positions in order. The
// fixture owns the table, data source and recorder, since the delegate link is only weak.
struct TapRecorder : OVDSheetSearchAmenitiesCellDelegate {
    void amenitiesCell(OVDSheetSearchAmenitiesCell& /*cell*/, long index) override { indexes.push_back(index); }
    std::vector<long> indexes;
};

// One row: the amenities cell, at its own height.
struct AmenitiesTable : ui::TableViewDataSource {
    int numberOfRowsInSection(ui::TableView& /*table*/, int /*section*/) override { return 1; }
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override {
        // The cast relies on the fixture having registered this cell class under the identifier;
        // with another class the result would be null and the next line would crash.
        auto cell = std::dynamic_pointer_cast<OVDSheetSearchAmenitiesCell>(
            table.dequeueReusableCellWithIdentifier(OVDSheetSearchAmenitiesCell::reuseIdentifer(), indexPath));
        cell->configureWithItems(items);
        cell->setDelegate(delegate);
        return cell;
    }
    std::vector<OVDSheetSearchAmenityItemPtr> items;
    // Weak, so it keeps nobody alive: the fixture's recorder must live as long as taps are
    // expected.
    std::weak_ptr<OVDSheetSearchAmenitiesCellDelegate> delegate;
};

class AmenitiesCell : public mapscreentests::AmenityFixture {
protected:
    void SetUp() override {
        AmenityFixture::SetUp();
        window->setFrame({0, 0, 390, 240});
        // Registered before the first reload, since the data source dequeues by this identifier.
        table->registerClass<OVDSheetSearchAmenitiesCell>(OVDSheetSearchAmenitiesCell::reuseIdentifer());
        // The row takes its height from the cell's own layout; the estimate below only stands in
        // until that is known. The height check in the padding test depends on this.
        table->setRowHeight(ui::TableViewAutomaticDimension);
        table->setEstimatedRowHeight(115);
        table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
        table->setDataSource(dataSource);
        dataSource->delegate = recorder;
        window->addSubview(table);
    }
    // The cell showing `items` in the table.
    std::shared_ptr<OVDSheetSearchAmenitiesCell> shown(std::vector<OVDSheetSearchAmenityItemPtr> items) {
        // The items go in before the reload, because the data source hands them to the cell during
        // it. The cell is asked for only after layout has settled, so its frames are valid.
        dataSource->items = std::move(items);
        table->reloadData();
        settle();
        return std::dynamic_pointer_cast<OVDSheetSearchAmenitiesCell>(table->cellForRowAtIndexPath({0, 0}));
    }
    // The shortcut views, row by row.
    static std::vector<std::shared_ptr<OVDSheetSearchTitledRoundView>>
    shortcuts(const OVDSheetSearchAmenitiesCell& cell) {
        // Flattens the nested stacks, outer rows first, so the index in the result is the position
        // the cell reports for a tap. A view of another class would appear as null.
        std::vector<std::shared_ptr<OVDSheetSearchTitledRoundView>> views;
        for (const auto& row : cell.stackView()->arrangedSubviews())
            for (const auto& view : std::static_pointer_cast<ui::StackView>(row)->arrangedSubviews())
                views.push_back(std::dynamic_pointer_cast<OVDSheetSearchTitledRoundView>(view));
        return views;
    }
    static std::vector<std::string> titles(const OVDSheetSearchAmenitiesCell& cell) {
        // Fillers are told apart by an alpha of 0 and written as "(padding)", so that one
        // comparison covers both the order of the shortcuts and where the padding stands.
        std::vector<std::string> shown;
        for (const auto& view : shortcuts(cell))
            shown.push_back(view->alpha() == 0 ? "(padding)" : view->titleLabel()->text().value_or(""));
        return shown;
    }

    std::shared_ptr<ui::TableView> table = std::make_shared<ui::TableView>(graphics::Rect{0, 0, 390, 240});
    std::shared_ptr<AmenitiesTable> dataSource = std::make_shared<AmenitiesTable>();
    std::shared_ptr<TapRecorder> recorder = std::make_shared<TapRecorder>();
};

TEST_F(AmenitiesCell, ShortcutsFillRowsOfFourWithPadding) {
    const auto all = eightSampleAmenities();
    struct Case {
        std::size_t count;
        std::size_t rows;
        std::size_t padding;
    };
    // Rows are the count divided by four, rounded up, and padding fills the last one: 5 shortcuts
    // need 2 rows with 8 places, so 3 are padding.
    for (const Case& c : std::vector<Case>{{1, 1, 3}, {3, 1, 1}, {4, 1, 0}, {5, 2, 3}, {6, 2, 2}, {8, 2, 0}}) {
        SCOPED_TRACE(c.count);
        const auto cell = shown({all.begin(), all.begin() + std::ptrdiff_t(c.count)});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->stackView()->arrangedSubviews().size(), c.rows);
        const auto views = shortcuts(*cell);
        ASSERT_EQ(views.size(), c.count + c.padding);
        for (std::size_t i = 0; i < views.size(); ++i) {
            // The tag runs on from one row to the next: the first view of the second row has tag
            // 4, not 0.
            EXPECT_EQ(views[i]->tag(), int(i)) << "positions count across rows";
            EXPECT_EQ(views[i]->alpha() == 0, i >= c.count) << "padding comes last";
            // Shortcuts report to the cell, fillers included, so it is not a missing delegate that
            // keeps padding silent.
            EXPECT_EQ(views[i]->delegate().lock().get(), cell.get());
        }
        const double column = views.front()->frame().width();
        // 390 - 12 - 24 leaves 354, and three gaps of 12 leave 318, a quarter of which is 79.5.
        // The tolerance allows for widths rounded to 79 or 80.
        EXPECT_NEAR(column, (390 - 12 - 24 - 3 * 12) / 4.0, 0.5) << "every column a quarter of the row";
        for (std::size_t i = 0; i < views.size(); ++i) {
            EXPECT_DOUBLE_EQ(views[i]->frame().width(), column);
            if (i >= c.count) continue;
            // Rounds down to the first view of the same row: 6 - 6 % 4 is 4. The circles' origins
            // are converted out of their own views first, as positions in different parents cannot
            // be compared directly.
            const auto& first = views[i - i % 4];
            EXPECT_DOUBLE_EQ(views[i]->roundedView()->convertPointToView({}, nullptr).y,
                             first->roundedView()->convertPointToView({}, nullptr).y)
                << "the circles of a row are level";
        }
        EXPECT_GE(cell->frame().height(), cell->stackView()->frame().maxY() + 12) << "the row fits its shortcuts";
    }
}

TEST_F(AmenitiesCell, MoreThanEightAreCutWithAnError) {
    testsupport::LogCapture log;
    auto nine = eightSampleAmenities();
    // Appended last, so it is the one to be cut; the eight before it must keep their order.
    nine.push_back(sampleAmenities({"coat_check"}).front());
    const auto cell = shown(nine);
    EXPECT_EQ(titles(*cell), (std::vector<std::string>{"Exit", "First aid", "Information", "Lift", "Toilets",
                                                       "Water fountain", "Café", "Stairs"}));
    EXPECT_EQ(log.countContaining("we should never attempt to configure with more than 8 items, truncating items to "
                                  "first 8"),
              1u);
}

TEST_F(AmenitiesCell, AnEmptyListIsLoggedAndChangesNothing) {
    const auto cell = shown(sampleAmenities({"exit", "elevator"}));
    // Capturing starts after the first configuration, so the count belongs to the empty call
    // alone.
    testsupport::LogCapture log;
    cell->configureWithItems({});
    EXPECT_EQ(titles(*cell), (std::vector<std::string>{"Exit", "Lift", "(padding)", "(padding)"}));
    EXPECT_EQ(log.countContaining("didn't have any amenity items to configure with"), 1u);
}

TEST_F(AmenitiesCell, ConfiguringAgainOrReusingClearsTheRows) {
    const auto cell = shown(eightSampleAmenities());
    // Called on the cell directly, without a reload, so old rows can only disappear through the
    // configuring itself.
    cell->configureWithItems(sampleAmenities({"information"}));
    EXPECT_EQ(titles(*cell), (std::vector<std::string>{"Information", "(padding)", "(padding)", "(padding)"}));
    cell->prepareForReuse();
    EXPECT_TRUE(cell->stackView()->arrangedSubviews().empty());
    // A view taken out of a stack's arrangement can remain its subview, so empty arranged subviews
    // alone would not show that the old rows are gone. The one subview left in the content view is
    // not removed with them.
    EXPECT_TRUE(cell->contentView()->subviews().size() == 1 && cell->stackView()->subviews().empty());
    EXPECT_EQ(OVDSheetSearchAmenitiesCell::reuseIdentifer(), "amenitiesCell");
}

TEST_F(AmenitiesCell, ATapReportsTheShortcutsPosition) {
    const auto cell = shown(eightSampleAmenities());
    const auto views = shortcuts(*cell);
    // The first tap hits a circle in the second row, the other a title in the first: both parts of
    // a shortcut react, and the position counts across rows.
    touches.tap(middleOf(*views[5]->roundedView()));
    touches.tap(middleOf(*views[0]->titleLabel()));
    EXPECT_EQ(recorder->indexes, (std::vector<long>{5, 0}));
}

TEST_F(AmenitiesCell, APaddingShortcutReportsNothing) {
    const auto cell = shown(sampleAmenities({"exit", "elevator", "information"}));
    const auto views = shortcuts(*cell);
    ASSERT_EQ(views.size(), 4u);
    // Three items leave the fourth view as padding. The tap on the third view afterwards shows
    // that touches do arrive, so the empty list means the filler ignored its tap.
    touches.tap(middleOf(*views[3]->roundedView()));
    EXPECT_TRUE(recorder->indexes.empty());
    touches.tap(middleOf(*views[2]->roundedView()));
    EXPECT_EQ(recorder->indexes, (std::vector<long>{2}));
}

TEST_F(AmenitiesCell, Snapshots) {
    shown(eightSampleAmenities());
    EXPECT_SNAPSHOT(*picture(), "amenities-cell-8", 8);
    // Window and table shrink together, so the picture of the single row has the same proportions
    // of sheet and surroundings in both.
    window->setFrame({0, 0, 390, 140});
    table->setFrame(window->bounds());
    shown(sampleAmenities({"information", "elevator", "restroom_men"}));
    EXPECT_SNAPSHOT(*picture(), "amenities-cell-3", 8);
}

} // namespace
