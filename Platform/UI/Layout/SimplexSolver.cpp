#include "Platform/UI/Layout/SimplexSolver.h"

#include "Platform/Foundation/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

namespace {

// Coefficients and constants closer to zero than this are rounding noise.
constexpr double kEpsilon = 1e-8;

bool nearZero(double value) { return std::abs(value) < kEpsilon; }

// The unknowns of the tableau: a user's variable (External, unrestricted),
// or one the solver introduces, always >= 0: the slack of an inequality,
// the error of a non-required constraint, or the Dummy marking a required
// equality (which stays 0).
enum class SymbolType : std::uint8_t { External, Slack, Error, Dummy };

// A symbol's id (from 1, in creation order; 0: none) and type packed in one
// word, so that a row's cells stay small: merging rows is most of the work.
class Symbol {
public:
    Symbol() = default;
    Symbol(std::uint64_t id, SymbolType type) : bits_(id << 2 | std::uint64_t(type)) {}

    std::uint64_t id() const { return bits_ >> 2; }
    SymbolType type() const { return SymbolType(bits_ & 3); }
    bool isValid() const { return bits_ != 0; }
    bool isRestricted() const { return type() != SymbolType::External; }
    bool isPivotable() const { return type() == SymbolType::Slack || type() == SymbolType::Error; }

    // Ids are unique, so this orders by id.
    friend bool operator<(Symbol lhs, Symbol rhs) { return lhs.bits_ < rhs.bits_; }
    friend bool operator==(Symbol lhs, Symbol rhs) { return lhs.bits_ == rhs.bits_; }

private:
    std::uint64_t bits_ = 0;
};

struct Cell {
    Symbol symbol;
    double coefficient;
};

// Values by symbol in a vector sorted by symbol: iterated in the order a
// std::map would give (pivot choices, and so solutions, follow it), but
// over contiguous memory, as every pivot walks the whole tableau.
template <typename Value>
class SymbolMap {
public:
    using Entry = std::pair<Symbol, Value>;
    using iterator = typename std::vector<Entry>::iterator;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

    iterator find(Symbol symbol) {
        auto entry = lowerBound(symbol);
        return entry != entries_.end() && entry->first == symbol ? entry : entries_.end();
    }

    const_iterator find(Symbol symbol) const { return const_cast<SymbolMap*>(this)->find(symbol); }
    bool contains(Symbol symbol) const { return find(symbol) != end(); }

    // The value of `symbol`, made (value-initialised) when missing.
    Value& operator[](Symbol symbol) {
        auto entry = lowerBound(symbol);
        if (entry == entries_.end() || !(entry->first == symbol)) entry = entries_.emplace(entry, symbol, Value());
        return entry->second;
    }

    // `symbol` must not be there yet.
    void emplace(Symbol symbol, Value value) { entries_.emplace(lowerBound(symbol), symbol, std::move(value)); }
    void erase(iterator entry) { entries_.erase(entry); }
    void erase(Symbol symbol) {
        if (auto entry = find(symbol); entry != end()) erase(entry);
    }

private:
    iterator lowerBound(Symbol symbol) {
        return std::lower_bound(entries_.begin(), entries_.end(), symbol,
                                [](const Entry& entry, Symbol s) { return entry.first < s; });
    }

    std::vector<Entry> entries_;
};

// constant + sum of coefficient * symbol. As a row of the tableau it gives
// the value of its basic symbol in terms of the parametric ones (which are 0
// in the current solution, so the basic symbol's value is the constant).
// The cells are kept sorted by symbol, so rows combine by merging. A
// 64-bit summary of the symbols held (bit id mod 64) answers most "does
// this row hold the symbol?" questions of a pivot, which asks every row,
// without a search.
class Row {
public:
    static constexpr std::size_t SparseInsertRatio = 8;

    explicit Row(double constant = 0) : constant_(constant) {}

    double constant() const { return constant_; }
    const std::vector<Cell>& cells() const { return cells_; }

    double coefficientFor(Symbol symbol) const {
        if (!mayHold(symbol)) return 0;
        auto cell = find(symbol);
        return cell == cells_.end() || cell->symbol != symbol ? 0 : cell->coefficient;
    }

    void addConstant(double value) { constant_ += value; }

