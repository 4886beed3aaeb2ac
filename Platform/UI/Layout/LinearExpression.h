#pragma once

#include "Platform/UI/Layout/SolverVariable.h"

#include <vector>

namespace ui {

// One term of a linear expression: coefficient * variable.
struct LinearTerm {
    SolverVariablePtr variable;
    double coefficient = 1;
};

// constant + sum of coefficient * variable, each variable appearing at most
// once (adding a variable again adds to its coefficient; a term whose
// coefficient cancels out is dropped).
class LinearExpression {
public:
    LinearExpression(double constant = 0);
    LinearExpression(const SolverVariablePtr& variable, double coefficient = 1, double constant = 0);

    LinearExpression& addVariable(const SolverVariablePtr& variable, double coefficient = 1);
    LinearExpression& addExpression(const LinearExpression& expression, double multiplier = 1);
    LinearExpression& addConstant(double constant);

    double constant() const { return constant_; }
    const std::vector<LinearTerm>& terms() const { return terms_; }
    // The coefficient of `variable`, 0 when it does not appear.
    double coefficientFor(const SolverVariablePtr& variable) const;
    // The expression evaluated with the variables' current values.
    double value() const;

private:
    std::vector<LinearTerm> terms_;
    double constant_ = 0;
};

LinearExpression operator+(LinearExpression lhs, const LinearExpression& rhs);
LinearExpression operator-(LinearExpression lhs, const LinearExpression& rhs);
LinearExpression operator+(LinearExpression lhs, double rhs);
LinearExpression operator-(LinearExpression lhs, double rhs);
LinearExpression operator+(double lhs, const LinearExpression& rhs);
LinearExpression operator-(double lhs, const LinearExpression& rhs);
LinearExpression operator*(const LinearExpression& lhs, double rhs);
LinearExpression operator*(double lhs, const LinearExpression& rhs);
LinearExpression operator-(const LinearExpression& expression);

} // namespace ui
