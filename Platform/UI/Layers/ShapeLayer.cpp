#include "Platform/UI/Layers/ShapeLayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

// What a frame keeps of a shape: its pixels as last drawn for a frame.
struct ShapeLayer::Drawn {
    Style style;                         // what they show
    graphics::AffineTransform transform; // bounds space to the frame's pixels, when drawn
    int x = 0, y = 0;                    // the frame's pixel where the bitmap's top left was
    graphics::ImagePtr image;            // nullptr when the shape left every pixel clear
    bool kept = false;
    // The transform of the shape's last rendering, which tells whether it moves.
    std::optional<graphics::AffineTransform> lastTransform;
    // The change counted when a copy landed on whole pixels.
    std::uint64_t stamp = 0;
};

namespace {

// Only a stroke of many segments (a route) keeps its drawing: its cost is
// making the segments and their joins, which a kept copy saves. A fill, or
// a path of few segments, costs about blending its pixels (a circle filled
// over the screen hardly more than a rectangle), and a kept copy would
// blend as many and read its own too.
constexpr std::size_t kKeptElements = 16;
// A kept drawing takes at most 16 MB, a side at most 8192 pixels: a shape
// scaled beyond that is drawn at every rendering.
constexpr double kMaxKeptPixels = 4096.0 * 1024;
constexpr double kMaxKeptSide = 8192;

bool sameLinearPart(const graphics::AffineTransform& one, const graphics::AffineTransform& other) {
    return one.a == other.a && one.b == other.b && one.c == other.c && one.d == other.d;
}

bool isWhole(double value) { return std::abs(value - std::round(value)) < 1e-6; }

} // namespace

ShapeLayer::ShapeLayer() : drawn_(std::make_shared<Drawn>()) {}

ShapeLayer::~ShapeLayer() = default;

LayerPtr ShapeLayer::copyLayer() const { return LayerPtr(new ShapeLayer(*this)); }

graphics::Rect ShapeLayer::pathExtent() const {
    const double reach = style_.lineWidth * std::max(1.0, style_.miterLimit) / 2 + 1;
    return style_.path->boundingBox().insetBy(-reach, -reach);
}

graphics::Rect ShapeLayer::contentExtent() const {
    const graphics::Rect bounds = this->bounds().standardized();
    if (!style_.path) return bounds;
    return bounds.unionWith(pathExtent());
}

std::uint64_t ShapeLayer::contentStamp() const { return std::max(Layer::contentStamp(), drawn_->stamp); }

void ShapeLayer::drawInContext(graphics::Context& context) {
    const Style& s = style_;
    if (!s.path || s.path->isEmpty()) return;
    context.saveGState();
    if (s.fillColor) {
        context.setFillColor(*s.fillColor);
        context.fill(*s.path, s.fillRule);
    }
    const double start = std::clamp(s.strokeStart, 0.0, 1.0), end = std::clamp(s.strokeEnd, 0.0, 1.0);
    if (s.strokeColor && s.lineWidth > 0 && end > start) {
        context.setStrokeColor(*s.strokeColor);
        context.setLineWidth(s.lineWidth);
        context.setLineCap(s.lineCap);
        context.setLineJoin(s.lineJoin);
        context.setMiterLimit(s.miterLimit);
        context.setLineDash(s.lineDashPhase, s.lineDashPattern);
        context.stroke(start <= 0 && end >= 1 ? *s.path : trimmedPath(*s.path, start, end));
    }
    context.restoreGState();
}

bool ShapeLayer::renderOwnContent(graphics::Context& context) {
    if (!context.favorsSpeedInMotion() || !keepsDrawing()) return renderByDrawingInContext(context);
    const graphics::AffineTransform transform = context.currentTransform();
    Drawn& drawn = *drawn_;
    const std::optional<graphics::AffineTransform> last = std::exchange(drawn.lastTransform, transform);
    if (drawn.kept && drawn.style == style_ && sameLinearPart(drawn.transform, transform)) {
        // Where the kept pixels land now.
        const double x = drawn.x + (transform.tx - drawn.transform.tx);
        const double y = drawn.y + (transform.ty - drawn.transform.ty);
        const bool exact = isWhole(x) && isWhole(y);
        if (exact || (last && *last != transform)) {
            drawKept(context, transform, std::round(x), std::round(y));
            if (!exact) drawn.stamp = Layer::noteChangeFromAnyThread();
            return true;
        }
    }
    // What animates, turns or scales would be drawn twice for each frame.
    if ((last && !sameLinearPart(*last, transform)) || animates() || !drawAndKeep(transform))
        return renderByDrawingInContext(context);
    drawKept(context, transform, drawn.x, drawn.y);
    return true;
}