    void insert(Symbol symbol, double coefficient) {
        auto cell = find(symbol);
        if (cell == cells_.end() || cell->symbol != symbol) {
            if (nearZero(coefficient)) return;
            cells_.insert(cell, {symbol, coefficient});
            summary_ |= bitOf(symbol);
            return;
        }
        cell->coefficient += coefficient;
        if (nearZero(cell->coefficient)) cells_.erase(cell);
    }

    void insert(const Row& row, double multiplier) {
        constant_ += row.constant_ * multiplier;
        // A few cells into a long row: found by binary search, most of them
        // already there, rather than a pass over the whole row.
        if (row.cells_.size() * SparseInsertRatio < cells_.size()) {
            for (const Cell& cell : row.cells_) insert(cell.symbol, cell.coefficient * multiplier);
            return;
        }
        // Merged in place from the back, into room made at the end: rows
        // this size would otherwise cost an allocation (and, as the heap's
        // top shrinks and grows again, system calls) per substitution.
        const std::ptrdiff_t mineCount = std::ptrdiff_t(cells_.size());
        cells_.resize(cells_.size() + row.cells_.size());
        std::ptrdiff_t mine = mineCount - 1;
        std::ptrdiff_t theirs = std::ptrdiff_t(row.cells_.size()) - 1;
        std::ptrdiff_t out = std::ptrdiff_t(cells_.size()) - 1;
        while (theirs >= 0) {
            const Cell& their = row.cells_[theirs];
            if (mine >= 0 && their.symbol < cells_[mine].symbol) {
                cells_[out--] = cells_[mine--];
                continue;
            }
            double coefficient = their.coefficient * multiplier;
            if (mine >= 0 && cells_[mine].symbol == their.symbol) coefficient += cells_[mine--].coefficient;
            cells_[out--] = {their.symbol, coefficient};
            --theirs;
        }
        // Cells [0, mine] stayed where they were; the merged ones start
        // after a gap where symbols met. Close it, dropping cancelled cells.
        auto kept = cells_.begin() + (mine + 1);
        for (auto cell = cells_.begin() + (out + 1); cell != cells_.end(); ++cell)
            if (!nearZero(cell->coefficient)) *kept++ = *cell;
        cells_.erase(kept, cells_.end());
        summary_ = 0;
        for (const Cell& cell : cells_) summary_ |= bitOf(cell.symbol);
    }

    void remove(Symbol symbol) {
        if (!mayHold(symbol)) return;
        auto cell = find(symbol);
        if (cell != cells_.end() && cell->symbol == symbol) cells_.erase(cell);
    }

    void reverseSign() {
        constant_ = -constant_;
        for (auto& cell : cells_) cell.coefficient = -cell.coefficient;
    }

    // Read as 0 = constant + cells, rewrites the row as the value of
    // `symbol` in terms of the others.
    void solveFor(Symbol symbol) {
        auto cell = find(symbol);
        const double factor = -1.0 / cell->coefficient;
        cells_.erase(cell);
        constant_ *= factor;
        for (auto& other : cells_) other.coefficient *= factor;
    }

    // Rewrites the row of basic symbol `basic` as the row of `symbol`.
    void solveFor(Symbol basic, Symbol symbol) {
        insert(basic, -1.0);
        solveFor(symbol);
    }

    // Replaces `symbol` by the terms of its row.
    void substitute(Symbol symbol, const Row& row) {
        if (!mayHold(symbol)) return;
        auto cell = find(symbol);
        if (cell == cells_.end() || cell->symbol != symbol) return;
        const double coefficient = cell->coefficient;
        cells_.erase(cell);
        insert(row, coefficient);
    }

private:
    static std::uint64_t bitOf(Symbol symbol) { return std::uint64_t(1) << (symbol.id() & 63); }
    bool mayHold(Symbol symbol) const { return (summary_ & bitOf(symbol)) != 0; }

    std::vector<Cell>::iterator find(Symbol symbol) {
        return std::lower_bound(cells_.begin(), cells_.end(), symbol,
                                [](const Cell& cell, Symbol s) { return cell.symbol < s; });
    }

