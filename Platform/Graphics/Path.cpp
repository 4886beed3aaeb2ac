/*
 * Builds paths as a flat list of elements and answers geometric questions about them. The drawing
 * members go through append, while addPath copies elements directly; both keep subpathStart_ at
 * the latest moveTo, which currentPoint needs after a close. Arcs, ellipses and rounded corners
 * are turned into cubics by appendArcSegments, which draws from the current point, so callers
 * first move or draw a line to the arc's start. The bounding box and hit test queries walk the
 * list with their own current and start points, since a segment stores no starting point.
 */
#include "Platform/Graphics/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace graphics {

namespace {

constexpr double kPi = std::numbers::pi;
// Largest distance between a flattened curve and the true curve, in path units.
constexpr double kFlatness = 1e-3;
// Bounds the work for huge curves. 4096 steps keep to kFlatness up to a bend of about 16,777
// units; beyond that the polyline gets coarser.
constexpr int kMaxFlatteningSteps = 4096;

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

double length(double x, double y) { return std::hypot(x, y); }

Point quadAt(Point p0, Point p1, Point p2, double t) { return lerp(lerp(p0, p1, t), lerp(p1, p2, t), t); }

Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
    Point a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
    return lerp(lerp(a, b, t), lerp(b, c, t), t);
}

// The parameters in (0, 1) where one coordinate of a cubic has a zero derivative.
std::vector<double> cubicExtrema(double p0, double p1, double p2, double p3) {
    // The derivative divided by 3 is a·t² + b·t + c. For 0, 1, 1, 0 this gives a = 0, b = -2, c =
    // 1, so the linear branch finds the root 0.5.
    double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    std::vector<double> roots;
    // With a (nearly) zero the quadratic formula would divide by zero, so the equation is solved
    // as b·t + c = 0.
    if (std::fabs(a) < 1e-12) {
        if (b != 0) roots.push_back(-c / b);
    } else if (double disc = b * b - 4 * a * c; disc >= 0) {
        double s = std::sqrt(disc);
        roots.push_back((-b + s) / (2 * a));
        roots.push_back((-b - s) / (2 * a));
    }
    // The end points are left out because the caller adds them anyway. The negated test also drops
    // roots that are not numbers.
    std::erase_if(roots, [](double t) { return !(t > 0 && t < 1); });
    return roots;
}

// Accumulates a bounding rectangle point by point; null until the first point.
struct Bounds {
    // Inverted infinities make the first point set both corners, and x0 > x1 then tells rect()
    // that no point was added.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(Point p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    bool covers(Point p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    Rect rect() const { return x0 > x1 ? Rect::null() : Rect{x0, y0, x1 - x0, y1 - y0}; }
};

// Winding number of closed polylines around a point, fed one edge at a time.
struct WindingCounter {
    Point point;
    int winding = 0;

    void edge(Point a, Point b) {
        // Positive when the point lies on the smaller-x side of an edge running towards +y. Edge
        // {10, 0} to {10, 10} and point {5, 5} give 50, so the winding goes up by one; the same
        // edge reversed takes one off.
        double side = (b.x - a.x) * (point.y - a.y) - (point.x - a.x) * (b.y - a.y);
        // The y range is half open: the lower y counts, the higher does not. A vertex shared by
        // two edges is therefore not counted twice, and horizontal edges count nothing.
        if (a.y <= point.y) {
            if (b.y > point.y && side > 0) ++winding;
        } else if (b.y <= point.y && side < 0) {
            --winding;
        }
    }