bool ShapeLayer::keepsDrawing() const {
    const auto paints = [](const std::optional<graphics::Color>& color) { return color && color->a > 0; };
    return style_.path && style_.path->elements().size() >= kKeptElements && !paints(style_.fillColor) &&
           paints(style_.strokeColor) && style_.lineWidth > 0;
}

bool ShapeLayer::drawAndKeep(const graphics::AffineTransform& transform) {
    const graphics::Rect extent = transform.apply(pathExtent());
    const double minX = std::floor(extent.minX()), minY = std::floor(extent.minY());
    const double width = std::ceil(extent.maxX()) - minX, height = std::ceil(extent.maxY()) - minY;
    // Also false for an extent that is not finite.
    if (!(width <= kMaxKeptSide && height <= kMaxKeptSide && width * height <= kMaxKeptPixels)) return false;
    Drawn& drawn = *drawn_;
    drawn.style = style_;
    drawn.transform = transform;
    drawn.x = int(minX);
    drawn.y = int(minY);
    drawn.image = nullptr;
    drawn.kept = true;
    if (width <= 0 || height <= 0) return true;
    graphics::Context bitmap({width, height}, 1);
    bitmap.concatCTM(transform.concatenating(graphics::AffineTransform::makeTranslation(-minX, -minY)));
    drawInContext(bitmap);
    if (bitmap.hasDrawn()) drawn.image = bitmap.makeImage();
    return true;
}

void ShapeLayer::drawKept(graphics::Context& context, const graphics::AffineTransform& transform, double x,
                          double y) const {
    const graphics::ImagePtr& image = drawn_->image;
    if (!image) return;
    context.saveGState();
    // The frame's pixels as user space.
    context.concatCTM(transform.inverted());
    context.drawImage(*image, {x, y, double(image->pixelWidth()), double(image->pixelHeight())});
    context.restoreGState();
}

bool ShapeLayer::animates() const {
    const LayerPtr model = modelLayer();
    return model && model->hasRunningAnimations();
}

void ShapeLayer::setPath(std::optional<graphics::Path> path) { changeValue("path", style_.path, std::move(path)); }
void ShapeLayer::setFillColor(std::optional<graphics::Color> color) {
    changeValue("fillColor", style_.fillColor, color);
}
void ShapeLayer::setStrokeColor(std::optional<graphics::Color> color) {
    changeValue("strokeColor", style_.strokeColor, color);
}
void ShapeLayer::setLineWidth(double width) { changeValue("lineWidth", style_.lineWidth, width); }
void ShapeLayer::setMiterLimit(double limit) { changeValue("miterLimit", style_.miterLimit, limit); }
void ShapeLayer::setLineDashPattern(std::vector<double> pattern) {
    changeValue("lineDashPattern", style_.lineDashPattern, std::move(pattern));
}
void ShapeLayer::setLineDashPhase(double phase) { changeValue("lineDashPhase", style_.lineDashPhase, phase); }
void ShapeLayer::setStrokeStart(double start) { changeValue("strokeStart", style_.strokeStart, start); }
void ShapeLayer::setStrokeEnd(double end) { changeValue("strokeEnd", style_.strokeEnd, end); }

std::optional<AnimatableValue> ShapeLayer::propertyValue(const std::string& key) const {
    if (key == "path") return toAnimatable(style_.path);
    if (key == "fillColor") return toAnimatable(style_.fillColor);
    if (key == "strokeColor") return toAnimatable(style_.strokeColor);
    if (key == "lineWidth") return style_.lineWidth;
    if (key == "miterLimit") return style_.miterLimit;
    if (key == "lineDashPattern") return style_.lineDashPattern;
    if (key == "lineDashPhase") return style_.lineDashPhase;
    if (key == "strokeStart") return style_.strokeStart;
    if (key == "strokeEnd") return style_.strokeEnd;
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
