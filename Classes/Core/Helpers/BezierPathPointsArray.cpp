/*
 * Turns coordinate text into a path and answers geometric questions about paths. A scanner feeds
 * numbers to the path builder; the polygon, length and closest-point functions then flatten a path
 * with pointsArray() and work on straight segments between those points. Curves are therefore
 * measured through their control points, and the edge implied by closing a subpath is not counted.
 * The last functions stand apart and align frame origins to whole screen pixels.
 */
#include "Classes/Core/Helpers/BezierPathPointsArray.h"

#include "Platform/Graphics/Screen.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace {

// Reads the text's numbers and commas in the manner of the platform's
// scanner: whitespace and line breaks before each piece are skipped.
class PointScanner {
public:
    // Holds only a view, so the text must outlive the scanner.
    explicit PointScanner(std::string_view text) : text_(text) {}

    // Skips whitespace first, so trailing blanks count as the end and not as a malformed number.
    bool isAtEnd() {
        skipWhitespace();
        return position_ >= text_.size();
    }

    // [+-] digits [. digits] [(e|E) [+-] digits], with at least one digit
    // before the exponent.
    std::optional<double> scanDouble() {
        skipWhitespace();
        std::size_t i = position_;
        if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
        const std::size_t mantissa = i;
        // Digits on both sides of the point are counted together, so "5." and ".5" are both
        // numbers while "." and a lone sign are not.
        std::size_t digits = skipDigits(i);
        if (i < text_.size() && text_[i] == '.') {
            ++i;
            digits += skipDigits(i);
        }
        if (digits == 0) return std::nullopt;
        // The exponent is taken only when a digit follows it. In "1e,2" the number is 1 and the
        // scan stops before the "e", where the caller then finds no comma.
        if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
            std::size_t e = i + 1;
            if (e < text_.size() && (text_[e] == '+' || text_[e] == '-')) ++e;
            if (skipDigits(e) > 0) i = e;
        }
        double value = 0;
        // Parsing starts after the sign because std::from_chars rejects a leading "+"; the minus
        // is applied further down.
        auto [end, error] = std::from_chars(text_.data() + mantissa, text_.data() + i, value);
        // std::from_chars leaves `value` untouched when out of range, whereas std::strtod gives
        // infinity for 1e999 and zero or a tiny value for 1e-999. The std::string copy supplies
        // the terminating null that the view lacks.
        if (error == std::errc::result_out_of_range) {
            // Too large or too small for a double: the scanner's saturated values.
            value = std::strtod(std::string(text_.substr(mantissa, i - mantissa)).c_str(), nullptr);
        } else if (error != std::errc() || end != text_.data() + i) {
            return std::nullopt;
        }
        // `position_` still marks the sign here, so it must be read before the position moves on.
        if (text_[position_] == '-') value = -value;
        position_ = i;
        return value;
    }

    bool scanComma() {
        skipWhitespace();
        if (position_ >= text_.size() || text_[position_] != ',') return false;
        ++position_;
        return true;
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

    void skipWhitespace() {
        while (position_ < text_.size() && isSpace(text_[position_])) ++position_;
    }

    // Moves `i` past the digits and returns how many there were, which lets callers tell "none"
    // from "some".
    std::size_t skipDigits(std::size_t& i) const {
        std::size_t start = i;
        while (i < text_.size() && text_[i] >= '0' && text_[i] <= '9') ++i;
        return i - start;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

// Floors to the pixel grid: 10.3 at scale 2 becomes 20.6, then 20, then 10. Negative values move
// down as well, so -0.3 becomes -0.5. Narrowing to float first absorbs tiny rounding errors; a
// product of 2.9999999999 counts as 3 and does not drop a whole pixel.
double snappedToPixels(double value, double scale) {
    return static_cast<double>(std::floor(static_cast<float>(value * scale))) / scale;
}

} // namespace

graphics::Path bezierPathWithPoints(const std::optional<std::string>& text) {
    graphics::Path path;
    if (!text || text->empty()) return path;
    PointScanner scanner(*text);
    bool expectingX = true;
    bool started = false;
    double x = 0;
    // The numbers alternate between x and y, and a point is added only once its y is read. "0,0,
    // 10,5" gives a move to (0,0) and a line to (10,5).
    while (!scanner.isAtEnd()) {
        auto value = scanner.scanDouble();
        if (!value) break;
        if (expectingX) {
            x = *value;
        } else {
            graphics::Point point{x, *value};
            if (started) path.lineTo(point);
            else path.moveTo(point);
            started = true;
        }
        expectingX = !expectingX;
        if (!scanner.scanComma()) break;
    }
    return path;
}

void OV_ExtractCGPointToArray(std::vector<graphics::Point>& points, const graphics::PathElement& element) {
    switch (element.type) {
    case graphics::ElementType::MoveTo:
    case graphics::ElementType::LineTo: points.push_back(element.points[0]); break;
    case graphics::ElementType::QuadCurveTo:
        points.push_back(element.points[0]);
        points.push_back(element.points[1]);
        break;
    case graphics::ElementType::CurveTo:
        points.push_back(element.points[0]);
        points.push_back(element.points[1]);
        points.push_back(element.points[2]);
        break;
    // Has no point of its own, so a closed path yields the same list as an open one.
    case graphics::ElementType::CloseSubpath: break;
    }
}

std::vector<graphics::Point> pointsArray(const graphics::Path& path) {
    std::vector<graphics::Point> points;
    for (const auto& element : path.elements()) OV_ExtractCGPointToArray(points, element);
    return points;
}

// `unitsPerMeter` must not be zero, since both coordinates are divided by it.
OVPolygonPtr createPolygonWithUnitsPerMeter(const graphics::Path& path, double unitsPerMeter) {
    const auto points = pointsArray(path);
    if (points.empty()) return nullptr;
    OVPolygonPtr polygon = OVNewLKPolygon();
    for (const auto& point : points) {
        LKPoint metres{point.x / unitsPerMeter, point.y / unitsPerMeter};
        // utarray copies the element, so passing the address of a loop local is fine.
        utarray_push_back(polygon->points, &metres);
    }
    return polygon;
}

double length(const graphics::Path& path) {
    const auto points = pointsArray(path);
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i) total += OVDistanceBetweenTwoPoints(points[i - 1], points[i]);
    return total;
}

