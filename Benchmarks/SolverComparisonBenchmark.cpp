// The simplex solver side by side with kiwi, a widely used C++
// implementation of the same algorithm, on the same systems: each case is
// written once against a small adapter and run on both. kiwi serves only as
// a yardstick: its headers are read from outside the repository when
// present (ORVANE_KIWI_INCLUDE_DIR), and the comparison rows skip otherwise.

#include "Platform/UI/Layout/SimplexSolver.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <memory>
#include <vector>

#ifdef ORVANE_HAVE_KIWI
#include <kiwi/kiwi.h>
#endif

namespace {

enum class Strength { Required, Strong, Medium, Weak };
enum class Relation { LessOrEqual, Equal, GreaterOrEqual };

struct Term {
    int variable;
    double coefficient;
};

class KitSolver {
public:
    using Constraint = ui::SolverConstraintPtr;

    int variable() {
        variables_.push_back(std::make_shared<ui::SolverVariable>());
        return int(variables_.size()) - 1;
    }

    Constraint add(std::initializer_list<Term> terms, double constant, Relation relation, Strength strength) {
        ui::LinearExpression expression(constant);
        for (const Term& term : terms) expression.addVariable(variables_[term.variable], term.coefficient);
        auto constraint =
            std::make_shared<ui::SolverConstraint>(std::move(expression), relationOf(relation), priorityOf(strength));
        solver_.addConstraint(constraint);
        return constraint;
    }

    void remove(const Constraint& constraint) { solver_.removeConstraint(constraint); }
    void addEdit(int variable, Strength strength) {
        solver_.addEditVariable(variables_[variable], priorityOf(strength));
    }
    void suggest(int variable, double value) { solver_.suggestValue(variables_[variable], value); }
    void update() { solver_.updateVariables(); }
    double value(int variable) const { return variables_[variable]->value(); }

private:
    static ui::SolverRelation relationOf(Relation relation) {
        switch (relation) {
        case Relation::LessOrEqual: return ui::SolverRelation::LessThanOrEqual;
        case Relation::GreaterOrEqual: return ui::SolverRelation::GreaterThanOrEqual;
        case Relation::Equal: break;
        }
        return ui::SolverRelation::Equal;
    }

    static double priorityOf(Strength strength) {
        switch (strength) {
        case Strength::Required: return ui::SimplexSolver::RequiredPriority;
        case Strength::Strong: return 750;
        case Strength::Medium: return 500;
        case Strength::Weak: break;
        }
        return 250;
    }

    ui::SimplexSolver solver_;
    std::vector<ui::SolverVariablePtr> variables_;
};

#ifdef ORVANE_HAVE_KIWI
class KiwiSolver {
public:
    using Constraint = kiwi::Constraint;

    int variable() {
        variables_.emplace_back();
        return int(variables_.size()) - 1;
    }

    Constraint add(std::initializer_list<Term> terms, double constant, Relation relation, Strength strength) {
        std::vector<kiwi::Term> kiwiTerms;
        kiwiTerms.reserve(terms.size());
        for (const Term& term : terms) kiwiTerms.emplace_back(variables_[term.variable], term.coefficient);
        kiwi::Constraint constraint(kiwi::Expression(std::move(kiwiTerms), constant), operatorOf(relation),
                                    strengthOf(strength));
        solver_.addConstraint(constraint);
        return constraint;
    }

    void remove(const Constraint& constraint) { solver_.removeConstraint(constraint); }
    void addEdit(int variable, Strength strength) {
        solver_.addEditVariable(variables_[variable], strengthOf(strength));
    }
    void suggest(int variable, double value) { solver_.suggestValue(variables_[variable], value); }
    void update() { solver_.updateVariables(); }
    double value(int variable) const { return variables_[variable].value(); }

private:
    static kiwi::RelationalOperator operatorOf(Relation relation) {
        switch (relation) {
        case Relation::LessOrEqual: return kiwi::OP_LE;
        case Relation::GreaterOrEqual: return kiwi::OP_GE;
        case Relation::Equal: break;
        }
        return kiwi::OP_EQ;
    }

    static double strengthOf(Strength strength) {
        switch (strength) {
        case Strength::Required: return kiwi::strength::required;
        case Strength::Strong: return kiwi::strength::strong;
        case Strength::Medium: return kiwi::strength::medium;
        case Strength::Weak: break;
        }
        return kiwi::strength::weak;
    }

    kiwi::Solver solver_;
    std::vector<kiwi::Variable> variables_;
};
#endif

// Items of equal width side by side filling 1000 points, each at least 1 wide.
template <typename Solver>
struct Chain {
    Solver solver;
    std::vector<int> left, width;
    std::vector<typename Solver::Constraint> links;

