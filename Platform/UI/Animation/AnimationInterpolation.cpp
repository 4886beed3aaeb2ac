/*
 * Blends two animatable values of the kinds a layer property can hold, and adds or subtracts the
 * kinds that allow it. interpolate compares the kinds first and sends equal ones to mixSameKind,
 * which picks the mix overload for the type. Helpers that cannot blend their input return none,
 * and interpolate then turns that into a jump between the two values. Nothing here keeps state, so
 * results depend on the arguments alone.
 */
#include "Platform/UI/Animation/AnimationInterpolation.h"

#include <cmath>
#include <numbers>

namespace ui::interpolation {

namespace {

using graphics::Color;
using graphics::Path;
using graphics::Point;
using graphics::Rect;
using graphics::Size;

// The fraction is not clamped: from 10 to 20, a fraction of 1.2 gives 22, which is how overshoot
// reaches the other overloads.
double mix(double a, double b, double f) { return a + (b - a) * f; }

Point mix(Point a, Point b, double f) { return {mix(a.x, b.x, f), mix(a.y, b.y, f)}; }

Size mix(Size a, Size b, double f) { return {mix(a.width, b.width, f), mix(a.height, b.height, f)}; }

Rect mix(const Rect& a, const Rect& b, double f) { return {mix(a.origin, b.origin, f), mix(a.size, b.size, f)}; }

Color mix(const Color& a, const Color& b, double f) {
    return {mix(a.r, b.r, f), mix(a.g, b.g, f), mix(a.b, b.b, f), mix(a.a, b.a, f)};
}

// A transform taken apart as the layer key paths see it: scale, then
// rotation about z, then translation.
struct TransformParts {
    double scaleX, scaleY, scaleZ, rotation, translationX, translationY, translationZ;
};

// Scale is the length of each of the first two rows in the xy plane, and rotation is the angle of
// the first row. mix for transforms rebuilds the matrix from the same parts, so the two functions
// must keep the same conventions.
TransformParts decompose(const Transform3D& t) {
    TransformParts parts{};
    parts.scaleX = std::hypot(t.m11, t.m12);
    parts.scaleY = std::hypot(t.m21, t.m22);
    // hypot cannot give a negative scale, so a mirrored matrix, whose xy determinant is below
    // zero, gets its sign on y. A flip in x (m11 = -1, m22 = 1) therefore reads as scale 1 by -1
    // with a half turn, which rebuilds to the same matrix.
    if (t.m11 * t.m22 - t.m12 * t.m21 < 0) parts.scaleY = -parts.scaleY;
    parts.scaleZ = t.m33;
    parts.rotation = std::atan2(t.m12, t.m11);
    parts.translationX = t.m41;
    parts.translationY = t.m42;
    parts.translationZ = t.m43;
    return parts;
}

Transform3D mix(const Transform3D& a, const Transform3D& b, double f) {
    // Entries the parts do not cover (perspective, z coupling) go straight.
    Transform3D t;
    // Walks the matrix as a run of doubles, which needs Transform3D to hold its sixteen entries
    // consecutively, starting with m11.
    double* out = &t.m11;
    const double* from = &a.m11;
    const double* to = &b.m11;
    for (int i = 0; i < 16; ++i) out[i] = mix(from[i], to[i], f);

    const TransformParts pa = decompose(a), pb = decompose(b);
    double turn = pb.rotation - pa.rotation;
    // Both angles come from atan2, so their difference lies within two pi either way and one
    // correction is enough. From 170 to -170 degrees the difference is -340, which becomes a turn
    // of 20, and half-way shows 180.
    if (turn > std::numbers::pi) turn -= 2 * std::numbers::pi;
    if (turn < -std::numbers::pi) turn += 2 * std::numbers::pi;
    const double rotation = pa.rotation + turn * f;
    const double sx = mix(pa.scaleX, pb.scaleX, f), sy = mix(pa.scaleY, pb.scaleY, f);
    const double c = std::cos(rotation), s = std::sin(rotation);
    // These lines overwrite the straight mix made above for the entries that the parts describe,
    // so they have to come after that loop.
    t.m11 = sx * c;
    t.m12 = sx * s;
    t.m21 = -sy * s;
    t.m22 = sy * c;
    t.m33 = mix(pa.scaleZ, pb.scaleZ, f);
    t.m41 = mix(pa.translationX, pb.translationX, f);
    t.m42 = mix(pa.translationY, pb.translationY, f);
    t.m43 = mix(pa.translationZ, pb.translationZ, f);
    return t;
}

template <class T>
std::optional<std::vector<T>> mixLists(const std::vector<T>& a, const std::vector<T>& b, double f) {
    // Unequal lengths have no pairing of items; none makes interpolate jump instead.
    if (a.size() != b.size()) return std::nullopt;
    std::vector<T> result;
    result.reserve(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) result.push_back(mix(a[i], b[i], f));
    return result;
}

std::optional<Path> mixPaths(const Path& a, const Path& b, double f) {
    const auto& ea = a.elements();
    const auto& eb = b.elements();
    if (ea.size() != eb.size()) return std::nullopt;
    Path result;
    for (std::size_t i = 0; i < ea.size(); ++i) {
        // A mismatch found late drops the elements already mixed, so a caller gets a whole path or
        // none.
        if (ea[i].type != eb[i].type) return std::nullopt;
        const auto& p = ea[i].points;
        const auto& q = eb[i].points;
        switch (ea[i].type) {
        case graphics::ElementType::MoveTo: result.moveTo(mix(p[0], q[0], f)); break;
        case graphics::ElementType::LineTo: result.lineTo(mix(p[0], q[0], f)); break;
        case graphics::ElementType::QuadCurveTo: result.quadCurveTo(mix(p[0], q[0], f), mix(p[1], q[1], f)); break;
        case graphics::ElementType::CurveTo:
            result.curveTo(mix(p[0], q[0], f), mix(p[1], q[1], f), mix(p[2], q[2], f));
            break;
        case graphics::ElementType::CloseSubpath: result.closeSubpath(); break;
        }
    }
    return result;
}

// Both values must hold the same kind: std::get throws when the kind differs from the one asked
// for. Kinds without a branch, and lists or paths that do not match, run through to the final
// return.
std::optional<AnimatableValue> mixSameKind(const AnimatableValue& from, const AnimatableValue& to, double f) {
    if (const auto* a = std::get_if<double>(&from)) return mix(*a, std::get<double>(to), f);
    if (const auto* a = std::get_if<Point>(&from)) return mix(*a, std::get<Point>(to), f);
    if (const auto* a = std::get_if<Size>(&from)) return mix(*a, std::get<Size>(to), f);
    if (const auto* a = std::get_if<Rect>(&from)) return mix(*a, std::get<Rect>(to), f);
    if (const auto* a = std::get_if<Transform3D>(&from)) return mix(*a, std::get<Transform3D>(to), f);
    if (const auto* a = std::get_if<Color>(&from)) return mix(*a, std::get<Color>(to), f);
    if (const auto* a = std::get_if<std::vector<double>>(&from)) {
        if (auto list = mixLists(*a, std::get<std::vector<double>>(to), f)) return *list;
    }
    if (const auto* a = std::get_if<std::vector<Color>>(&from)) {
        if (auto list = mixLists(*a, std::get<std::vector<Color>>(to), f)) return *list;
    }
    if (const auto* a = std::get_if<Path>(&from)) {
        if (auto path = mixPaths(*a, std::get<Path>(to), f)) return *path;
    }
    return std::nullopt;
}

// a + sign·b for the kinds that add.
std::optional<AnimatableValue> combine(const AnimatableValue& a, const AnimatableValue& b, double sign) {
    // Checked before any branch, since the std::get calls on b rely on it.
    if (a.index() != b.index()) return std::nullopt;
    if (const auto* x = std::get_if<double>(&a)) return *x + sign * std::get<double>(b);
    if (const auto* x = std::get_if<Point>(&a)) {
        const Point& y = std::get<Point>(b);
        return Point{x->x + sign * y.x, x->y + sign * y.y};
    }
    if (const auto* x = std::get_if<Size>(&a)) {
        const Size& y = std::get<Size>(b);
        return Size{x->width + sign * y.width, x->height + sign * y.height};
    }
    if (const auto* x = std::get_if<Rect>(&a)) {
        const Rect& y = std::get<Rect>(b);
        return Rect{x->origin.x + sign * y.origin.x, x->origin.y + sign * y.origin.y,
                    x->size.width + sign * y.size.width, x->size.height + sign * y.size.height};
    }
    return std::nullopt;
}

} // namespace

AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double fraction) {
    if (from.index() == to.index()) {
        if (auto value = mixSameKind(from, to, fraction)) return *value;
    } else if (std::holds_alternative<std::monostate>(from) && std::holds_alternative<Color>(to)) {
        // Starting from the same colour with alpha 0 keeps its hue throughout: for an opaque
        // colour, a fraction of 0.25 gives that colour at alpha 0.25.
        const Color& color = std::get<Color>(to);
        return mix(color.withAlpha(0), color, fraction);
    } else if (std::holds_alternative<Color>(from) && std::holds_alternative<std::monostate>(to)) {
        const Color& color = std::get<Color>(from);
        return mix(color, color.withAlpha(0), fraction);
    }
    // A fraction of exactly 0.5 already shows the end value.
    return fraction < 0.5 ? from : to;
}

std::optional<AnimatableValue> add(const AnimatableValue& a, const AnimatableValue& b) { return combine(a, b, 1); }

std::optional<AnimatableValue> subtract(const AnimatableValue& a, const AnimatableValue& b) {
    return combine(a, b, -1);
}

} // namespace ui::interpolation
