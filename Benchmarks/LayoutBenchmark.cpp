// What constraint layout costs: a vertical stack of labels pinned to a
// phone-sized window, built, laid out from scratch and again after one
// label's text changed, and the solver alone on a chain of equal-width items.
// The sizes double so that the slope shows: linear work doubles its time,
// quadratic work quadruples it.

#include "Platform/UI/Layout/LayoutConstraint.h"
#include "Platform/UI/Layout/SimplexSolver.h"
#include "Platform/UI/Layout/SolverConstraint.h"
#include "Platform/UI/Layout/StackView.h"
#include "Platform/UI/Text/Label.h"
#include "Platform/UI/Views/Application.h"
#include "Platform/UI/Views/Window.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::shared_ptr<ui::Label>> makeLabels(int rows) {
    std::vector<std::shared_ptr<ui::Label>> labels;
    for (int row = 0; row < rows; ++row) {
        auto label = std::make_shared<ui::Label>();
        label->setText("Room " + std::to_string(row) + ", level 2");
        labels.push_back(label);
    }
    return labels;
}

struct LabelStack {
    ui::Application::Scope application;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(graphics::Rect{0, 0, 320, 10000});
    std::shared_ptr<ui::StackView> stack = std::make_shared<ui::StackView>();
    std::vector<std::shared_ptr<ui::Label>> labels;

    explicit LabelStack(int rows) : LabelStack(makeLabels(rows)) {}

    // The stack, its arranged labels and its constraints, not yet laid out.
    explicit LabelStack(std::vector<std::shared_ptr<ui::Label>> rows) : labels(std::move(rows)) {
        stack->setAxis(ui::LayoutConstraintAxis::Vertical);
        stack->setSpacing(4);
        for (const auto& label : labels) stack->addArrangedSubview(label);
        stack->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->addSubview(stack);
        ui::LayoutConstraint::activateConstraints({
            stack->topAnchor()->constraintEqualToAnchor(window->topAnchor()),
            stack->leadingAnchor()->constraintEqualToAnchor(window->leadingAnchor()),
            stack->trailingAnchor()->constraintEqualToAnchor(window->trailingAnchor()),
        });
        window->updateConstraintsIfNeeded();
    }
};

// Building alone: arranging the labels (made beforehand) and making the
// stack's constraints, without solving them.
void BM_BuildLabelStack(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto labels = makeLabels(int(state.range(0)));
        state.ResumeTiming();
        auto stack = std::make_unique<LabelStack>(std::move(labels));
        state.PauseTiming();
        stack.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildLabelStack)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)->Unit(benchmark::kMillisecond);

void BM_FirstLayoutOfLabelStack(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto stack = std::make_unique<LabelStack>(int(state.range(0)));
        state.ResumeTiming();
        stack->window->layoutIfNeeded();
        state.PauseTiming();
        stack.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLayoutOfLabelStack)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)->Unit(benchmark::kMillisecond);

void BM_RelayoutAfterOneTextChange(benchmark::State& state) {
    LabelStack stack(int(state.range(0)));
    stack.window->layoutIfNeeded();
    int change = 0;
    for (auto _ : state) {
        stack.labels[stack.labels.size() / 2]->setText(std::string(10 + change++ % 20, 'x'));
        stack.window->layoutIfNeeded();
    }
}
BENCHMARK(BM_RelayoutAfterOneTextChange)->Arg(50)->Arg(200)->Arg(800)->Arg(1600)->Unit(benchmark::kMicrosecond);

// Items of equal width side by side filling 1000 points, each at least 1 wide.
void BM_SolveEqualWidthChain(benchmark::State& state) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        ui::SimplexSolver solver;
        std::vector<ui::SolverVariablePtr> left, width;
        for (int i = 0; i < count; ++i) {
            left.push_back(std::make_shared<ui::SolverVariable>());
            width.push_back(std::make_shared<ui::SolverVariable>());
        }
        const auto add = [&](ui::LinearExpression expression, ui::SolverRelation relation) {
            solver.addConstraint(std::make_shared<ui::SolverConstraint>(std::move(expression), relation));
        };
        add(ui::LinearExpression(left[0]), ui::SolverRelation::Equal);
        for (int i = 0; i < count; ++i) {
            add(ui::LinearExpression(width[i], 1, -1), ui::SolverRelation::GreaterThanOrEqual);
            if (i > 0) {
                add(ui::LinearExpression(left[i]).addVariable(left[i - 1], -1).addVariable(width[i - 1], -1),
                    ui::SolverRelation::Equal);
                add(ui::LinearExpression(width[i]).addVariable(width[0], -1), ui::SolverRelation::Equal);
            }
        }
        add(ui::LinearExpression(left[count - 1], 1, -1000).addVariable(width[count - 1]), ui::SolverRelation::Equal);
        solver.updateVariables();
        benchmark::DoNotOptimize(width[0]->value());
    }
}
BENCHMARK(BM_SolveEqualWidthChain)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