    // A curve lying wholly on one side of the point winds around it exactly
    // as its chord does, so only curves whose hull covers the point are flattened.
    template <class Evaluate>
    void curve(const Bounds& hull, Point start, Point end, double bend, Evaluate at) {
        if (!hull.covers(point)) {
            edge(start, end);
            return;
        }
        // `bend` is the largest distance a single chord could be from the curve; n equal steps
        // divide it by n². A bend of 25 needs √25000 ≈ 158.1, so 159 steps.
        int steps = std::clamp(static_cast<int>(std::ceil(std::sqrt(bend / kFlatness))), 1, kMaxFlatteningSteps);
        Point previous = start;
        for (int i = 1; i <= steps; ++i) {
            // The last step takes `end` itself, not a computed value, so that rounding leaves no
            // gap before the next segment's first edge.
            Point next = i == steps ? end : at(static_cast<double>(i) / steps);
            edge(previous, next);
            previous = next;
        }
    }
};

} // namespace

// Compares just the points the type uses; the unused slots of the array have no say.
bool PathElement::operator==(const PathElement& other) const {
    return type == other.type && std::equal(points.begin(), points.begin() + pointCount(), other.points.begin());
}

Path Path::withRect(const Rect& rect) {
    Path path;
    path.addRect(rect);
    return path;
}

Path Path::withEllipseInRect(const Rect& rect) {
    Path path;
    path.addEllipseInRect(rect);
    return path;
}

Path Path::withRoundedRect(const Rect& rect, double cornerWidth, double cornerHeight) {
    Path path;
    path.addRoundedRect(rect, cornerWidth, cornerHeight);
    return path;
}

// The points must fit the element's array of three. A moveTo also records where a later close
// returns to.
void Path::append(ElementType type, std::initializer_list<Point> points) {
    PathElement element{type, {}};
    std::copy(points.begin(), points.end(), element.points.begin());
    if (type == ElementType::MoveTo) subpathStart_ = element.points[0];
    elements_.push_back(element);
}

void Path::moveTo(Point point) { append(ElementType::MoveTo, {point}); }

void Path::lineTo(Point point) {
    if (hasCurrentPoint()) append(ElementType::LineTo, {point});
}

void Path::quadCurveTo(Point control, Point end) {
    if (hasCurrentPoint()) append(ElementType::QuadCurveTo, {control, end});
}

void Path::curveTo(Point control1, Point control2, Point end) {
    if (hasCurrentPoint()) append(ElementType::CurveTo, {control1, control2, end});
}

void Path::closeSubpath() {
    // A second close in a row adds nothing, but a close straight after a moveTo is stored.
    if (hasCurrentPoint() && elements_.back().type != ElementType::CloseSubpath) append(ElementType::CloseSubpath, {});
}

Point Path::currentPoint() const {
    if (elements_.empty()) return Point::zero();
    const PathElement& last = elements_.back();
    return last.type == ElementType::CloseSubpath ? subpathStart_ : last.endPoint();
}

void Path::lineToUnlessThere(Point point) {
    if (!hasCurrentPoint()) {
        // On an empty path the point starts a subpath, which lets addArc work without a current
        // point.
        moveTo(point);
    } else if (Point current = currentPoint(); length(point.x - current.x, point.y - current.y) > 1e-9) {
        lineTo(point);
    }
}