    std::vector<Cell>::const_iterator find(Symbol symbol) const {
        return std::lower_bound(cells_.begin(), cells_.end(), symbol,
                                [](const Cell& cell, Symbol s) { return cell.symbol < s; });
    }

    double constant_;
    std::vector<Cell> cells_;
    std::uint64_t summary_ = 0; // every symbol held has its bit set
};

// The objective's coefficient of one symbol: a real number per priority,
// ordered lexicographically from the highest priority down.
//
// Priorities are not turned into numeric weights (say, growing
// exponentially with the priority): for a higher priority to beat any number
// of lower ones, the weights would have to span far more than the 16 digits
// of a double, and the lower priorities' share of a coefficient would be lost
// in rounding as soon as the higher ones cancel out. Keeping one component
// per priority makes "a higher priority wins" exact; an objective only holds
// the few priorities its constraints use.
class Weight {
public:
    static Weight of(double priority, double value) {
        Weight weight;
        weight.add(priority, value);
        return weight;
    }

    bool isZero() const { return levels_.empty(); }

    // -1, 0 or 1: the sign of the highest priority's component.
    int sign() const {
        if (levels_.empty()) return 0;
        return levels_.front().value < 0 ? -1 : 1;
    }

    void addScaled(const Weight& other, double factor) {
        for (const auto& level : other.levels_) add(level.priority, level.value * factor);
    }

    // Whether this / divisor < other / otherDivisor (both divisors > 0):
    // the sign of the difference's highest component, components within
    // rounding noise of zero counting as zero. Walks both level lists
    // together rather than building the difference.
    bool ratioLess(double divisor, const Weight& other, double otherDivisor) const {
        auto mine = levels_.begin();
        auto theirs = other.levels_.begin();
        while (mine != levels_.end() || theirs != other.levels_.end()) {
            double priority;
            if (theirs == other.levels_.end() || (mine != levels_.end() && mine->priority > theirs->priority))
                priority = mine->priority;
            else priority = theirs->priority;
            const double x =
                mine != levels_.end() && mine->priority == priority ? (mine++)->value * (1.0 / divisor) : 0.0;
            const double y = theirs != other.levels_.end() && theirs->priority == priority
                                 ? (theirs++)->value * (-1.0 / otherDivisor)
                                 : -0.0;
            const double difference = nearZero(x) ? y : x + y;
            if (!nearZero(difference)) return difference < 0;
        }
        return false;
    }

private:
    struct Level {
        double priority;
        double value;
    };

    void add(double priority, double value) {
        auto level = levels_.begin();
        while (level != levels_.end() && level->priority > priority) ++level;
        if (level == levels_.end() || level->priority != priority) {
            if (!nearZero(value)) levels_.insert(level, {priority, value});
            return;
        }
        level->value += value;
        if (nearZero(level->value)) levels_.erase(level);
    }

    std::vector<Level> levels_; // highest priority first, no zero components
};

// The sum of the weighted errors the solver minimises, in terms of the
// parametric symbols (its constant does not matter and is not kept).
class Objective {
public:
    const SymbolMap<Weight>& cells() const { return cells_; }

    Weight coefficientFor(Symbol symbol) const {
        auto cell = cells_.find(symbol);
        return cell == cells_.end() ? Weight() : cell->second;
    }

    void insert(Symbol symbol, const Weight& weight, double multiplier) {
        Weight& cell = cells_[symbol];
        cell.addScaled(weight, multiplier);
        if (cell.isZero()) cells_.erase(symbol);
    }

    void insert(const Row& row, const Weight& weight, double multiplier) {
        for (const auto& cell : row.cells()) insert(cell.symbol, weight, cell.coefficient * multiplier);
    }

    void remove(Symbol symbol) { cells_.erase(symbol); }