void fromPoint(const graphics::Path& path, graphics::Point point, graphics::Point* closestPoint, double* distanceTo,
               double* distanceAlong, double* totalLength) {
    const auto points = pointsArray(path);
    graphics::Point closest{0, 0};
    double best = std::numeric_limits<double>::max();
    double along = 0;
    double total = 0;
    // A single point forms no segment, so the loop below would never consider it.
    if (points.size() == 1) {
        closest = points[0];
        best = OVDistanceBetweenTwoPoints(point, closest);
    }
    // For (0,0), (10,0), (10,10) and the query (12,4), the first segment offers (10,0) at about
    // 4.47. The second offers (10,4) at 2 and wins, with 10 + 4 = 14 along a total of 20.
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto& start = points[i - 1];
        const auto candidate = OVClosestPointAlongLineToPoint(start, points[i], point);
        const double distance = OVDistanceBetweenTwoPoints(point, candidate);
        if (distance < best) {
            closest = candidate;
            best = distance;
            along = total + OVDistanceBetweenTwoPoints(start, candidate);
        }
        // Added after the comparison, because `along` needs the length before this segment.
        total += OVDistanceBetweenTwoPoints(start, points[i]);
    }
    if (closestPoint) *closestPoint = closest;
    if (distanceTo) *distanceTo = best;
    if (distanceAlong) *distanceAlong = along;
    if (totalLength) *totalLength = total;
}

double OVDistanceBetweenTwoPoints(graphics::Point a, graphics::Point b) {
    return std::sqrt(OVDistanceBetweenTwoPointsSquared(a, b));
}

double OVDistanceBetweenTwoPointsSquared(graphics::Point a, graphics::Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return dx * dx + dy * dy;
}

graphics::Point OVClosestPointAlongLineToPoint(graphics::Point a, graphics::Point b, graphics::Point p) {
    const double lengthSquared = OVDistanceBetweenTwoPointsSquared(a, b);
    // Avoids dividing by zero when both ends coincide.
    if (lengthSquared == 0) return a;
    // The projection of p on the line as a fraction of ab; values outside 0 to 1 clamp to an end.
    // For a (0,0), b (10,0) and p (3,4) it is 0.3, giving (3,0).
    const double t = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / lengthSquared;
    if (t < 0) return a;
    if (t > 1) return b;
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

graphics::Rect OV_CGRectAdjustedToScreenPixels(const graphics::Rect& rect) {
    const double scale = graphics::Screen::main()->scale();
    return {snappedToPixels(rect.origin.x, scale), snappedToPixels(rect.origin.y, scale), rect.size.width,
            rect.size.height};
}

graphics::Point OV_CGCenterPointAdjustedToScreenPixels(graphics::Point center, graphics::Point anchor,
                                                       const graphics::Rect& bounds) {
    return OV_CGCenterPointAdjustedToScreenPixels(center, anchor, bounds, graphics::Screen::main()->scale());
}

graphics::Point OV_CGCenterPointAdjustedToScreenPixels(graphics::Point center, graphics::Point anchor,
                                                       const graphics::Rect& bounds, double scale) {
    const double width = bounds.size.width;
    const double height = bounds.size.height;
    // Converts the centre to the frame's origin, snaps that, and converts back. With centre 50.3,
    // width 21, anchor 0.5 and scale 2, the origin 39.8 snaps to 39.5 and the centre becomes 50.
    return {snappedToPixels(center.x - width * anchor.x, scale) + width * anchor.x,
            snappedToPixels(center.y - height * anchor.y, scale) + height * anchor.y};
}
