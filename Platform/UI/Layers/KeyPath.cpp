/*
 * Reads and replaces named parts of animatable values, so that a path such as "size.width" can
 * reach inside a rectangle. Points and sizes are handled directly, rectangles by recursion into
 * their origin or size, and transforms by taking the matrix apart, changing one part and
 * rebuilding it. Nothing is changed in place: the functions return new values, and nullopt when
 * the path or the kind of value does not fit. No state is kept between calls.
 */
#include "Platform/UI/Layers/KeyPath.h"

#include <cmath>

namespace ui::keypath {

namespace {

// Accepts a double and nothing else; a bool, for instance, is not converted, so the callers answer
// nullopt for it.
std::optional<double> number(const AnimatableValue& value) {
    if (const auto* d = std::get_if<double>(&value)) return *d;
    return std::nullopt;
}

// A transform taken apart: scale, then rotation about z, then translation.
// Skew and perspective are not taken apart; they stay as they were.
struct Parts {
    double scaleX, scaleY, scaleZ;
    double rotation;
    double translationX, translationY, translationZ;
};

// Reads the upper-left entries as m11 = scaleX·cos, m12 = scaleX·sin, m21 = -scaleY·sin and m22 =
// scaleY·cos, the layout recompose writes. The length of each row is then its scale, and the
// direction of the first row is the angle. The two functions must keep to the same layout.
Parts decompose(const Transform3D& t) {
    Parts parts;
    parts.scaleX = std::hypot(t.m11, t.m12);
    parts.scaleY = std::hypot(t.m21, t.m22);
    // Lengths lose the sign, so a mirrored transform, known by its negative determinant, gets it
    // back on scaleY. With m11 = -1 and m22 = 1 the parts are scaleX 1, scaleY -1 and rotation π,
    // and recompose turns them into the same matrix again.
    if (t.m11 * t.m22 - t.m12 * t.m21 < 0) parts.scaleY = -parts.scaleY;
    parts.scaleZ = t.m33;
    parts.rotation = std::atan2(t.m12, t.m11);
    parts.translationX = t.m41;
    parts.translationY = t.m42;
    parts.translationZ = t.m43;
    return parts;
}

// Starts from the original because the parts do not cover the whole matrix: entries such as m14,
// m34 and m44 come through untouched.
Transform3D recompose(const Transform3D& original, const Parts& parts) {
    Transform3D t = original;
    const double c = std::cos(parts.rotation);
    const double s = std::sin(parts.rotation);
    t.m11 = parts.scaleX * c;
    t.m12 = parts.scaleX * s;
    t.m21 = -parts.scaleY * s;
    t.m22 = parts.scaleY * c;
    t.m33 = parts.scaleZ;
    t.m41 = parts.translationX;
    t.m42 = parts.translationY;
    t.m43 = parts.translationZ;
    return t;
}

// The double field of `parts` that `path` names, if any.
double* transformField(Parts& parts, const std::string& path) {
    if (path == "rotation" || path == "rotation.z") return &parts.rotation;
    if (path == "scale.x") return &parts.scaleX;
    if (path == "scale.y") return &parts.scaleY;
    if (path == "scale.z") return &parts.scaleZ;
    if (path == "translation.x") return &parts.translationX;
    if (path == "translation.y") return &parts.translationY;
    if (path == "translation.z") return &parts.translationZ;
    return nullptr;
}

std::optional<AnimatableValue> transformComponent(const Transform3D& t, const std::string& path) {
    Parts parts = decompose(t);
    // Scales of 2, 4 and 3 read as 3; "scale.xy" of the same transform is also 3, the mean of 2
    // and 4.
    if (path == "scale") return (parts.scaleX + parts.scaleY + parts.scaleZ) / 3;
    if (path == "scale.xy") return (parts.scaleX + parts.scaleY) / 2;
    if (path == "translation") return graphics::Size{parts.translationX, parts.translationY};
    if (double* field = transformField(parts, path)) return *field;
    return std::nullopt;
}

std::optional<AnimatableValue> withTransformComponent(const Transform3D& t, const std::string& path,
                                                      const AnimatableValue& part) {
    Parts parts = decompose(t);
    // Tested before the number check, since this is the one transform part given as a size. Depth
    // has no place in a size, so translationZ keeps its value.
    if (path == "translation") {
        const auto* size = std::get_if<graphics::Size>(&part);
        if (!size) return std::nullopt;
        parts.translationX = size->width;
        parts.translationY = size->height;
        return recompose(t, parts);
    }
    const auto value = number(part);
    if (!value) return std::nullopt;
    if (path == "scale") {
        parts.scaleX = parts.scaleY = parts.scaleZ = *value;
        return recompose(t, parts);
    }
    if (path == "scale.xy") {
        parts.scaleX = parts.scaleY = *value;
        return recompose(t, parts);
    }
    double* field = transformField(parts, path);
    if (!field) return std::nullopt;
    *field = *value;
    return recompose(t, parts);
}

} // namespace

// Cuts at the first dot and keeps later ones in the second half, which lets each level take its
// own name and pass on the rest.
std::pair<std::string, std::string> split(const std::string& keyPath) {
    const auto dot = keyPath.find('.');
    if (dot == std::string::npos) return {keyPath, ""};
    return {keyPath.substr(0, dot), keyPath.substr(dot + 1)};
}

std::optional<AnimatableValue> component(const AnimatableValue& value, const std::string& path) {
    if (path.empty()) return value;
    if (const auto* point = std::get_if<graphics::Point>(&value)) {
        if (path == "x") return point->x;
        if (path == "y") return point->y;
        return std::nullopt;
    }
    if (const auto* size = std::get_if<graphics::Size>(&value)) {
        if (path == "width") return size->width;
        if (path == "height") return size->height;
        return std::nullopt;
    }
    if (const auto* rect = std::get_if<graphics::Rect>(&value)) {
        // "size.width" gives the head "size" and the rest "width" for the nested call; "size"
        // alone leaves the rest empty, and the nested call returns the whole size.
        const auto [head, rest] = split(path);
        if (head == "origin") return component(rect->origin, rest);
        if (head == "size") return component(rect->size, rest);
        return std::nullopt;
    }
    if (const auto* transform = std::get_if<Transform3D>(&value)) return transformComponent(*transform, path);
    return std::nullopt;
}

std::optional<AnimatableValue> withComponent(const AnimatableValue& value, const std::string& path,
                                             const AnimatableValue& part) {
    if (path.empty()) {
        // A whole value may be replaced only by one of the same variant alternative. The rectangle
        // branch relies on this when it takes a point or a size out of the nested result with
        // std::get.
        if (part.index() != value.index()) return std::nullopt;
        return part;
    }
    if (const auto* point = std::get_if<graphics::Point>(&value)) {
        const auto number_ = number(part);
        if (!number_) return std::nullopt;
        graphics::Point result = *point;
        if (path == "x") result.x = *number_;
        else if (path == "y") result.y = *number_;
        else return std::nullopt;
        return result;
    }
    if (const auto* size = std::get_if<graphics::Size>(&value)) {
        const auto number_ = number(part);
        if (!number_) return std::nullopt;
        graphics::Size result = *size;
        if (path == "width") result.width = *number_;
        else if (path == "height") result.height = *number_;
        else return std::nullopt;
        return result;
    }
    if (const auto* rect = std::get_if<graphics::Rect>(&value)) {
        const auto [head, rest] = split(path);
        // For {0, 0, 100, 50}, setting "size.width" to 80 rebuilds the size as 80 by 50 and leaves
        // the origin alone.
        graphics::Rect result = *rect;
        if (head == "origin") {
            const auto origin = withComponent(rect->origin, rest, part);
            if (!origin) return std::nullopt;
            result.origin = std::get<graphics::Point>(*origin);
        } else if (head == "size") {
            const auto size = withComponent(rect->size, rest, part);
            if (!size) return std::nullopt;
            result.size = std::get<graphics::Size>(*size);
        } else {
            return std::nullopt;
        }
        return result;
    }
    if (const auto* transform = std::get_if<Transform3D>(&value)) return withTransformComponent(*transform, path, part);
    return std::nullopt;
}

} // namespace ui::keypath