    void substitute(Symbol symbol, const Row& row) {
        auto cell = cells_.find(symbol);
        if (cell == cells_.end()) return;
        const Weight weight = cell->second;
        cells_.erase(cell);
        insert(row, weight, 1.0);
    }

private:
    SymbolMap<Weight> cells_;
};

// The symbol to bring into the basis to lower an objective: the one with
// the most negative coefficient (few pivots), or, with `firstNegative`, the
// first one in creation order with a negative coefficient (Bland's rule,
// which cannot cycle on a degenerate vertex).
std::optional<Symbol> enteringSymbol(const Objective& objective, bool firstNegative) {
    std::optional<Symbol> best;
    const Weight* bestWeight = nullptr;
    for (const auto& [symbol, weight] : objective.cells()) {
        if (symbol.type() == SymbolType::Dummy || weight.sign() >= 0) continue;
        if (firstNegative) return symbol;
        if (!best || weight.ratioLess(1.0, *bestWeight, 1.0)) {
            best = symbol;
            bestWeight = &weight;
        }
    }
    return best;
}

std::optional<Symbol> enteringSymbol(const Row& objective, bool firstNegative) {
    std::optional<Symbol> best;
    double bestCoefficient = 0;
    for (const auto& cell : objective.cells()) {
        if (cell.symbol.type() == SymbolType::Dummy || cell.coefficient >= 0) continue;
        if (firstNegative) return cell.symbol;
        if (cell.coefficient < bestCoefficient) {
            best = cell.symbol;
            bestCoefficient = cell.coefficient;
        }
    }
    return best;
}

bool hasOnlyDummies(const Row& row) {
    for (const auto& cell : row.cells()) {
        if (cell.symbol.type() != SymbolType::Dummy) return false;
    }
    return true;
}

std::optional<Symbol> anyPivotableSymbol(const Row& row) {
    for (const auto& cell : row.cells()) {
        if (cell.symbol.isPivotable()) return cell.symbol;
    }
    return std::nullopt;
}

} // namespace

struct SimplexSolver::State {
    // The symbols a constraint brought in: `marker` identifies its row
    // (slack, dummy or first error), `other` is its second error or slack.
    struct Tag {
        Symbol marker;
        Symbol other;
    };

    struct ConstraintInfo {
        SolverConstraintPtr constraint;
        Tag tag;
    };

    struct VariableInfo {
        SolverVariablePtr variable;
        Symbol symbol;
        int useCount = 0; // constraints using the variable
    };

    struct EditInfo {
        SolverConstraintPtr constraint;
        double value = 0;
    };

    std::map<const SolverConstraint*, ConstraintInfo> constraints;
    std::map<const SolverVariable*, VariableInfo> variables;
    std::map<const SolverVariable*, EditInfo> edits;
    SymbolMap<Row> rows; // basic symbol -> its row
    Objective objective;
    std::optional<Row> artificial; // objective of the phase finding a feasible row
    std::vector<Symbol> infeasibleRows;
    std::uint64_t lastSymbolId = 0;

    Symbol newSymbol(SymbolType type) { return {++lastSymbolId, type}; }
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Rows go oldest first. The newest lie at the top of the heap: freed
    // first, each would hand memory back to the system on its own (glibc
    // trims whenever a free reaches the top), a cost that can outweigh
    // building the tableau.
    ~State() {
        for (auto& entry : rows) entry.second = Row();
    }

    Symbol symbolFor(const SolverVariablePtr& variable) {
        auto found = variables.find(variable.get());
        if (found != variables.end()) return found->second.symbol;
        const Symbol symbol = newSymbol(SymbolType::External);
        variables.emplace(variable.get(), VariableInfo{variable, symbol});
        return symbol;
    }

    void retainVariables(const LinearExpression& expression) {
        for (const auto& term : expression.terms()) ++variables.at(term.variable.get()).useCount;
    }

    void releaseVariables(const LinearExpression& expression) {
        for (const auto& term : expression.terms()) {
            auto found = variables.find(term.variable.get());
            if (found != variables.end() && --found->second.useCount <= 0) forgetVariable(found);
        }
    }

    // After a refused constraint: forgets the variables only it brought in.
    void forgetUnusedVariables(const LinearExpression& expression) {
        for (const auto& term : expression.terms()) {
            auto found = variables.find(term.variable.get());
            if (found != variables.end() && found->second.useCount <= 0) forgetVariable(found);
        }
    }

    // A variable no constraint uses any more no longer appears in the
    // tableau but as rounding noise; it keeps its last value. (In the rare
    // case it is still basic, it stays, unused.)
    void forgetVariable(std::map<const SolverVariable*, VariableInfo>::iterator variable) {
        const Symbol symbol = variable->second.symbol;
        if (rows.contains(symbol)) return;
        for (auto& entry : rows) entry.second.remove(symbol);
        objective.remove(symbol);
        variables.erase(variable);
    }

