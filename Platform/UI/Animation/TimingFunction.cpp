/*
 * Turns an elapsed fraction into a paced one along a cubic curve. Named and custom curves both
 * come down to two stored control points; solve first finds the curve parameter whose x matches
 * the input, then evaluates y at that parameter.
 */
#include "Platform/UI/Animation/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// One coordinate of the cubic from 0 through a and b to 1, at t.
double bezier(double a, double b, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

// The derivative of bezier with respect to t, by which Newton's method divides.
double bezierSlope(double a, double b, double t) {
    const double u = 1 - t;
    return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
}

} // namespace

TimingFunction TimingFunction::functionWithName(TimingFunctionName name) {
    switch (name) {
    case TimingFunctionName::Linear: return {};
    case TimingFunctionName::EaseIn: return functionWithControlPoints(0.42, 0, 1, 1);
    case TimingFunctionName::EaseOut: return functionWithControlPoints(0, 0, 0.58, 1);
    case TimingFunctionName::EaseInEaseOut: return functionWithControlPoints(0.42, 0, 0.58, 1);
    case TimingFunctionName::Default: return functionWithControlPoints(0.25, 0.1, 0.25, 1);
    }
    // Reached only by a value outside the enumeration, which is paced linearly.
    return {};
}

TimingFunction TimingFunction::functionWithControlPoints(double c1x, double c1y, double c2x, double c2y) {
    // y is left as given, since overshooting curves need it outside 0…1; an x outside that range
    // could make the curve turn back, and one x would then have several y.
    return TimingFunction({std::clamp(c1x, 0.0, 1.0), c1y}, {std::clamp(c2x, 0.0, 1.0), c2y});
}

graphics::Point TimingFunction::controlPointAtIndex(int index) const {
    switch (index) {
    case 1: return c1_;
    case 2: return c2_;
    case 3: return {1, 1};
    default: return {0, 0};
    }
}

// Newton's method from t = x, falling back on bisection where the slope is
// flat; x(t) rises monotonically because both inner x lie in 0…1.
double TimingFunction::parameterForX(double x) const {
    constexpr double tolerance = 1e-9;
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(c1_.x, c2_.x, t) - x;
        if (std::abs(error) < tolerance) return t;
        const double slope = bezierSlope(c1_.x, c2_.x, t);
        if (std::abs(slope) < 1e-6) break;
        t -= error / slope;
        // A step outside 0…1 has left the curve, so the search starts over by bisection.
        if (t < 0 || t > 1) break;
    }
    // The root stays between low and high because x(t) rises. The first probe is x itself, later
    // ones are midpoints, and 60 halvings bound the loop.
    double low = 0, high = 1;
    t = x;
    for (int i = 0; i < 60; ++i) {
        const double value = bezier(c1_.x, c2_.x, t);
        if (std::abs(value - x) < tolerance) break;
        if (value < x) low = t;
        else high = t;
        t = (low + high) / 2;
    }
    return t;
}

double TimingFunction::solve(double x) const {
    x = std::clamp(x, 0.0, 1.0);
    // With these end points x(t) and y(t) are the same polynomial, so y equals x and no search is
    // needed.
    if (c1_ == graphics::Point{0, 0} && c2_ == graphics::Point{1, 1}) return x;
    return bezier(c1_.y, c2_.y, parameterForX(x));
}

} // namespace ui