// One cubic per quarter turn or less; the control distance 4/3·tan(φ/4)
// keeps the radial error below 0.03 % for a quarter turn. A sweep that is
// no number (an arc between infinite points) traces nothing; the callers
// sweep at most one full turn.
void Path::appendArcSegments(Point center, double rx, double ry, double startAngle, double sweep) {
    if (sweep == 0 || !std::isfinite(sweep)) return;
    // The small subtraction keeps a quarter turn that rounding made slightly too large from being
    // split in two. A sweep of 3π/4 is 1.5 quarters and gives two segments; the clamp gives tiny
    // sweeps one.
    const double quarters = std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9);
    int segments = static_cast<int>(std::clamp(quarters, 1.0, 4.0));
    double step = sweep / segments;
    // k has the sign of the sweep, so the control points below swap direction by themselves for
    // negative sweeps. For a quarter turn it is about 0.5523.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < segments; ++i) {
        double a0 = startAngle + step * i, a1 = a0 + step;
        double cos0 = std::cos(a0), sin0 = std::sin(a0), cos1 = std::cos(a1), sin1 = std::sin(a1);
        Point p0{center.x + rx * cos0, center.y + ry * sin0};
        Point p3{center.x + rx * cos1, center.y + ry * sin1};
        // The control points lie on the tangents, whose direction at angle a is (-rx·sin a, ry·cos
        // a): forward from p0 and backward from p3. p0 itself is not stored, as the current point
        // stands for it.
        append(ElementType::CurveTo,
               {{p0.x - k * rx * sin0, p0.y + k * ry * cos0}, {p3.x + k * rx * sin1, p3.y - k * ry * cos1}, p3});
    }
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    // Written as a negation so that a radius that is not a number is rejected too. A zero radius
    // passes.
    if (!(radius >= 0)) return;
    double sweep = endAngle - startAngle;
    if (clockwise) {
        // Wraps a sweep against the requested direction into (0, 2π]: from 0 to -π/2 becomes 3π/2,
        // and -2π becomes a full circle. A sweep already in that direction is capped instead, so
        // 5π is one full turn, not π. The other branch mirrors this.
        if (sweep < 0) sweep = std::fmod(sweep, 2 * kPi) + 2 * kPi;
        sweep = std::min(sweep, 2 * kPi);
    } else {
        if (sweep > 0) sweep = std::fmod(sweep, 2 * kPi) - 2 * kPi;
        sweep = std::max(sweep, -2 * kPi);
    }
    lineToUnlessThere({center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)});
    appendArcSegments(center, radius, radius, startAngle, sweep);
}

void Path::addArcToPoint(Point tangent1, Point tangent2, double radius) {
    if (!hasCurrentPoint()) return;
    Point p0 = currentPoint();
    // Both legs point away from tangent1. They become unit vectors below, which is why legs of
    // zero length have to leave first.
    double u1x = p0.x - tangent1.x, u1y = p0.y - tangent1.y, u2x = tangent2.x - tangent1.x,
           u2y = tangent2.y - tangent1.y;
    double l1 = length(u1x, u1y), l2 = length(u2x, u2y);
    if (!(radius > 0) || l1 == 0 || l2 == 0) {
        lineTo(tangent1);
        return;
    }
    u1x /= l1, u1y /= l1, u2x /= l2, u2y /= l2;
    double cross = u1x * u2y - u1y * u2x;
    // Parallel legs have no single tangent circle: theta would be 0 or π, making the sine or the
    // bisector's length zero in the divisions that follow.
    if (std::fabs(cross) < 1e-12) {
        lineTo(tangent1);
        return;
    }
    // theta: the angle between the two legs at tangent1; the arc turns by pi - theta.
    double theta = std::atan2(std::fabs(cross), u1x * u2x + u1y * u2y);
    // The center lies on the bisector of the legs. From {0, 0} with tangent1 {10, 0}, tangent2
    // {10, 10} and radius 2, theta is π/2, toTangent 2 and toCenter about 2.83: the center is {8,
    // 2}, and the arc runs from {8, 0} to {10, 2}.
    double toTangent = radius / std::tan(theta / 2), toCenter = radius / std::sin(theta / 2);
    double bx = u1x + u2x, by = u1y + u2y, bl = length(bx, by);
    Point center{tangent1.x + bx / bl * toCenter, tangent1.y + by / bl * toCenter};
    Point start{tangent1.x + u1x * toTangent, tangent1.y + u1y * toTangent};
    lineToUnlessThere(start);
    // Travelling in along -u1 and out along u2, a left turn in these
    // coordinates (cross of u1 and u2 negative) means increasing angles.
    double sweep = (cross < 0 ? 1 : -1) * (kPi - theta);
    appendArcSegments(center, radius, radius, std::atan2(start.y - center.y, start.x - center.x), sweep);
}

