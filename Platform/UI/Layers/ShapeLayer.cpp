#include "Platform/UI/Layers/ShapeLayer.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

using graphics::ElementType;
using graphics::Path;
using graphics::PathElement;
using graphics::Point;

// A subpath as a polyline (curves flattened), with the elements it came from.
struct Subpath {
    std::vector<PathElement> elements;
    std::vector<Point> points;
    std::vector<double> lengths; // from the first point to each point
};

double distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Two thirds of the way from a to b (a quadratic's control point as a cubic's).
Point twoThirds(Point a, Point b) { return {a.x + 2.0 / 3 * (b.x - a.x), a.y + 2.0 / 3 * (b.y - a.y)}; }

// Points along a cubic Bézier, about one per point of its control polygon.
void flattenCubic(Point p0, Point p1, Point p2, Point p3, std::vector<Point>& points) {
    const double hull = distance(p0, p1) + distance(p1, p2) + distance(p2, p3);
    const int steps = std::clamp(static_cast<int>(std::ceil(hull)), 8, 256);
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps, u = 1 - t;
        const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        points.push_back(
            {w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y});
    }
}

std::vector<Subpath> subpathsOf(const Path& path) {
    std::vector<Subpath> subpaths;
    Point start;
    bool open = false;
    for (const PathElement& element : path.elements()) {
        const Point current = subpaths.empty() ? start : subpaths.back().points.back();
        if (element.type == ElementType::MoveTo || !open) {
            subpaths.emplace_back();
            start = element.type == ElementType::MoveTo ? element.points[0] : current;
            subpaths.back().points.push_back(start);
            if (element.type != ElementType::MoveTo) subpaths.back().elements.push_back({ElementType::MoveTo, {start}});
            open = true;
        }
        Subpath& subpath = subpaths.back();
        subpath.elements.push_back(element);
        const auto& p = element.points;
        switch (element.type) {
        case ElementType::MoveTo: break;
        case ElementType::LineTo: subpath.points.push_back(p[0]); break;
        case ElementType::QuadCurveTo:
            flattenCubic(current, twoThirds(current, p[0]), twoThirds(p[1], p[0]), p[1], subpath.points);
            break;
        case ElementType::CurveTo: flattenCubic(current, p[0], p[1], p[2], subpath.points); break;
        case ElementType::CloseSubpath:
            subpath.points.push_back(start);
            open = false;
            break;
        }
    }
    for (Subpath& subpath : subpaths) {
        subpath.lengths.push_back(0);
        for (std::size_t i = 1; i < subpath.points.size(); ++i)
            subpath.lengths.push_back(subpath.lengths.back() + distance(subpath.points[i - 1], subpath.points[i]));
    }
    return subpaths;
}

void appendElement(Path& path, const PathElement& element) {
    const auto& p = element.points;
    switch (element.type) {
    case ElementType::MoveTo: path.moveTo(p[0]); break;
    case ElementType::LineTo: path.lineTo(p[0]); break;
    case ElementType::QuadCurveTo: path.quadCurveTo(p[0], p[1]); break;
    case ElementType::CurveTo: path.curveTo(p[0], p[1], p[2]); break;
    case ElementType::CloseSubpath: path.closeSubpath(); break;
    }
}

Point pointAtLength(const Subpath& subpath, double length) {
    const auto it = std::lower_bound(subpath.lengths.begin(), subpath.lengths.end(), length);
    if (it == subpath.lengths.begin()) return subpath.points.front();
    if (it == subpath.lengths.end()) return subpath.points.back();
    const std::size_t i = std::size_t(it - subpath.lengths.begin());
    const double span = subpath.lengths[i] - subpath.lengths[i - 1];
    const double t = span > 0 ? (length - subpath.lengths[i - 1]) / span : 0;
    const Point a = subpath.points[i - 1], b = subpath.points[i];
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

// The part of the path between the fractions `start` and `end` of its
// length, all subpaths together, in order. Subpaths wholly inside keep
// their curves (and closing joins); cut ones become polylines.
Path trimmedPath(const Path& path, double start, double end) {
    const std::vector<Subpath> subpaths = subpathsOf(path);
    double total = 0;
    for (const Subpath& subpath : subpaths) total += subpath.lengths.back();
    const double from = start * total, to = end * total, slack = 1e-9 * total;
    Path trimmed;
    double offset = 0;
    for (const Subpath& subpath : subpaths) {
        const double length = subpath.lengths.back();
        const double a = std::max(from - offset, 0.0), b = std::min(to - offset, length);
        offset += length;
        if (b <= a || length <= 0) continue;
        if (a <= slack && b >= length - slack) {
            for (const PathElement& element : subpath.elements) appendElement(trimmed, element);
            continue;
        }
        trimmed.moveTo(pointAtLength(subpath, a));
        for (std::size_t i = 0; i < subpath.points.size(); ++i)
            if (subpath.lengths[i] > a && subpath.lengths[i] < b) trimmed.lineTo(subpath.points[i]);
        trimmed.lineTo(pointAtLength(subpath, b));
    }
    return trimmed;
}

} // namespace

