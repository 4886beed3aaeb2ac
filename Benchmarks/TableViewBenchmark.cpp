// What a table view costs: a phone-sized window (390 × 844) with a table of
// self-sizing cells of two labels (a title and a wrapping body of varying
// length), loaded and laid out from scratch, and flung: one step of a
// fling is the content offset moved by speed / 60 and a layout, as each
// frame of a deceleration does, over rows not measured yet and over rows
// measured before. The fling must reuse the cells: the cells made while
// flinging are counted (cellsMadeWhileFlinging) and fail the run when
// there are more of them than the most rows in view at once (mostInView)
// exceed the cells there were (in view and pooled) before (cellsBeforeFling).

#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"
#include "Tests/Support/TwoLabelCell.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

int cellsMade = 0;
int cellsAlive = 0;

// The tests' two-label cell, counted.
class TwoLabelCell : public testsupport::TwoLabelCell {
public:
    TwoLabelCell(ui::TableViewCellStyle style, std::optional<std::string> identifier)
        : testsupport::TwoLabelCell(style, std::move(identifier)) {
        ++cellsMade;
        ++cellsAlive;
    }
    ~TwoLabelCell() override { --cellsAlive; }
};

class Rooms : public ui::TableViewDataSource {
public:
    explicit Rooms(int count) : count_(count) {}

    int numberOfRowsInSection(ui::TableView&, int) override { return count_; }
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override {
        auto cell = std::static_pointer_cast<TwoLabelCell>(table.dequeueReusableCellWithIdentifier("Room", indexPath));
        cell->title->setText("Room " + std::to_string(indexPath.row));
        // One, two or three lines of body text.
        static const std::string sentence = "Meeting room on the second floor, next to the lifts. ";
        std::string body;
        for (int line = 0; line <= indexPath.row % 3; ++line) body += sentence;
        cell->body->setText(body);
        return cell;
    }

private:
    int count_;
};

struct TableOnScreen {
    ui::Application::Scope application;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 390, 844});
    std::shared_ptr<ui::TableView> table = std::make_shared<ui::TableView>(graphics::Rect{0, 0, 390, 844});
    std::shared_ptr<Rooms> rooms;

    explicit TableOnScreen(int rows) : rooms(std::make_shared<Rooms>(rows)) {
        table->registerClass<TwoLabelCell>("Room");
        table->setRowHeight(ui::TableViewAutomaticDimension);
        table->setEstimatedRowHeight(80);
        table->setDataSource(rooms);
        window->addSubview(table);
        window->makeKeyAndVisible();
    }
};

void BM_TableReloadAndFirstLayout(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto screen = std::make_unique<TableOnScreen>(int(state.range(0)));
        state.ResumeTiming();
        screen->table->reloadData();
        screen->window->layoutIfNeeded();
        state.PauseTiming();
        state.counters["cellsOnScreen"] = double(screen->table->visibleCells().size());
        screen.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TableReloadAndFirstLayout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A fling at 5000 points per second down the table, one step per
// iteration. With `fresh` the rows are never measured before (the table
// forgets its measurements when it starts over from the top); otherwise
// the fling goes over rows already measured (the second time down).
void flingSteps(benchmark::State& state, bool fresh) {
    constexpr double speed = 5000;
    cellsMade = 0;
    TableOnScreen screen(int(state.range(0)));
    screen.window->layoutIfNeeded();
    if (!fresh) {
        // Once down the whole table, untimed, to measure every row.
        for (double y = 0; y < screen.table->contentSize().height; y += 844) {
            screen.table->setContentOffset({0, y});
            screen.window->layoutIfNeeded();
        }
        screen.table->setContentOffset({0, 0});
        screen.window->layoutIfNeeded();
    }
    const int cellsBefore = cellsAlive;
    int mostInView = cellsBefore;
    cellsMade = 0;
    for (auto _ : state) {
        const double y = screen.table->contentOffset().y + speed / 60;
        if (y > screen.table->contentSize().height - 2 * 844) {
            state.PauseTiming();
            screen.table->setContentOffset({0, 0});
            if (fresh) screen.table->reloadData();
            screen.window->layoutIfNeeded();
            state.ResumeTiming();
            continue;
        }
        screen.table->setContentOffset({0, y});
        screen.window->layoutIfNeeded();
        mostInView = std::max(mostInView, int(screen.table->visibleCells().size()));
    }
    state.counters["mostInView"] = mostInView;
    state.counters["cellsBeforeFling"] = cellsBefore;
    state.counters["cellsMadeWhileFlinging"] = cellsMade;
    // A cell is made only when more rows are in view at once than there were cells.
    if (cellsMade > std::max(0, mostInView - cellsBefore))
        state.SkipWithError("the fling made cells instead of reusing them");
}

void BM_TableFlingStep(benchmark::State& state) { flingSteps(state, true); }
BENCHMARK(BM_TableFlingStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TableFlingStepOverMeasuredRows(benchmark::State& state) { flingSteps(state, false); }
BENCHMARK(BM_TableFlingStepOverMeasuredRows)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
