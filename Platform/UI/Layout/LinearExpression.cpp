/*
 * Builds and evaluates linear sums of solver variables plus a constant. Terms enter through
 * addVariable alone, which merges repeats and drops those that cancel, so the other methods can
 * count on non-null variables that appear once. The operators work on copies or new expressions
 * and reduce to addExpression and addConstant, leaving their operands unchanged.
 */
#include "Platform/UI/Layout/LinearExpression.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Coefficients smaller than this are cancellation leftovers, not terms.
constexpr double kEpsilon = 1e-8;

} // namespace

LinearExpression::LinearExpression(double constant) : constant_(constant) {}

LinearExpression::LinearExpression(const SolverVariablePtr& variable, double coefficient, double constant)
    : constant_(constant) {
    addVariable(variable, coefficient);
}

LinearExpression& LinearExpression::addVariable(const SolverVariablePtr& variable, double coefficient) {
    if (!variable) return *this;
    // Variables match by pointer, not by value: two variables that hold equal numbers stay
    // separate terms.
    auto term = std::find_if(terms_.begin(), terms_.end(), [&](const LinearTerm& t) { return t.variable == variable; });
    if (term == terms_.end()) {
        if (std::abs(coefficient) >= kEpsilon) terms_.push_back({variable, coefficient});
        return *this;
    }
    term->coefficient += coefficient;
    // Rounding rarely cancels to an exact zero: 0.1 + 0.2 - 0.3 leaves about 5.6e-17, which would
    // otherwise stay as a term.
    if (std::abs(term->coefficient) < kEpsilon) terms_.erase(term);
    return *this;
}

LinearExpression& LinearExpression::addExpression(const LinearExpression& expression, double multiplier) {
    // Copy first: `expression` may be this one.
    const auto terms = expression.terms_;
    const double constant = expression.constant_;
    // The threshold applies to the product, so a new term of 1e-5 scaled by 1e-4 is not added; the
    // constant has no such cutoff.
    for (const auto& term : terms) addVariable(term.variable, term.coefficient * multiplier);
    constant_ += constant * multiplier;
    return *this;
}

LinearExpression& LinearExpression::addConstant(double constant) {
    constant_ += constant;
    return *this;
}

double LinearExpression::coefficientFor(const SolverVariablePtr& variable) const {
    for (const auto& term : terms_) {
        if (term.variable == variable) return term.coefficient;
    }
    return 0;
}

double LinearExpression::value() const {
    double result = constant_;
    for (const auto& term : terms_) result += term.coefficient * term.variable->value();
    return result;
}

LinearExpression operator+(LinearExpression lhs, const LinearExpression& rhs) {
    lhs.addExpression(rhs);
    return lhs;
}

LinearExpression operator-(LinearExpression lhs, const LinearExpression& rhs) {
    lhs.addExpression(rhs, -1);
    return lhs;
}

LinearExpression operator+(LinearExpression lhs, double rhs) {
    lhs.addConstant(rhs);
    return lhs;
}

LinearExpression operator-(LinearExpression lhs, double rhs) {
    lhs.addConstant(-rhs);
    return lhs;
}

LinearExpression operator+(double lhs, const LinearExpression& rhs) { return rhs + lhs; }

// Negates first, then adds: 10 - (2x + 3) becomes -2x - 3 + 10, that is -2x + 7.
LinearExpression operator-(double lhs, const LinearExpression& rhs) { return -rhs + lhs; }

LinearExpression operator*(const LinearExpression& lhs, double rhs) {
    // Starts from an empty expression, so a factor of 0 leaves no terms; the result is copied out
    // before the temporary ends.
    return LinearExpression().addExpression(lhs, rhs);
}

LinearExpression operator*(double lhs, const LinearExpression& rhs) { return rhs * lhs; }

LinearExpression operator-(const LinearExpression& expression) { return expression * -1; }

} // namespace ui
