#pragma once

#include "Platform/UI/Layers/AnimatableValue.h"

#include <optional>

namespace ui::interpolation {

// The value `fraction` of the way from `from` to `to` (fractions outside
// 0…1 extrapolate, for overshooting curves):
// - numbers, points, sizes, rectangles and colours component by component
//   (none as a colour is that colour fully transparent);
// - transforms taken apart into scale, rotation about z (the shorter way
//   round) and translation, each interpolated, the rest of the matrix
//   entry by entry;
// - lists of numbers or colours of equal length, and paths made of the same
//   elements, point by point;
// - anything else (booleans, images, values of different kinds or shapes)
//   jumps from `from` to `to` half-way.
AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double fraction);

// a + b and a − b for numbers, points, sizes and rectangles (origin and size
// each); none for other kinds or values of different kinds.
std::optional<AnimatableValue> add(const AnimatableValue& a, const AnimatableValue& b);
std::optional<AnimatableValue> subtract(const AnimatableValue& a, const AnimatableValue& b);

} // namespace ui::interpolation