    // The constraint's row, its variables replaced by their rows where
    // basic, with the slack, error and dummy symbols it needs, its errors
    // added to the objective, and a constant >= 0.
    Row createRow(const SolverConstraint& constraint, Tag& tag) {
        const LinearExpression& expression = constraint.expression();
        Row row(expression.constant());
        for (const auto& term : expression.terms()) {
            const Symbol symbol = symbolFor(term.variable);
            auto basic = rows.find(symbol);
            if (basic != rows.end()) row.insert(basic->second, term.coefficient);
            else row.insert(symbol, term.coefficient);
        }

        const bool required = constraint.isRequired();
        const Weight weight = Weight::of(constraint.priority(), 1.0);
        if (constraint.relation() == SolverRelation::Equal) {
            if (required) {
                tag.marker = newSymbol(SymbolType::Dummy);
                row.insert(tag.marker, 1.0);
            } else {
                // expression = plus - minus
                tag.marker = newSymbol(SymbolType::Error);
                tag.other = newSymbol(SymbolType::Error);
                row.insert(tag.marker, -1.0);
                row.insert(tag.other, 1.0);
                objective.insert(tag.marker, weight, 1.0);
                objective.insert(tag.other, weight, 1.0);
            }
        } else {
            // expression <= 0: expression + slack = 0; >= 0: expression - slack = 0,
            // each with an error that lets a non-required one give way.
            const double sign = constraint.relation() == SolverRelation::LessThanOrEqual ? 1.0 : -1.0;
            tag.marker = newSymbol(SymbolType::Slack);
            row.insert(tag.marker, sign);
            if (!required) {
                tag.other = newSymbol(SymbolType::Error);
                row.insert(tag.other, -sign);
                objective.insert(tag.other, weight, 1.0);
            }
        }

        if (row.constant() < 0) row.reverseSign();
        return row;
    }

    // The symbol to make basic in a new row without losing feasibility: an
    // unrestricted variable (best a new one, which no other row holds, so
    // the tableau stays as sparse as it is), else a new slack or error that
    // comes out >= 0.
    static Symbol chooseSubject(const Row& row, const Tag& tag, std::uint64_t firstNewId) {
        Symbol external;
        for (const auto& cell : row.cells()) {
            if (cell.symbol.type() != SymbolType::External) continue;
            if (cell.symbol.id() >= firstNewId) return cell.symbol;
            if (!external.isValid()) external = cell.symbol;
        }
        if (external.isValid()) return external;
        for (const Symbol symbol : {tag.marker, tag.other}) {
            if (symbol.isPivotable() && row.coefficientFor(symbol) < 0) return symbol;
        }
        return {};
    }

    bool add(const SolverConstraintPtr& constraint) {
        const std::uint64_t firstNewId = lastSymbolId + 1;
        Tag tag;
        Row row = createRow(*constraint, tag);
        Symbol subject = chooseSubject(row, tag, firstNewId);
        if (!subject.isValid() && hasOnlyDummies(row)) {
            // Only required equalities left: either redundant or contradictory.
            if (!nearZero(row.constant())) {
                forgetUnusedVariables(constraint->expression());
                return false;
            }
            subject = tag.marker;
        }

        if (subject.isValid()) {
            row.solveFor(subject);
            // A symbol this constraint brought in is in no other row yet.
            if (subject.id() < firstNewId) substitute(subject, row);
            else substituteInObjectives(subject, row);
            rows.emplace(subject, std::move(row));
        } else if (!addWithArtificialVariable(std::move(row))) {
            forgetUnusedVariables(constraint->expression());
            return false;
        }

        constraints.emplace(constraint.get(), ConstraintInfo{constraint, tag});
        retainVariables(constraint->expression());
        optimize(objective);
        return true;
    }

