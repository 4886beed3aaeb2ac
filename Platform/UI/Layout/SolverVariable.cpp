/*
 * Stores a variable's name; its value starts at 0.
 */
#include "Platform/UI/Layout/SolverVariable.h"

#include <utility>

namespace ui {

SolverVariable::SolverVariable(std::string name) : name_(std::move(name)) {}

} // namespace ui
