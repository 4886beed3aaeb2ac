/*
 * Checks a linear constraint solver in two ways: against small systems whose solutions were worked
 * out by hand, and against random two-variable systems whose best result is found by brute force.
 * A test adds constraints or edits, calls `updateVariables()` to write the solution into the
 * variables, and only then reads their values. The hand-made tests share one fixture with a solver
 * and three variables, and tests that run through a table of independent cases reset the solver
 * before each one. The random tests keep their own list of what the solver should hold and compare
 * the errors at each priority, not the coordinates.
 */
#include "Platform/UI/Layout/SimplexSolver.h"

#include "Platform/Foundation/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <vector>

using ui::LinearExpression;
using ui::SimplexSolver;
using ui::SolverConstraint;
using ui::SolverConstraintPtr;
using ui::SolverRelation;
using ui::SolverVariable;
using ui::SolverVariablePtr;

namespace {

constexpr double kRequired = SimplexSolver::RequiredPriority;

// Moves everything to one side, so the relation is against 0: `equal(X, 10)` becomes x - 10 = 0.
// Each call makes a new constraint object, so a test that wants to remove a constraint later must
// keep the returned pointer.
SolverConstraintPtr equal(const LinearExpression& lhs, const LinearExpression& rhs, double priority = kRequired) {
    return std::make_shared<SolverConstraint>(lhs - rhs, SolverRelation::Equal, priority);
}

SolverConstraintPtr lessOrEqual(const LinearExpression& lhs, const LinearExpression& rhs, double priority = kRequired) {
    return std::make_shared<SolverConstraint>(lhs - rhs, SolverRelation::LessThanOrEqual, priority);
}

// The sides keep their order here too: X >= 10 is held as x - 10 >= 0, not turned round into a <=
// constraint, so both inequality relations get exercised.
SolverConstraintPtr greaterOrEqual(const LinearExpression& lhs, const LinearExpression& rhs,
                                   double priority = kRequired) {
    return std::make_shared<SolverConstraint>(lhs - rhs, SolverRelation::GreaterThanOrEqual, priority);
}

// GoogleTest builds a new fixture for each test, so nothing carries over between tests. Within one
// test the solver and the variable values persist.
class SimplexSolverTest : public ::testing::Test {
protected:
    SimplexSolver solver;
    SolverVariablePtr x = std::make_shared<SolverVariable>("x");
    SolverVariablePtr y = std::make_shared<SolverVariable>("y");
    SolverVariablePtr z = std::make_shared<SolverVariable>("z");

    // A failed ASSERT returns from this helper only. The remaining constraints and
    // `updateVariables()` are then skipped, while the calling test carries on with whatever values
    // the variables had.
    void add(const std::vector<SolverConstraintPtr>& constraints) {
        for (const auto& constraint : constraints) ASSERT_TRUE(solver.addConstraint(constraint));
        solver.updateVariables();
    }

    void expectValues(double xValue, double yValue, double zValue) {
        EXPECT_NEAR(x->value(), xValue, 1e-9);
        EXPECT_NEAR(y->value(), yValue, 1e-9);
        EXPECT_NEAR(z->value(), zValue, 1e-9);
    }

    // A member, so that it can use the fixture's solver and variables. Its body comes further down
    // because it needs the brute-force helpers.
    void checkRandomSystemsAgainstBruteForce(unsigned seed, bool changeConstants);
};

} // namespace