    // Finds whether a row without a feasible subject can hold: minimises an
    // artificial variable standing for it. Only required constraints get
    // here (the others always have a subject). While the artificial
    // variable stays basic, no other row takes up the new row's symbols, so
    // when the row cannot hold, dropping it leaves the old constraints (in
    // pivoted form) and the objective is optimised again.
    bool addWithArtificialVariable(Row row) {
        const Symbol artificialSymbol = newSymbol(SymbolType::Slack);
        rows.emplace(artificialSymbol, row);
        artificial = std::move(row);
        optimize(*artificial);
        bool added = nearZero(artificial->constant());
        artificial.reset();

        auto artificialRow = rows.find(artificialSymbol);
        // A basic symbol is in no other row: only a pivot spreads it.
        bool spread = artificialRow == rows.end();
        if (artificialRow != rows.end()) {
            Row remaining = std::move(artificialRow->second);
            rows.erase(artificialRow);
            if (added && !remaining.cells().empty()) {
                if (auto entering = anyPivotableSymbol(remaining)) {
                    remaining.solveFor(artificialSymbol, *entering);
                    substitute(*entering, remaining);
                    spread = true;
                    rows.emplace(*entering, std::move(remaining));
                } else {
                    added = false;
                }
            }
        }
        if (spread)
            for (auto& entry : rows) entry.second.remove(artificialSymbol);
        objective.remove(artificialSymbol);
        if (!added) optimize(objective);
        return added;
    }

    void remove(const SolverConstraint* constraint) {
        auto found = constraints.find(constraint);
        if (found == constraints.end()) return;
        const ConstraintInfo info = found->second;
        constraints.erase(found);

        removeErrorsFromObjective(*info.constraint, info.tag);
        auto markerRow = rows.find(info.tag.marker);
        if (markerRow != rows.end()) {
            rows.erase(markerRow);
        } else if (auto leaving = markerLeavingRow(info.tag.marker)) {
            // Make the marker basic, then drop its row: that takes the
            // constraint's equation out of the tableau.
            auto leavingRow = rows.find(*leaving);
            Row row = std::move(leavingRow->second);
            rows.erase(leavingRow);
            row.solveFor(*leaving, info.tag.marker);
            substitute(info.tag.marker, row);
        }
        optimize(objective);
        releaseVariables(info.constraint->expression());
    }

    void removeErrorsFromObjective(const SolverConstraint& constraint, const Tag& tag) {
        const Weight weight = Weight::of(constraint.priority(), 1.0);
        for (const Symbol symbol : {tag.marker, tag.other}) {
            if (symbol.type() != SymbolType::Error) continue;
            auto row = rows.find(symbol);
            if (row != rows.end()) objective.insert(row->second, weight, -1.0);
            else objective.insert(symbol, weight, -1.0);
        }
    }

    // The row to pivot a parametric marker into, keeping the solution
    // feasible: the tightest restricted row, else any row holding it.
    std::optional<Symbol> markerLeavingRow(Symbol marker) const {
        double negativeRatio = 0;
        double positiveRatio = 0;
        std::optional<Symbol> negative;
        std::optional<Symbol> positive;
        std::optional<Symbol> unrestricted;
        for (const auto& [basic, row] : rows) {
            const double coefficient = row.coefficientFor(marker);
            if (coefficient == 0) continue;
            if (!basic.isRestricted()) {
                unrestricted = basic;
            } else if (coefficient < 0) {
                const double ratio = -row.constant() / coefficient;
                if (!negative || ratio < negativeRatio) {
                    negativeRatio = ratio;
                    negative = basic;
                }
            } else {
                const double ratio = row.constant() / coefficient;
                if (!positive || ratio < positiveRatio) {
                    positiveRatio = ratio;
                    positive = basic;
                }
            }
        }
        if (negative) return negative;
        if (positive) return positive;
        return unrestricted;
    }

    // Replaces `symbol`, which has just become basic with `row`, everywhere.
    void substitute(Symbol symbol, const Row& row) {
        for (auto& [basic, other] : rows) {
            other.substitute(symbol, row);
            if (basic.isRestricted() && other.constant() < 0) infeasibleRows.push_back(basic);
        }
        substituteInObjectives(symbol, row);
    }

    void substituteInObjectives(Symbol symbol, const Row& row) {
        objective.substitute(symbol, row);
        if (artificial) artificial->substitute(symbol, row);
    }

