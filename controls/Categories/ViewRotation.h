#pragma once

// A view's rotation as an angle (the view category "Rotation").

#include "Platform/UI/Views/View.h"

// atan2(b, a) of the view's transform, in radians (−π to π).
double rotationAngle(const ui::View& view);
// Replaces the view's transform by the pure rotation by `radians`; any
// scale or translation it had is dropped.
void setRotationAngle(ui::View& view, double radians);

// Does nothing; a host that links the kit statically references it so that
// the linker keeps this file.
void UIViewRotationCategoriesInclude();
