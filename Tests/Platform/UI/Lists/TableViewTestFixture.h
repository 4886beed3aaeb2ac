/*
 * Supplies the table, data source and delegate that the table view tests share. The data source
 * serves texts from a plain nested vector and puts each into the cell it dequeues; the delegate
 * writes the calls it gets into a log that a test takes and compares. The fixture joins them in a
 * window and adds helpers that scroll, lay out and read back the texts on show. Tests steer all of
 * this by changing public fields, and after changing the rows they have to tell the table, by a
 * reload or a matching deletion.
 */
#pragma once

#include "Tests/Platform/UI/ControlsTestFixture.h"
#include "Tests/Support/TwoLabelCell.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Text/Label.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace uitests {

using Rows = std::vector<std::vector<std::string>>;

using testsupport::TwoLabelCell;

// The text a cell shows for its row: its title or its text label's.
inline std::string displayedText(ui::TableViewCell& cell) {
    // A missing text reads as "?", so a cell that was never filled shows up as a mismatch in a
    // comparison and does not stop the test.
    if (auto* twoLabel = dynamic_cast<TwoLabelCell*>(&cell)) return twoLabel->title->text().value_or("?");
    return cell.textLabel()->text().value_or("?");
}

// Sections of rows of text; every cell shows its row's text in its text
// label (or, for TwoLabelCell, in its title).
class ListDataSource : public ui::TableViewDataSource {
public:
    explicit ListDataSource(Rows rows = {}) : rows(std::move(rows)) {}

    int numberOfSectionsInTableView(ui::TableView&) override { return int(rows.size()); }
    // The section is used as an index unchecked, so this relies on the table asking only for
    // sections it was told about.
    int numberOfRowsInSection(ui::TableView&, int section) override { return int(rows[std::size_t(section)].size()); }
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override {
        ++cellRequests;
        // The dequeued cell may have shown another row, so its text is written on every request.
        // The identifier must be registered with the table, or this call throws. `configure` runs
        // last and can therefore override what was set here.
        auto cell = table.dequeueReusableCellWithIdentifier(identifier, indexPath);
        if (auto* twoLabel = dynamic_cast<TwoLabelCell*>(cell.get())) twoLabel->title->setText(text(indexPath));
        else cell->textLabel()->setText(text(indexPath));
        if (configure) configure(*cell, indexPath);
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(ui::TableView&, int section) override {
        // The title lists may be shorter than the rows; sections past their end simply have no
        // title, so tests need to name only what they use.
        return section < int(headerTitles.size()) ? headerTitles[std::size_t(section)] : std::nullopt;
    }
    std::optional<std::string> titleForFooterInSection(ui::TableView&, int section) override {
        return section < int(footerTitles.size()) ? footerTitles[std::size_t(section)] : std::nullopt;
    }
    bool canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override {
        // Compares the row number alone, so the same row is read-only in every section. Without a
        // value all rows can be edited.
        return !readOnly || indexPath.row != *readOnly;
    }
    void commitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle,
                            const ui::IndexPath& indexPath) override {
        // Whatever the editing style, the row is deleted. It leaves `rows` before the table hears
        // of it, so that the counts the table asks for already match the deletion.
        auto& section = rows[std::size_t(indexPath.section)];
        section.erase(section.begin() + indexPath.row);
        table.deleteRowsAtIndexPaths({indexPath}, ui::TableViewRowAnimation::Automatic);
    }

    const std::string& text(const ui::IndexPath& indexPath) const {
        // The reference points into `rows` and holds only until that section changes. Both indexes
        // must be in range.
        return rows[std::size_t(indexPath.section)][std::size_t(indexPath.row)];
    }

    Rows rows;
    std::vector<std::optional<std::string>> headerTitles;
    std::vector<std::optional<std::string>> footerTitles;
    std::string identifier = "Cell";
    // Optional extra set-up for each cell; left empty, the cell shows just its row's text.
    std::function<void(ui::TableViewCell&, const ui::IndexPath&)> configure;
    std::optional<int> readOnly;
    int cellRequests = 0;
};

// Rows of `count` texts "<prefix> <n>".
inline std::vector<std::string> numbered(const std::string& prefix, int count) {
    std::vector<std::string> rows;
    for (int n = 0; n < count; ++n) rows.push_back(prefix + " " + std::to_string(n));
    return rows;
}