    void pivot(Symbol leaving, Symbol entering) {
        auto leavingRow = rows.find(leaving);
        Row row = std::move(leavingRow->second);
        rows.erase(leavingRow);
        row.solveFor(leaving, entering);
        substitute(entering, row);
        rows.emplace(entering, std::move(row));
    }

    // Primal simplex: lowers the objective while the solution stays feasible.
    // After a run of pivots that do not move the solution, it turns to
    // Bland's rule until one does.
    template <typename ObjectiveType>
    void optimize(const ObjectiveType& target) {
        constexpr int DegeneratePivotsBeforeBland = 50;
        int degeneratePivots = 0;
        while (auto entering = enteringSymbol(target, degeneratePivots >= DegeneratePivotsBeforeBland)) {
            auto leaving = primalLeavingRow(*entering);
            if (!leaving) return; // unbounded; cannot happen with errors >= 0
            if (nearZero(rows.find(*leaving)->second.constant())) ++degeneratePivots;
            else degeneratePivots = 0;
            pivot(*leaving, *entering);
        }
    }

    std::optional<Symbol> primalLeavingRow(Symbol entering) const {
        double bestRatio = 0;
        std::optional<Symbol> best;
        for (const auto& [basic, row] : rows) {
            if (!basic.isRestricted()) continue;
            const double coefficient = row.coefficientFor(entering);
            if (coefficient >= 0) continue;
            const double ratio = -row.constant() / coefficient;
            if (!best || ratio < bestRatio) {
                bestRatio = ratio;
                best = basic;
            }
        }
        return best;
    }

    // Dual simplex: the objective is optimal but some restricted symbols
    // went negative after an edit; pivots them out, keeping optimality.
    void dualOptimize() {
        while (!infeasibleRows.empty()) {
            const Symbol leaving = infeasibleRows.back();
            infeasibleRows.pop_back();
            auto row = rows.find(leaving);
            if (row == rows.end() || row->second.constant() >= 0 || nearZero(row->second.constant())) continue;
            if (auto entering = dualEnteringSymbol(row->second)) pivot(leaving, *entering);
        }
    }

    std::optional<Symbol> dualEnteringSymbol(const Row& row) const {
        std::optional<Symbol> best;
        Weight bestWeight;
        double bestCoefficient = 1;
        for (const auto& cell : row.cells()) {
            if (cell.coefficient <= 0 || cell.symbol.type() == SymbolType::Dummy) continue;
            const Weight weight = objective.coefficientFor(cell.symbol);
            if (!best || weight.ratioLess(cell.coefficient, bestWeight, bestCoefficient)) {
                best = cell.symbol;
                bestWeight = weight;
                bestCoefficient = cell.coefficient;
            }
        }
        return best;
    }

    // The coefficient a constraint's marker takes in its row (before any
    // change of sign): how a change of the constant reaches the marker.
    static double markerCoefficient(const SolverConstraint& constraint) {
        switch (constraint.relation()) {
        case SolverRelation::LessThanOrEqual: return 1.0;
        case SolverRelation::GreaterThanOrEqual: return -1.0;
        case SolverRelation::Equal: break;
        }
        return constraint.isRequired() ? 1.0 : -1.0;
    }

    // Adds `delta` to the constant of a non-required constraint. With c + s*m
    // in its row, the new tableau is the old one with the marker m read as
    // m' + delta/s: the marker's row or the rows holding it shift, and the
    // dual simplex pivots out what went negative.
    void shiftConstant(const SolverConstraint& constraint, const Tag& tag, double delta) {
        if (delta == 0) return;
        const double shift = delta / markerCoefficient(constraint);
        if (auto marker = rows.find(tag.marker); marker != rows.end()) {
            marker->second.addConstant(-shift);
            if (marker->second.constant() < 0) infeasibleRows.push_back(tag.marker);
        } else {
            for (auto& [basic, row] : rows) {
                const double coefficient = row.coefficientFor(tag.marker);
                if (coefficient == 0) continue;
                row.addConstant(coefficient * shift);
                if (basic.isRestricted() && row.constant() < 0) infeasibleRows.push_back(basic);
            }
        }
        dualOptimize();
    }