void Path::addRect(const Rect& rect) {
    if (rect.isNull()) return;
    moveTo({rect.minX(), rect.minY()});
    lineTo({rect.maxX(), rect.minY()});
    lineTo({rect.maxX(), rect.maxY()});
    lineTo({rect.minX(), rect.maxY()});
    closeSubpath();
}

void Path::addEllipseInRect(const Rect& rect) {
    if (rect.isNull()) return;
    // This is the point at angle 0, where the arc segments begin.
    moveTo({rect.maxX(), rect.midY()});
    appendArcSegments(rect.center(), rect.width() / 2, rect.height() / 2, 0, 2 * kPi);
    closeSubpath();
}

void Path::addRoundedRect(const Rect& rect, double cornerWidth, double cornerHeight) {
    if (rect.isNull()) return;
    // Each radius is limited on its own: a 20 by 10 rectangle with radii of 8 gets rx = 8 and ry =
    // 5. The vertical sides then have no length, and lineToUnlessThere leaves them out. Negative
    // radii become 0 and give a plain rectangle.
    double rx = std::clamp(cornerWidth, 0.0, rect.width() / 2), ry = std::clamp(cornerHeight, 0.0, rect.height() / 2);
    if (rx == 0 || ry == 0) {
        addRect(rect);
        return;
    }
    double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
    moveTo({x0 + rx, y0});
    lineToUnlessThere({x1 - rx, y0});
    appendArcSegments({x1 - rx, y0 + ry}, rx, ry, -kPi / 2, kPi / 2);
    lineToUnlessThere({x1, y1 - ry});
    appendArcSegments({x1 - rx, y1 - ry}, rx, ry, 0, kPi / 2);
    lineToUnlessThere({x0 + rx, y1});
    appendArcSegments({x0 + rx, y1 - ry}, rx, ry, kPi / 2, kPi / 2);
    lineToUnlessThere({x0, y0 + ry});
    appendArcSegments({x0 + rx, y0 + ry}, rx, ry, kPi, kPi / 2);
    closeSubpath();
}

void Path::addLines(const std::vector<Point>& points) {
    if (points.empty()) return;
    moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) lineTo(points[i]);
}

void Path::addPath(const Path& other, const AffineTransform& transform) {
    // Read before the loop: when a path is added to itself its size grows with each push, and a
    // live count would never be reached.
    const std::size_t added = other.elements_.size();
    const std::size_t needed = elements_.size() + added;
    // Grown geometrically, never to the exact size: paths joined one after
    // another (every shape of a tile) move the elements a logarithmic
    // number of times, not once per join.
    if (needed > elements_.capacity()) elements_.reserve(std::max(needed, 2 * elements_.capacity()));
    // By index: other may be this path, whose first `added` elements stay
    // in place now that no push reallocates.
    for (std::size_t index = 0; index < added; ++index) {
        PathElement element = other.elements_[index];
        for (int i = 0; i < element.pointCount(); ++i) element.points[i] = transform.apply(element.points[i]);
        // These pushes bypass append, so the subpath start has to be updated here, from the
        // transformed point.
        if (element.type == ElementType::MoveTo) subpathStart_ = element.points[0];
        elements_.push_back(element);
    }
}

Path Path::transformed(const AffineTransform& transform) const {
    Path path;
    path.addPath(*this, transform);
    return path;
}

void Path::apply(const std::function<void(const PathElement&)>& visit) const {
    // The visitor gets references into elements_, so it must not add to this path while the loop
    // runs.
    for (const PathElement& element : elements_) visit(element);
}

Rect Path::boundingBox() const {
    Bounds bounds;
    for (const PathElement& element : elements_) {
        for (int i = 0; i < element.pointCount(); ++i) bounds.add(element.points[i]);
    }
    return bounds.rect();
}

