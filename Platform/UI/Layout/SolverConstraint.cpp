/*
 * Keeps a constraint's parts as given, with no range check here.
 */
#include "Platform/UI/Layout/SolverConstraint.h"

#include "Platform/UI/Layout/SimplexSolver.h"

#include <utility>

namespace ui {

SolverConstraint::SolverConstraint(LinearExpression expression, SolverRelation relation, double priority)
    : expression_(std::move(expression)), relation_(relation), priority_(priority) {}

// Compares with >=, so 1000 counts as required and 999.5 does not.
bool SolverConstraint::isRequired() const { return priority_ >= SimplexSolver::RequiredPriority; }

} // namespace ui
