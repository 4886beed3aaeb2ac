// The notice row above results from other floors: its sentence, its insets
// as it wraps, reuse, and how it looks.

#include "Classes/MapScreen/SearchSheet/OVDSheetSearchNoCurrentFloorResultsCell.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Lists/TableViewDataSource.h"
#include "Tests/Classes/MapScreen/AmenityFixture.h"
#include "Tests/Support/SnapshotAssertion.h"
#include "controls/Helpers/FontOVDFormView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Cell = OVDSheetSearchNoCurrentFloorResultsCell;

// Serves a single row that shows whatever searchText holds when the table asks for it. A change of
// searchText therefore shows only after the table loads again.
struct NoticeTable : ui::TableViewDataSource {
    int numberOfRowsInSection(ui::TableView& /*table*/, int /*section*/) override { return 1; }
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override {
        // Depends on SetUp having registered Cell under this identifier, since the row is
        // configured right after the cast.
        auto cell = std::dynamic_pointer_cast<Cell>(
            table.dequeueReusableCellWithIdentifier(Cell::resuseIdentifier(), indexPath));
        cell->configureWithSearchText(searchText, "Main building - Ground floor");
        return cell;
    }
    std::string searchText;
};

class NoResultsOnFloorCell : public mapscreentests::AmenityFixture {
protected:
    // The cell class is registered and automatic height switched on before the table joins the
    // window, so the first load can already dequeue a Cell and size it by its text.
    void SetUp() override {
        AmenityFixture::SetUp();
        initializeFonts();
        table->registerClass<Cell>(Cell::resuseIdentifier());
        table->setRowHeight(ui::TableViewAutomaticDimension);
        table->setEstimatedRowHeight(80);
        table->setDataSource(dataSource);
        window->addSubview(table);
    }
    // The text has to be set before reloadData, because the data source reads it while configuring
    // the row. The row is fetched after settle(), so callers measure it in its laid-out state.
    std::shared_ptr<Cell> shown(std::string searchText) {
        dataSource->searchText = std::move(searchText);
        table->reloadData();
        settle();
        return std::dynamic_pointer_cast<Cell>(table->cellForRowAtIndexPath({0, 0}));
    }

    std::shared_ptr<ui::TableView> table = std::make_shared<ui::TableView>(graphics::Rect{0, 0, 390, 300});
    std::shared_ptr<NoticeTable> dataSource = std::make_shared<NoticeTable>();
};

TEST_F(NoResultsOnFloorCell, TheSentenceNamesTheSearchAndTheFloor) {
    const auto cell = shown("coffee");
    EXPECT_EQ(cell->titleLabel()->text(), "No results for 'coffee' on Main building - Ground floor.");
    EXPECT_EQ(Cell::resuseIdentifier(), "noResultsOnCurrentFloor");
    // Reuse leaves the label with no text at all, which is not the same as an empty string.
    cell->prepareForReuse();
    EXPECT_EQ(cell->titleLabel()->text(), std::nullopt);
}

// A translation is outside input: placeholders it should not have read no
// texts that are not there.
TEST_F(NoResultsOnFloorCell, ATranslationWithOtherPlaceholdersFormatsSafely) {
    const auto cell = shown("coffee");
    // Five placeholders meet two texts: the first two take "tea" and "Annex", which gives the
    // prefix "tea Annex ". The check with rfind at position 0 is a starts-with test, so what the
    // three surplus placeholders turn into is left open.
    cell->setFormatString("%@ %@ %@ %s %d");
    cell->configureWithSearchText("tea", "Annex");
    EXPECT_EQ(cell->titleLabel()->text().value_or("").rfind("tea Annex ", 0), 0u);
}

TEST_F(NoResultsOnFloorCell, LongSearchesWrapWithinTheInsets) {
    const auto cell = shown("a very long search for something that nobody has placed on this floor at all");
    const auto& label = *cell->titleLabel();
    const auto& content = *cell->contentView();
    EXPECT_GE(label.frame().height(), 3 * label.font().lineHeight()) << "several lines";
    EXPECT_DOUBLE_EQ(label.frame().minX(), 41);
    // The right and bottom edges are measured from the content view, so the 41 and 28 point insets
    // hold whatever height the wrapped text gives the row.
    EXPECT_DOUBLE_EQ(label.frame().maxX(), content.bounds().width() - 41);
    EXPECT_DOUBLE_EQ(label.frame().minY(), 28);
    EXPECT_DOUBLE_EQ(label.frame().maxY(), content.bounds().height() - 28);
}

TEST_F(NoResultsOnFloorCell, Snapshot) {
    const auto cell = shown("coffee");
    // The window shrinks to the row's height and the table then fills the window, so the picture
    // holds the notice row without empty table below it.
    window->setFrame({0, 0, 390, cell->frame().height()});
    table->setFrame(window->bounds());
    EXPECT_SNAPSHOT(*picture(), "no-results-on-floor-cell", 8);
}

} // namespace
