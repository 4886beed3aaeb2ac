#pragma once

#include "Platform/Graphics/Point.h"

// The last cubic curve of path data: first control point, second control
// point, end point. All six values 0 means no previous curve.
struct SVGCurve {
    graphics::Point c1;
    graphics::Point c2;
    graphics::Point p;

    bool operator==(const SVGCurve&) const = default;
};

inline SVGCurve OV_SVGCurveMake(double cx1, double cy1, double cx2, double cy2, double px, double py) {
    return {{cx1, cy1}, {cx2, cy2}, {px, py}};
}

inline bool OV_SVGCurveEqualToCurve(const SVGCurve& a, const SVGCurve& b) { return a == b; }

// The value that stands for "no previous curve".
inline SVGCurve OV_SVGCurveZero() { return {}; }