TEST(LinearExpressionTest, CombinesTermsAndEvaluates) {
    auto a = std::make_shared<SolverVariable>("a");
    auto b = std::make_shared<SolverVariable>("b");
    a->setValue(2);
    b->setValue(5);
    // 3a - (2b + 1) + 4 = 3a - 2b + 3, which is 6 - 10 + 3 = -1 for a = 2 and b = 5.
    const LinearExpression e = 3 * LinearExpression(a) - LinearExpression(b, 2, 1) + 4;
    EXPECT_EQ(e.constant(), 3);
    EXPECT_EQ(e.coefficientFor(a), 3);
    EXPECT_EQ(e.coefficientFor(b), -2);
    EXPECT_EQ(e.value(), 3 * 2 - 2 * 5 + 3);
    // A term that cancels out leaves the expression.
    const LinearExpression cancelled = e - 3 * LinearExpression(a);
    ASSERT_EQ(cancelled.terms().size(), 1u);
    EXPECT_EQ(cancelled.terms().front().variable, b);
    LinearExpression self(a, 1, 1);
    // The argument is the very object being changed, so its terms have to count as they were
    // before the call: (a + 1) + 2(a + 1) = 3a + 3.
    self.addExpression(self, 2);
    EXPECT_EQ(self.coefficientFor(a), 3);
    EXPECT_EQ(self.constant(), 3);
}

