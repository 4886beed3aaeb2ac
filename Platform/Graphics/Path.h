#pragma once

#include "Platform/Graphics/AffineTransform.h"
#include "Platform/Graphics/Point.h"
#include "Platform/Graphics/Rect.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace graphics {

enum class ElementType { MoveTo, LineTo, QuadCurveTo, CurveTo, CloseSubpath };

// One step of a path. points[0…pointCount()-1] are used: the end point last,
// control points before it.
struct PathElement {
    ElementType type = ElementType::MoveTo;
    std::array<Point, 3> points{};

    int pointCount() const {
        switch (type) {
        case ElementType::MoveTo:
        case ElementType::LineTo: return 1;
        case ElementType::QuadCurveTo: return 2;
        case ElementType::CurveTo: return 3;
        case ElementType::CloseSubpath: return 0;
        }
        return 0;
    }
    Point endPoint() const { return pointCount() > 0 ? points[pointCount() - 1] : Point{}; }
    bool operator==(const PathElement& other) const;
};

// A sequence of subpaths made of lines and Bézier curves, in a y-down space.
// Path is a plain value: build it with the add… members, then hand out copies
// (or const references); a copy never changes when the original does.
//
// Drawing members that need a current point (lineTo, the curves,
// addArcToPoint) are ignored on a path without one. After closeSubpath the
// current point is the start of the closed subpath, and the next segment
// starts a new subpath there.
class Path {
public:
    Path() = default;

    static Path withRect(const Rect& rect);
    static Path withEllipseInRect(const Rect& rect);
    static Path withRoundedRect(const Rect& rect, double cornerWidth, double cornerHeight);

    void moveTo(Point point);
    void lineTo(Point point);
    void quadCurveTo(Point control, Point end);
    void curveTo(Point control1, Point control2, Point end);
    void closeSubpath();

    // A circular arc, stored as one cubic Bézier per quarter turn or less.
    // Angles are in radians from +x towards +y; clockwise = true sweeps that
    // way (clockwise on a y-down screen, angles increasing), false the other.
    // A line joins the current point to the arc's start; without a current
    // point the arc starts a new subpath. A sweep is at most a full circle.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    // The arc of the given radius tangent to the line from the current point
    // to tangent1 and to the line from tangent1 to tangent2, preceded by a
    // line to its first tangent point. When the lines are parallel or the
    // radius is zero this is a line to tangent1.
    void addArcToPoint(Point tangent1, Point tangent2, double radius);
    // Each of these adds a closed subpath running clockwise on screen (from
    // the top-left corner rightwards; the ellipse from its right-most point
    // downwards).
    void addRect(const Rect& rect);
    void addEllipseInRect(const Rect& rect);
    // Corner radii are limited to half the rectangle's width and height.
    void addRoundedRect(const Rect& rect, double cornerWidth, double cornerHeight);
    // Starts a subpath at the first point and draws lines through the others.
    void addLines(const std::vector<Point>& points);
    void addPath(const Path& other, const AffineTransform& transform = AffineTransform::identity());

    Path transformed(const AffineTransform& transform) const;

    const std::vector<PathElement>& elements() const { return elements_; }
    void apply(const std::function<void(const PathElement&)>& visit) const;

    bool isEmpty() const { return elements_.empty(); }
    bool hasCurrentPoint() const { return !elements_.empty(); }
    // Point::zero() for an empty path.
    Point currentPoint() const;

    // Covers every point of the path, control points included; null when empty.
    Rect boundingBox() const;
    // Covers only the drawn outline (curve extrema, not control points); null when empty.
    Rect pathBoundingBox() const;

    // Whether filling the path would paint the point, with the non-zero
    // winding rule or, if evenOdd, the even-odd rule. Open subpaths count as
    // closed, as filling closes them.
    bool containsPoint(Point point, bool evenOdd = false) const;

    bool operator==(const Path&) const = default;

    // One element a line: "moveTo {0, 0}", "curveTo {1, 2} {3, 4} {5, 6}", "close".
    std::string description() const;

private:
    void append(ElementType type, std::initializer_list<Point> points);
    // Cubics tracing an elliptical arc from the current point (which must be
    // its start); sweep is signed, in radians.
    void appendArcSegments(Point center, double rx, double ry, double startAngle, double sweep);
    // Avoids zero-length joins between the parts of arcs and rounded shapes.
    void lineToUnlessThere(Point point);

    std::vector<PathElement> elements_;
    Point subpathStart_;
};

} // namespace graphics
