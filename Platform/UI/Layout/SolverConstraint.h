#pragma once

#include "Platform/UI/Layout/LinearExpression.h"

#include <memory>

namespace ui {

enum class SolverRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

class SimplexSolver;

// `expression relation 0` with a priority from 1 to 1000 (1000: required).
// The solver knows a constraint by its identity. Only the solver holding it
// changes it, and only its constant (SimplexSolver::setConstant).
class SolverConstraint {
public:
    SolverConstraint(LinearExpression expression, SolverRelation relation, double priority = 1000);

    const LinearExpression& expression() const { return expression_; }
    SolverRelation relation() const { return relation_; }
    double priority() const { return priority_; }
    bool isRequired() const;

private:
    friend class SimplexSolver;

    LinearExpression expression_;
    SolverRelation relation_;
    double priority_;
};

using SolverConstraintPtr = std::shared_ptr<SolverConstraint>;

} // namespace ui