TEST_F(SimplexSolverTest, SolvesEqualitiesAndInequalities) {
    // The constraints of each case settle all three variables, so there is exactly one right
    // answer. Variables a case is not about are simply set to 0.
    struct Case {
        const char* name;
        std::vector<SolverConstraintPtr> constraints;
        double x, y, z;
    };
    const LinearExpression X(x), Y(y), Z(z);
    // In "ordered between bounds" y would like 150 but must stay at or below z = 100, so it stops
    // there. In "optional inequality gives way" y should reach 40 but is capped at 20; it goes as
    // near as it can, which leaves z = 20 - 30 = -10.
    const Case cases[] = {
        {"chained equalities", {equal(X, 10), equal(X + Y, 30), equal(Z, 2 * Y - X)}, 10, 20, 30},
        {"fractional coefficients", {equal(2 * X, Y), equal(Y, 7), equal(Z * 3, X)}, 3.5, 7, 3.5 / 3},
        {"lower bound beats a weak wish",
         {greaterOrEqual(X, 10), equal(X, 0, 250), equal(Y, 0), equal(Z, 0)},
         10,
         0,
         0},
        {"upper bound beats a weak wish", {lessOrEqual(X, 5), equal(X, 20, 250), equal(Y, 0), equal(Z, 0)}, 5, 0, 0},
        {"bound that holds anyway", {lessOrEqual(X, 50), equal(X, 20, 250), equal(Y, 0), equal(Z, 0)}, 20, 0, 0},
        {"ordered between bounds",
         {lessOrEqual(X, Y), lessOrEqual(Y, Z), equal(X, 0), equal(Z, 100), equal(Y, 150, 500)},
         0,
         100,
         100},
        {"optional inequality gives way",
         {equal(X, 30), greaterOrEqual(Y, X + 10, 750), lessOrEqual(Y, 20), equal(Z, Y - X)},
         30,
         20,
         -10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, x = 10 from the first case would still be required and the next case,
        // which needs x = 3.5, would be refused.
        solver.reset();
        add(c.constraints);
        expectValues(c.x, c.y, c.z);
    }
}

TEST_F(SimplexSolverTest, HigherPriorityWinsAConflict) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> wishes; // priority, value of x
        double expected;
    };
    // Priorities are strict levels, not weights. With one 251 against four 250s, x = 40 costs 4 *
    // 40 = 160 at level 250, yet wins because it costs nothing at 251. Within one level the
    // absolute errors are summed: x = 0 costs 9 for the wishes 0, 0, 9, while x = 9 costs 18. The
    // fractional pair would tie if priorities were cut to whole numbers.
    const Case cases[] = {
        {"251 over 250", {{250, 10}, {251, 20}}, 20},
        {"750 over 250, added first", {{750, 10}, {250, 20}}, 10},
        {"one 251 over many 250", {{250, 0}, {250, 0}, {250, 0}, {250, 0}, {251, 40}}, 40},
        {"999 over 1", {{1, 5}, {999, -5}}, -5},
        {"required over 999", {{999, 10}, {kRequired, 30}}, 30},
        {"same priority: the majority", {{500, 0}, {500, 0}, {500, 9}}, 0},
        {"fractional priorities", {{250.5, 3}, {250.25, 8}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        solver.reset();
        for (const auto& [priority, value] : c.wishes) ASSERT_TRUE(solver.addConstraint(equal(x, value, priority)));
        solver.updateVariables();
        EXPECT_NEAR(x->value(), c.expected, 1e-9);
    }
}

TEST_F(SimplexSolverTest, LowerPrioritiesStillCountWhereHigherOnesAreIndifferent) {
    // x + y = 100 required, x >= 20 at 750; 250 wishes pull x to 0 and y to 90.
    add({equal(LinearExpression(x) + y, 100), greaterOrEqual(x, 20, 750), equal(x, 0, 250), equal(y, 90, 1),
         equal(z, 1)});
    // Meeting y = 90 would need x = 10, which misses the 750 bound by 10. Once that bound is met,
    // the 250 wish takes x down to exactly 20 and the sum fixes y at 80.
    expectValues(20, 80, 1);
}

TEST_F(SimplexSolverTest, UnsatisfiableRequiredConstraintIsRefusedAndChangesNothing) {
    auto unused = std::make_shared<SolverVariable>("unused");
    unused->setValue(42);
    const LinearExpression X(x), Y(y), Z(z);
    const auto pinned = equal(X, 10);
    // The required constraints alone fix the solution: x = 10, y = 15, and z = 0 by two opposing
    // inequalities. The two optional wishes lose for now; the one at 500 matters after the pin is
    // removed.
    add({pinned, equal(Y, X + 5), lessOrEqual(Z, 0), greaterOrEqual(Z, 0), equal(X, 15, 500), equal(Y, 0, 250)});
    expectValues(10, 15, 0);

    const SolverConstraintPtr refused[] = {
        equal(X, 20),                  // contradicts an equality
        equal(Y - X, 6),               // contradicts a combination
        greaterOrEqual(X, 11),         // contradicts it through an inequality
        lessOrEqual(Y + Z, 14),        // needs z < 0
        greaterOrEqual(Z + 1, 2),      // needs z > 0
        equal(X + unused, unused + 3), // `unused` cancels out
    };
    for (const auto& constraint : refused) {
        // Overwriting x shows that `updateVariables()` writes the solution back even though the
        // refused constraint left the solver as it was.
        x->setValue(-1);
        EXPECT_FALSE(solver.addConstraint(constraint));
        EXPECT_FALSE(solver.hasConstraint(constraint));
        solver.updateVariables();
        expectValues(10, 15, 0);
        EXPECT_EQ(unused->value(), 42);
    }

    // The solver goes on from where it was: without the pin, the 500 wish
    // decides, and a refused constraint can now hold.
    solver.removeConstraint(pinned);
    solver.updateVariables();
    expectValues(15, 20, 0);
    // With x now at 15, x >= 11 holds and the same object that was refused before is accepted. y -
    // x = 6 still contradicts y = x + 5, pin or no pin.
    EXPECT_TRUE(solver.addConstraint(refused[2]));
    EXPECT_FALSE(solver.addConstraint(refused[1]));
    solver.updateVariables();
    expectValues(15, 20, 0);
}

TEST_F(SimplexSolverTest, RemovingAConstraintRestoresThePreviousSolution) {
    const LinearExpression X(x), Y(y), Z(z);
    struct Case {
        const char* name;
        SolverConstraintPtr extra;
    };
    const Case cases[] = {
        {"required equality", equal(Y, 70)},
        {"required inequality", lessOrEqual(X + Y, 50)},
        {"required inequality that holds", greaterOrEqual(Z, -1000)},
        {"optional equality", equal(X, 80, 800)},
        {"optional inequality", greaterOrEqual(Z, 500, 600)},
        {"weak optional", equal(Z, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        solver.reset();
        // The wishes at 700 and 500 leave only one solution, 10, 20, 30, so any trace the extra
        // constraint leaves behind would show in the values.
        add({equal(Z, X + Y), equal(X, 10, 700), equal(Y, 20, 500), lessOrEqual(Z, 100), greaterOrEqual(X, 0)});
        expectValues(10, 20, 30);
        ASSERT_TRUE(solver.addConstraint(c.extra));
        // No update happens between adding and removing, so it is the solver's inner state that
        // must return. For example, z >= 500 at 600 alone would push z to its cap of 100 and y to
        // 90; after the removal y has to be back at 20.
        solver.removeConstraint(c.extra);
        EXPECT_FALSE(solver.hasConstraint(c.extra));
        solver.updateVariables();
        expectValues(10, 20, 30);
    }
}

TEST_F(SimplexSolverTest, EditVariableFollowsSuggestionsWithinTheConstraints) {
    // x: left, y: width, z: right of a box inside 0...200 that would like to be 50 wide.
    const LinearExpression X(x), Y(y), Z(z);
    add({equal(Z, X + Y), greaterOrEqual(Y, 20), lessOrEqual(Z, 200), greaterOrEqual(X, 0), equal(Y, 50, 250)});
    // At 999 the edit beats the width wish at 250 but yields to the required bounds.
    solver.addEditVariable(x, 999);
    EXPECT_TRUE(solver.hasEditVariable(x));
    struct Step {
        double suggestion;
        double x, y, z;
    };
    // At 170 the right edge stops at 200, so the width shrinks to 30. At 195 the width is at its
    // minimum of 20, so x stays at 180 and misses the suggestion by 15. Then come a value below
    // the left bound, a repeated suggestion and a long jump.
    const Step steps[] = {
        {10, 10, 50, 60}, {100, 100, 50, 150}, {170, 170, 30, 200}, {195, 180, 20, 200},
        {-30, 0, 50, 50}, {10, 10, 50, 60},    {10, 10, 50, 60},    {150, 150, 50, 200},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.suggestion);
        solver.suggestValue(x, step.suggestion);
        solver.updateVariables();
        expectValues(step.x, step.y, step.z);
    }
}

TEST_F(SimplexSolverTest, EditsAndConstraintsComeAndGoInAnyOrder) {
    const LinearExpression X(x), Y(y);
    add({equal(Y, 2 * X), equal(z, 0)});
    solver.addEditVariable(x, 500);
    solver.addEditVariable(y, 400);
    solver.suggestValue(x, 10);
    solver.suggestValue(y, 50);
    solver.updateVariables();
    expectValues(10, 20, 0); // x's edit is stronger

    const auto cap = lessOrEqual(Y, 8);
    ASSERT_TRUE(solver.addConstraint(cap));
    // The cap holds y at 8 and x at 4 for now, but the suggestion is kept: x reaches 30 as soon as
    // the cap is gone.
    solver.suggestValue(x, 30);
    solver.updateVariables();
    expectValues(4, 8, 0);

    solver.removeConstraint(cap);
    solver.updateVariables();
    expectValues(30, 60, 0);

    // The earlier suggestion of 50 for y was outvoted, not lost. With x's edit gone it takes
    // effect and gives x = 25.
    solver.removeEditVariable(x);
    EXPECT_FALSE(solver.hasEditVariable(x));
    solver.updateVariables();
    expectValues(25, 50, 0); // y's edit now decides
    solver.suggestValue(y, 4);
    solver.updateVariables();
    expectValues(2, 4, 0);

    solver.addEditVariable(x, 500); // back, held at 0 until told otherwise
    solver.updateVariables();
    expectValues(0, 0, 0);
    // Variables may go negative; nothing here bounds x or y from below.
    solver.suggestValue(x, -3);
    solver.updateVariables();
    expectValues(-3, -6, 0);
}

TEST_F(SimplexSolverTest, MisuseThrows) {
    const auto constraint = equal(x, 1);
    ASSERT_TRUE(solver.addConstraint(constraint));
    // Runs the call and checks the name of the exception, not just that something was thrown.
    // ADD_FAILURE does not stop the test, so the later calls are still checked.
    const auto expectInvalidArgument = [](const auto& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const foundation::Exception& exception) {
            EXPECT_EQ(exception.name(), foundation::InvalidArgumentException);
        }
    };
    expectInvalidArgument([&] { solver.addConstraint(constraint); });
    expectInvalidArgument([&] { solver.addConstraint(nullptr); });
    // NaN needs its own case because every ordered comparison with it is false: a range check that
    // only asks whether the value is too low or too high would let it through.
    for (double priority : {0.0, 0.5, 1000.5, -1.0, std::numeric_limits<double>::quiet_NaN()})
        expectInvalidArgument([&] { solver.addConstraint(equal(y, 1, priority)); });
    expectInvalidArgument([&] { solver.addEditVariable(y, kRequired); });
    expectInvalidArgument([&] { solver.addEditVariable(nullptr, 500); });
    expectInvalidArgument([&] { solver.suggestValue(y, 3); });
    // The constraint is built on the spot and was never added, so there is nothing whose constant
    // could change.
    expectInvalidArgument([&] { solver.setConstant(equal(z, 1), 2); });
    solver.addEditVariable(y, 500);
    expectInvalidArgument([&] { solver.addEditVariable(y, 400); });

    // Unknown removals do nothing.
    solver.removeConstraint(equal(x, 1));
    solver.removeEditVariable(z);
    EXPECT_TRUE(solver.hasConstraint(constraint));
}

TEST_F(SimplexSolverTest, ResetForgetsEverything) {
    const auto constraint = equal(x, 5);
    add({constraint});
    solver.addEditVariable(y, 500);
    solver.reset();
    EXPECT_FALSE(solver.hasConstraint(constraint));
    EXPECT_FALSE(solver.hasEditVariable(y));
    solver.updateVariables();
    EXPECT_EQ(x->value(), 5); // values stay
    // If x = 5 were still held, this contradicting required constraint would be refused and the
    // ASSERT in `add` would fail.
    add({equal(x, 7)});
    EXPECT_EQ(x->value(), 7);
}

namespace {

// a·x + b·y + c (relation) 0 over two variables, for a brute-force check.
struct PlaneConstraint {
    double a, b, c;
    SolverRelation relation;
    double priority;
    SolverConstraintPtr constraint; // null for an edit

    // The error is the plain value of the expression, not scaled by the coefficients: 2x - 10 = 0
    // at x = 3 gives 4, not 1. The comparison with the solver only makes sense if both measure
    // errors this way.
    double violation(double x, double y) const {
        const double value = a * x + b * y + c;
        switch (relation) {
        case SolverRelation::Equal: return std::abs(value);
        case SolverRelation::LessThanOrEqual: return std::max(0.0, value);
        case SolverRelation::GreaterThanOrEqual: return std::max(0.0, -value);
        }
        return 0;
    }
};

using ErrorsByPriority = std::map<double, double, std::greater<>>;

// Returns no value if a required constraint is broken at the point. Otherwise it sums the
// violations per priority; an optional constraint that is met still leaves an entry of 0.
std::optional<ErrorsByPriority> errorsAt(const std::vector<PlaneConstraint>& constraints, double x, double y) {
    ErrorsByPriority errors;
    for (const auto& c : constraints) {
        const double violation = c.violation(x, y);
        if (c.priority >= kRequired) {
            // The points come from divisions, so one that lies exactly on a required line may miss
            // it by a rounding error.
            if (violation > 1e-7) return std::nullopt;
        } else {
            errors[c.priority] += violation;
        }
    }
    return errors;
}

// -1, 0, 1: lexicographic comparison from the highest priority down.
int compareErrors(const ErrorsByPriority& lhs, const ErrorsByPriority& rhs) {
    // Subtracting into one map treats a priority found on only one side as an error of 0 on the
    // other. The map is sorted in descending order, so the loop below meets the highest priority
    // first: {750: 0, 250: 30} beats {750: 1, 250: 0}.
    std::map<double, double, std::greater<>> difference;
    for (const auto& [priority, error] : lhs) difference[priority] += error;
    for (const auto& [priority, error] : rhs) difference[priority] -= error;
    for (const auto& [priority, value] : difference) {
        // Smaller differences count as a tie, so rounding noise at a high priority does not hide a
        // real difference at a lower one.
        if (std::abs(value) > 1e-6) return value < 0 ? -1 : 1;
    }
    return 0;
}

// The box 0...100 x 0...100 the random systems live in.
const PlaneConstraint kBox[] = {
    {1, 0, 0, SolverRelation::GreaterThanOrEqual, kRequired, nullptr},
    {1, 0, -100, SolverRelation::LessThanOrEqual, kRequired, nullptr},
    {0, 1, 0, SolverRelation::GreaterThanOrEqual, kRequired, nullptr},
    {0, 1, -100, SolverRelation::LessThanOrEqual, kRequired, nullptr},
};

// The best errors over the vertices of the arrangement of the constraints'
// and the box's lines, where an optimum of such a piecewise linear
// objective always lies.
std::optional<ErrorsByPriority> bruteForceOptimum(const std::vector<PlaneConstraint>& constraints) {
    // The box's lines supply corner points even when there are too few constraints to cross each
    // other. They only add candidates: a point is judged by `constraints` alone, so the box limits
    // the result only if it is in there too.
    std::vector<PlaneConstraint> lines(std::begin(kBox), std::end(kBox));
    lines.insert(lines.end(), constraints.begin(), constraints.end());
    std::optional<ErrorsByPriority> best;
    for (size_t i = 0; i < lines.size(); ++i) {
        for (size_t j = i + 1; j < lines.size(); ++j) {
            const auto& p = lines[i];
            const auto& q = lines[j];
            const double determinant = p.a * q.b - p.b * q.a;
            // Skips parallel and coinciding lines, and also constraints with a = b = 0, which have
            // no line at all. The violation of such a constant constraint still counts in
            // `errorsAt`.
            if (std::abs(determinant) < 1e-12) continue;
            // Cramer's rule for the crossing point. For x - 10 = 0 and y - 20 = 0 the determinant
            // is 1, x = 10 and y = 20.
            const double x = (-p.c * q.b + q.c * p.b) / determinant;
            const double y = (-p.a * q.c + q.a * p.c) / determinant;
            auto errors = errorsAt(constraints, x, y);
            if (errors && (!best || compareErrors(*errors, *best) < 0)) best = errors;
        }
    }
    // Empty if no candidate meets the required constraints, which the callers take to mean that
    // the system cannot be satisfied.
    return best;
}

} // namespace

// Random systems of constraints added, removed and edited (and, with
// `changeConstants`, given new constants) checked against the brute-force
// optimum after every step.
void SimplexSolverTest::checkRandomSystemsAgainstBruteForce(unsigned seed, bool changeConstants) {
    // A fixed seed repeats the run, but the C++ standard leaves the algorithm of
    // `uniform_int_distribution` open, so another standard library may produce different systems
    // from the same seed.
    std::mt19937 random(seed);
    const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const double optionalPriorities[] = {1, 250, 251, 750, 999};
    const SolverRelation relations[] = {SolverRelation::LessThanOrEqual, SolverRelation::Equal,
                                        SolverRelation::GreaterThanOrEqual};

    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        solver.reset();
        // Mirrors what the solver holds, and has to change in step with it. The box's sides come
        // first and are never removed.
        std::vector<PlaneConstraint> active;
        const auto addPlane = [&](PlaneConstraint plane) {
            plane.constraint = std::make_shared<SolverConstraint>(
                LinearExpression(x, plane.a).addVariable(y, plane.b).addConstant(plane.c), plane.relation,
                plane.priority);
            std::vector<PlaneConstraint> candidate = active;
            candidate.push_back(plane);
            const bool canHold = bruteForceOptimum(candidate).has_value();
            // The solver must accept a constraint exactly when brute force still finds a permitted
            // point. A refused one stays out of `active`, just as it must stay out of the solver.
            ASSERT_EQ(solver.addConstraint(plane.constraint), canHold);
            if (canHold) active.push_back(plane);
        };
        // The box keeps every optimum bounded.
        for (const auto& side : kBox) addPlane(side);
        const size_t boxSize = active.size();

        for (int step = 0; step < 10; ++step) {
            const int action = uniform(0, 9);
            // Only the edit has no constraint object, and there is at most one, because another is
            // added only when this search finds none.
            auto edit = std::find_if(active.begin(), active.end(), [](const auto& c) { return !c.constraint; });
            if (action < 6) {
                // A line through a point of the box.
                const double a = uniform(-3, 3), b = uniform(-3, 3);
                // For a = 1, b = 2, the point (30, 40) and a shift of 5, c = -(30 + 80) + 5 =
                // -105. The shift moves the line off the point, so it can also miss the box and
                // make a required constraint impossible.
                const double c = -(a * uniform(0, 100) + b * uniform(0, 100)) + uniform(-20, 20);
                const double priority = uniform(0, 2) == 0 ? kRequired : optionalPriorities[uniform(0, 4)];
                addPlane({a, b, c, relations[uniform(0, 2)], priority});
            } else if (action < 8 && active.size() > boxSize) {
                // Counting starts behind the box's sides, so they are never picked.
                const size_t index = boxSize + uniform(0, int(active.size() - boxSize) - 1);
                if (active[index].constraint) solver.removeConstraint(active[index].constraint);
                else solver.removeEditVariable(x);
                active.erase(active.begin() + index);
            } else if (changeConstants && action >= 8 && active.size() > boxSize) {
                const size_t index = boxSize + uniform(0, int(active.size() - boxSize) - 1);
                PlaneConstraint& plane = active[index];
                // An edit has no constraint to pass to `setConstant`. Nothing has changed in this
                // step, so skipping the check at its end loses nothing.
                if (!plane.constraint) continue;
                std::vector<PlaneConstraint> candidate = active;
                candidate[index].c += uniform(-30, 30);
                const bool canHold = bruteForceOptimum(candidate).has_value();
                const double previous = plane.c;
                // Takes the new constant itself, not the change. If the system could no longer be
                // satisfied it must return false and, as the next check demands, leave the
                // constraint's expression with its old constant.
                ASSERT_EQ(solver.setConstant(plane.constraint, candidate[index].c), canHold);
                if (canHold) plane.c = candidate[index].c;
                ASSERT_EQ(plane.constraint->expression().constant(), canHold ? plane.c : previous);
            } else if (edit == active.end()) {
                const double priority = optionalPriorities[uniform(0, 4)];
                solver.addEditVariable(x, priority);
                // Stands for x = 0, since a new edit holds its variable at 0 until a value is
                // suggested.
                active.push_back({1, 0, 0, SolverRelation::Equal, priority, nullptr});
            } else {
                // Reaches 20 beyond the box on both sides, so some suggestions cannot be met in
                // full.
                const double value = uniform(-20, 120);
                solver.suggestValue(x, value);
                // Suggesting v means x - v = 0. The iterator is still valid because this branch
                // adds and removes nothing.
                edit->c = -value;
            }
            solver.updateVariables();
            const auto actual = errorsAt(active, x->value(), y->value());
            ASSERT_TRUE(actual.has_value()) << "required constraints broken at " << x->value() << ", " << y->value();
            const auto expected = bruteForceOptimum(active);
            ASSERT_TRUE(expected.has_value());
            // Several points can be equally good, so the solver may land elsewhere than brute
            // force; only the errors at each priority have to agree.
            ASSERT_EQ(compareErrors(*actual, *expected), 0)
                << "step " << step << " at " << x->value() << ", " << y->value();
        }
    }
}

TEST_F(SimplexSolverTest, MatchesABruteForceOptimumOnRandomSmallSystems) {
    // With the flag off, actions 8 and 9 go to the edit variable instead of to new constants.
    checkRandomSystemsAgainstBruteForce(20240611, false);
}

TEST_F(SimplexSolverTest, NewConstantsMatchABruteForceOptimumOnRandomSmallSystems) {
    checkRandomSystemsAgainstBruteForce(20261213, true);
}
