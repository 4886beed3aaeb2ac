// What a collection view costs: a grid of items in a flow layout filling a
// phone-sized window, laid out the first time, and one scroll step of a
// fling (the offset moved by a sixtieth of the speed, then a layout pass).
// Scrolling must reuse the first screen's cells and make no more.

#include "Platform/UI/Lists/CollectionView.h"
#include "Platform/UI/Lists/CollectionViewDelegateFlowLayout.h"
#include "Platform/UI/Lists/CollectionViewFlowLayout.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

namespace {

class NumberCell : public ui::CollectionViewCell {
public:
    explicit NumberCell(const graphics::Rect& frame) : CollectionViewCell(frame) {
        label->setFrame({{8, 8}, {frame.size.width - 16, 24}});
        contentView()->addSubview(label);
    }
    std::shared_ptr<ui::Label> label = std::make_shared<ui::Label>();
};

// Items of one size, or (varied) of three heights from the delegate.
class Numbers : public ui::CollectionViewDataSource, public ui::CollectionViewDelegateFlowLayout {
public:
    Numbers(int count, bool varied) : count_(count), varied_(varied) {}
    std::optional<graphics::Size> collectionViewLayoutSizeForItemAtIndexPath(ui::CollectionView&,
                                                                             ui::CollectionViewLayout&,
                                                                             const ui::IndexPath& path) override {
        if (!varied_) return std::nullopt;
        return graphics::Size{120, 100 + 20.0 * (path.row % 3)};
    }
    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int) override { return count_; }
    ui::CollectionViewCellPtr collectionViewCellForItemAtIndexPath(ui::CollectionView& view,
                                                                   const ui::IndexPath& path) override {
        auto cell = std::static_pointer_cast<NumberCell>(view.dequeueReusableCellWithReuseIdentifier("number", path));
        cell->label->setText("Room " + std::to_string(path.row));
        return cell;
    }

private:
    int count_;
    bool varied_;
};

// 390 × 844, three items 120 wide to a line.
struct Grid {
    ui::Application::Scope application;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 390, 844});
    std::shared_ptr<ui::CollectionViewFlowLayout> layout = std::make_shared<ui::CollectionViewFlowLayout>();
    std::shared_ptr<ui::CollectionView> view = std::make_shared<ui::CollectionView>(window->bounds(), layout);
    std::shared_ptr<Numbers> numbers;
    int cellsMade = 0;

    Grid(int items, bool varied) : numbers(std::make_shared<Numbers>(items, varied)) {
        layout->setItemSize({120, 120});
        view->registerClass(ui::CollectionViewCellFactory([this](const graphics::Rect& frame) {
                                ++cellsMade;
                                return std::make_shared<NumberCell>(frame);
                            }),
                            "number");
        window->addSubview(view);
        view->setDataSource(numbers);
        view->setDelegate(numbers);
    }
};

void BM_CollectionViewFirstLayout(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<Grid>(int(state.range(0)), state.range(1) != 0);
        state.ResumeTiming();
        grid->window->layoutIfNeeded();
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
}
// Second argument: 0 items of one size, 1 sizes from the delegate.
BENCHMARK(BM_CollectionViewFirstLayout)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->ArgNames({"items", "varied"})
    ->Unit(benchmark::kMicrosecond);

// A fling of 3000 points per second, back and forth over the whole content.
void BM_CollectionViewScrollStep(benchmark::State& state) {
    Grid grid(int(state.range(0)), state.range(1) != 0);
    grid.window->layoutIfNeeded();
    const int firstScreen = grid.cellsMade;
    const double end = grid.view->contentSize().height - grid.view->bounds().height();
    double step = 3000.0 / 60;
    for (auto _ : state) {
        double y = grid.view->contentOffset().y + step;
        if (y > end || y < 0) {
            step = -step;
            y += 2 * step;
        }
        grid.view->setContentOffset({0, y});
        grid.view->layoutIfNeeded();
    }
    state.counters["cells"] = grid.cellsMade;
    if (grid.cellsMade > firstScreen + 3) state.SkipWithError("scrolling made cells beyond the first screen's line");
}
BENCHMARK(BM_CollectionViewScrollStep)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->ArgNames({"items", "varied"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