// Every call of interest, as "<call> <index path or section>".
class RecordingTableDelegate : public ui::TableViewDelegate {
public:
    void willDisplayCell(ui::TableView&, ui::TableViewCell&, const ui::IndexPath& indexPath) override {
        // Tests compare these strings whole, as in "willDisplay [0, 3]", so a change of wording
        // here breaks their expectations.
        log.push_back("willDisplay " + indexPath.description());
    }
    void didEndDisplayingCell(ui::TableView&, ui::TableViewCell&, const ui::IndexPath& indexPath) override {
        log.push_back("didEndDisplaying " + indexPath.description());
    }
    void didHighlightRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override {
        log.push_back("didHighlight " + indexPath.description());
    }
    void didUnhighlightRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override {
        log.push_back("didUnhighlight " + indexPath.description());
    }
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override {
        // The row asked for is logged before any redirection, so the log shows the original path
        // even if another row, or none, is returned.
        log.push_back("willSelect " + indexPath.description());
        if (redirectSelection) return redirectSelection(indexPath);
        return indexPath;
    }
    std::optional<ui::IndexPath> willDeselectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override {
        log.push_back("willDeselect " + indexPath.description());
        return indexPath;
    }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override {
        log.push_back("didSelect " + indexPath.description());
    }
    void didDeselectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override {
        log.push_back("didDeselect " + indexPath.description());
    }
    void willBeginEditingRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override {
        log.push_back("willBeginEditing " + indexPath.description());
    }
    void didEndEditingRowAtIndexPath(ui::TableView&, const std::optional<ui::IndexPath>& indexPath) override {
        // The path can be absent here, and "none" keeps such a call visible in the log.
        log.push_back("didEndEditing " + (indexPath ? indexPath->description() : std::string("none")));
    }
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override {
        // Without a function the base class decides, so the table behaves as if this delegate had
        // no say in heights.
        return rowHeight ? rowHeight(indexPath) : ui::TableViewDelegate::heightForRowAtIndexPath(table, indexPath);
    }
    std::vector<ui::TableViewRowActionPtr> editActionsForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return rowActions;
    }

    // The log since the last call, cleared.
    std::vector<std::string> take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    std::function<std::optional<ui::IndexPath>(const ui::IndexPath&)> redirectSelection;
    std::function<double(const ui::IndexPath&)> rowHeight;
    std::vector<ui::TableViewRowActionPtr> rowActions;
};

// A plain table filling a 320 × 480 key window on the manual clock.
class TableViewTestFixture : public ControlsTestFixture {
protected:
    // Both cell classes are registered before any layout can ask for a cell. No layout runs here,
    // so a test can still change rows, heights or the delegate before the first cells are made.
    TableViewTestFixture() {
        table->registerClass<ui::TableViewCell>("Cell");
        table->registerClass<TwoLabelCell>("TwoLabel");
        table->setDataSource(dataSource);
        table->setDelegate(delegate);
        window->addSubview(table);
    }

    // Goes through the window, so tables that a test adds beside the fixture's own are laid out
    // too.
    void layout() { window->layoutIfNeeded(); }
    // Scrolls to `y` and lays out, as one step of a scroll does.
    void scrollTo(double y) {
        table->setContentOffset({0, y});
        // The cells in view follow the offset only in a layout pass; without it the checks would
        // see those of the earlier position.
        layout();
    }
    // The texts the cells in view show, in row order.
    std::vector<std::string> shownTexts() const {
        std::vector<std::string> texts;
        for (const auto& cell : table->visibleCells()) texts.push_back(displayedText(*cell));
        return texts;
    }
    // The texts the rows in view should show.
    std::vector<std::string> expectedTexts() const {
        std::vector<std::string> texts;
        // Starts from the rows the table says are visible, so equality with shownTexts() proves
        // that the content is right, not that the right rows are in view.
        for (const auto& indexPath : table->indexPathsForVisibleRows()) texts.push_back(dataSource->text(indexPath));
        return texts;
    }
    // Runs what was posted to the main run loop (update completions).
    static void runMainLoop() { foundation::RunLoop::main().runPendingTasks(); }

    // Held through shared pointers, so a test can hand the same data source or delegate to a
    // second table.
    std::shared_ptr<ListDataSource> dataSource = std::make_shared<ListDataSource>(Rows{numbered("Row", 100)});
    std::shared_ptr<RecordingTableDelegate> delegate = std::make_shared<RecordingTableDelegate>();
    std::shared_ptr<ui::TableView> table = std::make_shared<ui::TableView>(graphics::Rect{0, 0, 320, 480});
};

} // namespace uitests
