#pragma once

#include <memory>
#include <string>

namespace ui {

// An unknown of a linear constraint system: a named value the simplex solver
// writes when asked to update its variables. The name only serves debugging.
class SolverVariable {
public:
    explicit SolverVariable(std::string name = {});

    const std::string& name() const { return name_; }
    double value() const { return value_; }
    void setValue(double value) { value_ = value; }

private:
    std::string name_;
    double value_ = 0;
};

using SolverVariablePtr = std::shared_ptr<SolverVariable>;

} // namespace ui