    // An edit holds `variable - value == 0`: a new value is a new constant.
    void suggest(EditInfo& edit, double value) {
        const double delta = value - edit.value;
        edit.value = value;
        const ConstraintInfo& info = constraints.at(edit.constraint.get());
        shiftConstant(*info.constraint, info.tag, -delta);
    }

    bool setConstant(const SolverConstraintPtr& constraint, double constant) {
        const double previous = constraint->expression_.constant();
        if (constant == previous) return true;
        const ConstraintInfo& info = constraints.at(constraint.get());
        if (!constraint->isRequired()) {
            constraint->expression_.addConstant(constant - previous);
            shiftConstant(*constraint, info.tag, constant - previous);
            return true;
        }
        // A required constraint may not hold with its new constant: add it
        // anew, which refuses it cleanly, and put the old one back if so.
        remove(constraint.get());
        constraint->expression_.addConstant(constant - previous);
        if (add(constraint)) return true;
        constraint->expression_.addConstant(previous - constant);
        add(constraint);
        return false;
    }
};

namespace {

void checkPriority(double priority, double maximum, const char* call) {
    if (!(priority >= 1 && priority <= maximum)) {
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    std::string(call) + ": priority " + std::to_string(priority) + " out of range");
    }
}

} // namespace

SimplexSolver::SimplexSolver() : state_(std::make_unique<State>()) {}

SimplexSolver::~SimplexSolver() = default;
SimplexSolver::SimplexSolver(SimplexSolver&&) noexcept = default;
SimplexSolver& SimplexSolver::operator=(SimplexSolver&&) noexcept = default;

bool SimplexSolver::addConstraint(const SolverConstraintPtr& constraint) {
    if (!constraint)
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "SimplexSolver::addConstraint: null constraint");
    if (hasConstraint(constraint))
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "SimplexSolver::addConstraint: constraint added twice");
    checkPriority(constraint->priority(), RequiredPriority, "SimplexSolver::addConstraint");
    return state_->add(constraint);
}

void SimplexSolver::removeConstraint(const SolverConstraintPtr& constraint) { state_->remove(constraint.get()); }

bool SimplexSolver::setConstant(const SolverConstraintPtr& constraint, double constant) {
    if (!hasConstraint(constraint))
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "SimplexSolver::setConstant: constraint not in the solver");
    return state_->setConstant(constraint, constant);
}

bool SimplexSolver::hasConstraint(const SolverConstraintPtr& constraint) const {
    return state_->constraints.count(constraint.get()) > 0;
}

void SimplexSolver::addEditVariable(const SolverVariablePtr& variable, double priority) {
    if (!variable)
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "SimplexSolver::addEditVariable: null variable");
    if (hasEditVariable(variable))
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "SimplexSolver::addEditVariable: variable already edited");
    checkPriority(priority, RequiredPriority - 1, "SimplexSolver::addEditVariable");
    auto constraint = std::make_shared<SolverConstraint>(LinearExpression(variable), SolverRelation::Equal, priority);
    state_->add(constraint); // a non-required constraint always goes in
    state_->edits.emplace(variable.get(), State::EditInfo{constraint, 0});
}

void SimplexSolver::removeEditVariable(const SolverVariablePtr& variable) {
    auto edit = state_->edits.find(variable.get());
    if (edit == state_->edits.end()) return;
    const SolverConstraintPtr constraint = edit->second.constraint;
    state_->edits.erase(edit);
    state_->remove(constraint.get());
}

bool SimplexSolver::hasEditVariable(const SolverVariablePtr& variable) const {
    return state_->edits.count(variable.get()) > 0;
}

void SimplexSolver::suggestValue(const SolverVariablePtr& variable, double value) {
    auto edit = state_->edits.find(variable.get());
    if (edit == state_->edits.end())
        throw foundation::Exception(foundation::InvalidArgumentException,
                                    "SimplexSolver::suggestValue: variable is not edited");
    state_->suggest(edit->second, value);
}

void SimplexSolver::updateVariables() {
    for (auto& [key, info] : state_->variables) {
        auto row = state_->rows.find(info.symbol);
        const double value = row == state_->rows.end() ? 0.0 : row->second.constant();
        info.variable->setValue(value == 0 ? 0.0 : value); // no -0
    }
}

void SimplexSolver::reset() { state_ = std::make_unique<State>(); }

} // namespace ui
