#pragma once

// Emptying a stack view (the stack view category "Convenience").

#include "Platform/UI/Layout/StackView.h"

// Takes every arranged subview, as the list stood at the call, out of the
// arrangement and then out of its superview.
void removeAllArrangedSubviews(ui::StackView& stackView);
