#pragma once

// Animation curves as view animation options (the view category
// "AnimationUtil").

#include "Platform/UI/Animation/ViewAnimation.h"

// The options of view animation blocks for an animation curve as keyboard
// notifications carry it (ui::ViewAnimationCurve values): 0 ease in and
// out, 1 ease in, 2 ease out, 3 linear. Any other value, such as the
// keyboard's own curve 7, gives ease in.
ui::ViewAnimationOptions ovdAnimationOptionsForCurve(long curve);