    explicit Chain(int count) {
        for (int i = 0; i < count; ++i) {
            left.push_back(solver.variable());
            width.push_back(solver.variable());
        }
        solver.add({{left[0], 1}}, 0, Relation::Equal, Strength::Required);
        for (int i = 0; i < count; ++i) {
            solver.add({{width[i], 1}}, -1, Relation::GreaterOrEqual, Strength::Required);
            if (i == 0) continue;
            links.push_back(solver.add({{left[i], 1}, {left[i - 1], -1}, {width[i - 1], -1}}, 0, Relation::Equal,
                                       Strength::Required));
            solver.add({{width[i], 1}, {width[0], -1}}, 0, Relation::Equal, Strength::Required);
        }
        solver.add({{left[count - 1], 1}, {width[count - 1], 1}}, -1000, Relation::Equal, Strength::Required);
    }
};

// A rows × columns grid of cells 8 apart in a 1000 × 1000 box: equal widths
// along each row and equal heights down each column, preferring 100 × 60.
// Answers the constraint that places each cell after the one to its left
// (none for the first column), row by row.
template <typename Solver>
std::vector<typename Solver::Constraint> buildGrid(Solver& solver, int side) {
    std::vector<typename Solver::Constraint> placements;
    struct Cell {
        int x, y, width, height;
    };
    std::vector<Cell> cells;
    for (int i = 0; i < side * side; ++i)
        cells.push_back({solver.variable(), solver.variable(), solver.variable(), solver.variable()});
    const auto at = [&](int row, int column) -> const Cell& { return cells[row * side + column]; };
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const Cell& cell = at(row, column);
            solver.add({{cell.width, 1}}, -1, Relation::GreaterOrEqual, Strength::Required);
            solver.add({{cell.height, 1}}, -1, Relation::GreaterOrEqual, Strength::Required);
            solver.add({{cell.width, 1}}, -100, Relation::Equal, Strength::Weak);
            solver.add({{cell.height, 1}}, -60, Relation::Equal, Strength::Medium);
            if (column == 0) {
                solver.add({{cell.x, 1}}, -10, Relation::Equal, Strength::Required);
            } else {
                const Cell& previous = at(row, column - 1);
                placements.push_back(solver.add({{cell.x, 1}, {previous.x, -1}, {previous.width, -1}}, -8,
                                                Relation::Equal, Strength::Required));
                solver.add({{cell.width, 1}, {at(row, 0).width, -1}}, 0, Relation::Equal, Strength::Required);
            }
            if (row == 0) {
                solver.add({{cell.y, 1}}, -10, Relation::Equal, Strength::Required);
            } else {
                const Cell& above = at(row - 1, column);
                solver.add({{cell.y, 1}, {above.y, -1}, {above.height, -1}}, -8, Relation::Equal, Strength::Required);
                solver.add({{cell.height, 1}, {at(0, column).height, -1}}, 0, Relation::Equal, Strength::Required);
            }
            if (column == side - 1)
                solver.add({{cell.x, 1}, {cell.width, 1}}, -990, Relation::LessOrEqual, Strength::Required);
            if (row == side - 1)
                solver.add({{cell.y, 1}, {cell.height, 1}}, -990, Relation::LessOrEqual, Strength::Required);
        }
    }
    return placements;
}

// A vertical stack of labels, as a stack view makes it: each label's top
// 4 below the bottom of the one above, its height held at its text's height
// (strong against shrinking, weak against growing) and its width across a
// 320-point window.
template <typename Solver>
void buildLabelStack(Solver& solver, int count) {
    int previousTop = -1, previousHeight = -1;
    for (int i = 0; i < count; ++i) {
        const int top = solver.variable(), height = solver.variable(), left = solver.variable(),
                  width = solver.variable();
        if (i == 0) solver.add({{top, 1}}, 0, Relation::Equal, Strength::Required);
        else solver.add({{top, 1}, {previousTop, -1}, {previousHeight, -1}}, -4, Relation::Equal, Strength::Required);
        solver.add({{height, 1}}, -20.5, Relation::GreaterOrEqual, Strength::Strong);
        solver.add({{height, 1}}, -20.5, Relation::LessOrEqual, Strength::Weak);
        solver.add({{left, 1}}, 0, Relation::Equal, Strength::Required);
        solver.add({{left, 1}, {width, 1}}, -320, Relation::Equal, Strength::Required);
        previousTop = top;
        previousHeight = height;
    }
}

template <typename Solver>
void BM_Chain(benchmark::State& state) {
    for (auto _ : state) {
        Chain<Solver> chain(int(state.range(0)));
        chain.solver.update();
        benchmark::DoNotOptimize(chain.solver.value(chain.width[0]));
    }
}

template <typename Solver>
void BM_Grid(benchmark::State& state) {
    for (auto _ : state) {
        Solver solver;
        buildGrid(solver, int(state.range(0)));
        solver.update();
        benchmark::DoNotOptimize(solver.value(0));
    }
}