Rect Path::pathBoundingBox() const {
    Bounds bounds;
    Point current, start;
    for (const PathElement& e : elements_) {
        const auto& p = e.points;
        switch (e.type) {
        case ElementType::MoveTo: start = p[0]; break;
        case ElementType::LineTo: break;
        case ElementType::QuadCurveTo:
            for (double Point::*axis : {&Point::x, &Point::y}) {
                // The derivative is zero at t = (p0 - p1) / (p0 - 2·p1 + p2). Coordinates 0, 10, 0
                // give -10 / -20 = 0.5, where the curve reaches 5, while boundingBox would report
                // 10. A zero denominator means the coordinate has no turning point.
                double denominator = current.*axis - 2 * (p[0].*axis) + p[1].*axis;
                if (denominator == 0) continue;
                double t = (current.*axis - p[0].*axis) / denominator;
                if (t > 0 && t < 1) bounds.add(quadAt(current, p[0], p[1], t));
            }
            break;
        case ElementType::CurveTo:
            for (double Point::*axis : {&Point::x, &Point::y}) {
                for (double t : cubicExtrema(current.*axis, p[0].*axis, p[1].*axis, p[2].*axis)) {
                    bounds.add(cubicAt(current, p[0], p[1], p[2], t));
                }
            }
            break;
        // Skips the code after the switch: the start point was already added at its moveTo.
        case ElementType::CloseSubpath: current = start; continue;
        }
        current = e.endPoint();
        bounds.add(current);
    }
    return bounds.rect();
}

bool Path::containsPoint(Point point, bool evenOdd) const {
    WindingCounter counter{point};
    Point current, start;
    for (const PathElement& e : elements_) {
        const auto& p = e.points;
        switch (e.type) {
        case ElementType::MoveTo:
            // Closes the previous subpath if it was left open. After a close, or at the first
            // element, both points are equal and the edge counts nothing.
            counter.edge(current, start);
            start = p[0];
            break;
        case ElementType::LineTo: counter.edge(current, p[0]); break;
        case ElementType::QuadCurveTo: {
            Bounds hull;
            for (Point q : {current, p[0], p[1]}) hull.add(q);
            // A quarter of the second difference is the largest distance between a quadratic and
            // its chord, reached at t = 0.5.
            double bend = length(current.x - 2 * p[0].x + p[1].x, current.y - 2 * p[0].y + p[1].y) / 4;
            counter.curve(hull, current, p[1], bend, [&](double t) { return quadAt(current, p[0], p[1], t); });
            break;
        }
        case ElementType::CurveTo: {
            Bounds hull;
            for (Point q : {current, p[0], p[1], p[2]}) hull.add(q);
            // A cubic's second derivative is at most 6 times the larger second difference, and the
            // chord error is at most an eighth of that, hence 0.75.
            double bend = 0.75 * std::max(length(current.x - 2 * p[0].x + p[1].x, current.y - 2 * p[0].y + p[1].y),
                                          length(p[0].x - 2 * p[1].x + p[2].x, p[0].y - 2 * p[1].y + p[2].y));
            counter.curve(hull, current, p[2], bend, [&](double t) { return cubicAt(current, p[0], p[1], p[2], t); });
            break;
        }
        case ElementType::CloseSubpath:
            counter.edge(current, start);
            current = start;
            continue;
        }
        current = e.endPoint();
    }
    counter.edge(current, start);
    // Each crossing changes the winding by one, so its parity is that of the number of crossings.
    // The test is against 0 because an odd negative winding leaves -1.
    return evenOdd ? counter.winding % 2 != 0 : counter.winding != 0;
}

std::string Path::description() const {
    // Indexed by the enum's value, so the order must match ElementType.
    static constexpr const char* names[] = {"moveTo", "lineTo", "quadCurveTo", "curveTo", "close"};
    std::string text;
    for (const PathElement& element : elements_) {
        if (!text.empty()) text += '\n';
        text += names[static_cast<int>(element.type)];
        for (int i = 0; i < element.pointCount(); ++i) text += " " + element.points[i].description();
    }
    return text;
}

} // namespace graphics
