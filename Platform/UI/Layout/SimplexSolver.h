#pragma once

#include "Platform/UI/Layout/SolverConstraint.h"
#include "Platform/UI/Layout/SolverVariable.h"

#include <memory>

namespace ui {

// Incremental solver of linear equalities and inequalities with priorities
// (the Cassowary algorithm: a simplex tableau kept optimal while constraints
// come and go, and re-optimised by the dual simplex when edited variables
// are given new values).
//
// Required constraints (priority 1000) always hold. The others, 1 to 999,
// hold as far as they can: a constraint of higher priority always wins over
// any number of lower ones; among constraints of one priority the sum of
// their errors is as small as possible.
//
// Values reach the variables only through updateVariables().
class SimplexSolver {
public:
    static constexpr double RequiredPriority = 1000;

    SimplexSolver();
    ~SimplexSolver();
    SimplexSolver(SimplexSolver&&) noexcept;
    SimplexSolver& operator=(SimplexSolver&&) noexcept;
    SimplexSolver(const SimplexSolver&) = delete;
    SimplexSolver& operator=(const SimplexSolver&) = delete;

    // False, and the solver left as it was, when a required constraint
    // cannot hold together with the required ones present. Throws
    // foundation::Exception (InvalidArgumentException) for a null constraint,
    // one added twice or a priority outside 1...1000.
    bool addConstraint(const SolverConstraintPtr& constraint);
    // A constraint the solver does not have: nothing happens.
    void removeConstraint(const SolverConstraintPtr& constraint);
    bool hasConstraint(const SolverConstraintPtr& constraint) const;
    // Gives a constraint the solver holds a new constant, with the result of
    // removing it and adding it again, but at the cost of an edit: the rows
    // holding the constraint's marker shift and the dual simplex restores
    // feasibility. False, and the solver left as it was, when a required
    // constraint cannot hold with the new constant. Throws
    // foundation::Exception (InvalidArgumentException) for a constraint the
    // solver does not hold.
    bool setConstant(const SolverConstraintPtr& constraint, double constant);

    // Makes `variable` editable: it is held at the last suggested value (0
    // until the first suggestion) with `priority`, which must be 1...999.
    // Throws foundation::Exception (InvalidArgumentException) for a null
    // variable, one already edited or a priority out of range.
    void addEditVariable(const SolverVariablePtr& variable, double priority);
    // A variable that is not edited: nothing happens.
    void removeEditVariable(const SolverVariablePtr& variable);
    bool hasEditVariable(const SolverVariablePtr& variable) const;
    // Throws foundation::Exception (InvalidArgumentException) for a variable
    // that is not edited.
    void suggestValue(const SolverVariablePtr& variable, double value);

    // Writes the current solution into every variable the constraints use.
    void updateVariables();

    // Forgets every constraint and edit variable (the variables keep their values).
    void reset();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace ui