// The stack built from scratch and solved.
template <typename Solver>
void BM_LabelStack(benchmark::State& state) {
    for (auto _ : state) {
        Solver solver;
        buildLabelStack(solver, int(state.range(0)));
        solver.update();
        benchmark::DoNotOptimize(solver.value(0));
    }
}

// The placement of a cell in the middle of a grid taken out and put back,
// solved each time.
template <typename Solver>
void BM_GridRemoveAddUpdate(benchmark::State& state) {
    const int side = int(state.range(0));
    Solver solver;
    auto placements = buildGrid(solver, side);
    solver.update();
    const std::size_t middle = placements.size() / 2;
    // The variables of the cell placed and of the one to its left: four per
    // cell, in order, and one placement for every cell but the first of a row.
    const int row = int(middle) / (side - 1), column = int(middle) % (side - 1) + 1;
    const int cell = 4 * (row * side + column), previous = cell - 4;
    for (auto _ : state) {
        solver.remove(placements[middle]);
        placements[middle] =
            solver.add({{cell, 1}, {previous, -1}, {previous + 2, -1}}, -8, Relation::Equal, Strength::Required);
        solver.update();
        benchmark::DoNotOptimize(solver.value(cell));
    }
}

// A divider dragged across a chain of 200: the items left of it share its
// position, those right of it the rest; 1000 suggestions, each solved.
template <typename Solver>
void BM_Drag(benchmark::State& state) {
    constexpr int Count = 200;
    constexpr int Steps = 1000;
    Solver solver;
    std::vector<int> left, width;
    for (int i = 0; i < Count; ++i) {
        left.push_back(solver.variable());
        width.push_back(solver.variable());
    }
    solver.add({{left[0], 1}}, 0, Relation::Equal, Strength::Required);
    solver.add({{left[Count - 1], 1}, {width[Count - 1], 1}}, -1000, Relation::Equal, Strength::Required);
    for (int i = 0; i < Count; ++i) {
        solver.add({{width[i], 1}}, -1, Relation::GreaterOrEqual, Strength::Required);
        if (i == 0) continue;
        solver.add({{left[i], 1}, {left[i - 1], -1}, {width[i - 1], -1}}, 0, Relation::Equal, Strength::Required);
        solver.add({{width[i], 1}, {width[i - 1], -1}}, 0, Relation::Equal, Strength::Medium);
    }
    const int divider = left[Count / 2];
    solver.addEdit(divider, Strength::Strong);
    for (auto _ : state) {
        for (int step = 0; step < Steps; ++step) {
            solver.suggest(divider, 150 + step * 0.7);
            solver.update();
        }
        benchmark::DoNotOptimize(solver.value(width[0]));
    }
}

// One link in the middle of a chain of 200 taken out and put back, solved each time.
template <typename Solver>
void BM_RemoveAddUpdate(benchmark::State& state) {
    constexpr int Count = 200;
    Chain<Solver> chain(Count);
    chain.solver.update();
    const int middle = Count / 2;
    for (auto _ : state) {
        chain.solver.remove(chain.links[middle - 1]);
        chain.links[middle - 1] =
            chain.solver.add({{chain.left[middle], 1}, {chain.left[middle - 1], -1}, {chain.width[middle - 1], -1}}, 0,
                             Relation::Equal, Strength::Required);
        chain.solver.update();
        benchmark::DoNotOptimize(chain.solver.value(chain.width[0]));
    }
}

void chainSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("items")->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);
}

void gridSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("side")->Arg(5)->Arg(10)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);
}

void stackSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("labels")->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);
}

void editedGridSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("side")->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);
}

// Each case for the kit, then at once for kiwi, so that the two meet the
// machine in the same state even when its load changes during the run.
#ifdef ORVANE_HAVE_KIWI
#define ORVANE_COMPARE(name, settings)                                                                                 \
    BENCHMARK_TEMPLATE(name, KitSolver)->settings;                                                                     \
    BENCHMARK_TEMPLATE(name, KiwiSolver)->settings
#else
#define ORVANE_COMPARE(name, settings) BENCHMARK_TEMPLATE(name, KitSolver)->settings
#endif

ORVANE_COMPARE(BM_Chain, Apply(chainSizes));
ORVANE_COMPARE(BM_Grid, Apply(gridSizes));
ORVANE_COMPARE(BM_Drag, Unit(benchmark::kMillisecond));
ORVANE_COMPARE(BM_RemoveAddUpdate, Unit(benchmark::kMicrosecond));
ORVANE_COMPARE(BM_LabelStack, Apply(stackSizes));
ORVANE_COMPARE(BM_GridRemoveAddUpdate, Apply(editedGridSizes));

#ifndef ORVANE_HAVE_KIWI
void BM_KiwiComparison(benchmark::State& state) {
    state.SkipWithError("kiwi headers not found (set ORVANE_KIWI_INCLUDE_DIR): no comparison");
    for (auto _ : state) {}
}
BENCHMARK(BM_KiwiComparison);
#endif

} // namespace
