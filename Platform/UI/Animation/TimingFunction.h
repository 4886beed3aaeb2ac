#pragma once

#include "Platform/Graphics/Point.h"

namespace ui {

// The named pacing curves of the platform.
enum class TimingFunctionName {
    Linear,
    EaseIn,
    EaseOut,
    EaseInEaseOut,
    // The curve of the platform's implicit animations: (0.25, 0.1), (0.25, 1).
    Default,
};

// The pacing of an animation: a cubic Bézier from (0, 0) to (1, 1) whose two
// inner control points shape it. x is the elapsed fraction of the duration,
// y the fraction of the way from the start value to the end value; control
// points with y outside 0…1 overshoot.
class TimingFunction {
public:
    // Linear.
    TimingFunction() = default;

    static TimingFunction functionWithName(TimingFunctionName name);
    // The x coordinates are clamped to 0…1, so the curve is a function of x.
    static TimingFunction functionWithControlPoints(double c1x, double c1y, double c2x, double c2y);

    // 0: (0, 0); 1 and 2: the inner control points; 3: (1, 1); others: (0, 0).
    graphics::Point controlPointAtIndex(int index) const;

    // The curve's y at `x` (clamped to 0…1): the parameter t where the
    // curve's x equals `x` is solved for, then y is taken at t.
    double solve(double x) const;

    bool operator==(const TimingFunction&) const = default;

private:
    TimingFunction(graphics::Point c1, graphics::Point c2) : c1_(c1), c2_(c2) {}

    double parameterForX(double x) const;

    graphics::Point c1_{0, 0};
    graphics::Point c2_{1, 1};
};

} // namespace ui