LayerPtr ShapeLayer::copyLayer() const { return LayerPtr(new ShapeLayer(*this)); }

graphics::Rect ShapeLayer::contentExtent() const {
    const graphics::Rect bounds = this->bounds().standardized();
    if (!path_) return bounds;
    const double reach = lineWidth_ * std::max(1.0, miterLimit_) / 2 + 1;
    return bounds.unionWith(path_->boundingBox().insetBy(-reach, -reach));
}

void ShapeLayer::drawInContext(graphics::Context& context) {
    if (!path_ || path_->isEmpty()) return;
    context.saveGState();
    if (fillColor_) {
        context.setFillColor(*fillColor_);
        context.fill(*path_, fillRule_);
    }
    const double start = std::clamp(strokeStart_, 0.0, 1.0), end = std::clamp(strokeEnd_, 0.0, 1.0);
    if (strokeColor_ && lineWidth_ > 0 && end > start) {
        context.setStrokeColor(*strokeColor_);
        context.setLineWidth(lineWidth_);
        context.setLineCap(lineCap_);
        context.setLineJoin(lineJoin_);
        context.setMiterLimit(miterLimit_);
        context.setLineDash(lineDashPhase_, lineDashPattern_);
        context.stroke(start <= 0 && end >= 1 ? *path_ : trimmedPath(*path_, start, end));
    }
    context.restoreGState();
}

void ShapeLayer::setPath(std::optional<graphics::Path> path) { changeValue("path", path_, std::move(path)); }
void ShapeLayer::setFillColor(std::optional<graphics::Color> color) { changeValue("fillColor", fillColor_, color); }
void ShapeLayer::setStrokeColor(std::optional<graphics::Color> color) {
    changeValue("strokeColor", strokeColor_, color);
}
void ShapeLayer::setLineWidth(double width) { changeValue("lineWidth", lineWidth_, width); }
void ShapeLayer::setMiterLimit(double limit) { changeValue("miterLimit", miterLimit_, limit); }
void ShapeLayer::setLineDashPattern(std::vector<double> pattern) {
    changeValue("lineDashPattern", lineDashPattern_, std::move(pattern));
}
void ShapeLayer::setLineDashPhase(double phase) { changeValue("lineDashPhase", lineDashPhase_, phase); }
void ShapeLayer::setStrokeStart(double start) { changeValue("strokeStart", strokeStart_, start); }
void ShapeLayer::setStrokeEnd(double end) { changeValue("strokeEnd", strokeEnd_, end); }

std::optional<AnimatableValue> ShapeLayer::propertyValue(const std::string& key) const {
    if (key == "path") return toAnimatable(path_);
    if (key == "fillColor") return toAnimatable(fillColor_);
    if (key == "strokeColor") return toAnimatable(strokeColor_);
    if (key == "lineWidth") return lineWidth_;
    if (key == "miterLimit") return miterLimit_;
    if (key == "lineDashPattern") return lineDashPattern_;
    if (key == "lineDashPhase") return lineDashPhase_;
    if (key == "strokeStart") return strokeStart_;
    if (key == "strokeEnd") return strokeEnd_;
    return Layer::propertyValue(key);
}

bool ShapeLayer::setPropertyValue(const std::string& key, const AnimatableValue& value) {
    using graphics::Color;
    if (key == "path") return assignOptionalValue<graphics::Path>(value, [&](auto v) { setPath(v); });
    if (key == "fillColor") return assignOptionalValue<Color>(value, [&](auto v) { setFillColor(v); });
    if (key == "strokeColor") return assignOptionalValue<Color>(value, [&](auto v) { setStrokeColor(v); });
    if (key == "lineWidth") return assignValue<double>(value, [&](auto v) { setLineWidth(v); });
    if (key == "miterLimit") return assignValue<double>(value, [&](auto v) { setMiterLimit(v); });
    if (key == "lineDashPattern")
        return assignValue<std::vector<double>>(value, [&](auto v) { setLineDashPattern(v); });
    if (key == "lineDashPhase") return assignValue<double>(value, [&](auto v) { setLineDashPhase(v); });
    if (key == "strokeStart") return assignValue<double>(value, [&](auto v) { setStrokeStart(v); });
    if (key == "strokeEnd") return assignValue<double>(value, [&](auto v) { setStrokeEnd(v); });
    return Layer::setPropertyValue(key, value);
}

} // namespace ui
