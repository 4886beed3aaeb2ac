/*
 * Draws a floor with the true and the estimated path and saves it as a PNG. One mapping turns
 * floor metres into picture points, and all the layers of the plan go through it, so that they
 * line up. The layers are painted back to front: rooms, walls, true path, estimated path with its
 * dots, then beacons. Title, legend, error summary and scale bar are placed around the plan with
 * fixed margins, and a failure to encode or write is reported through the return value.
 */
#include "Samples/WalkSimulator/WalkPicture.h"

#include "Platform/Foundation/Error.h"
#include "Platform/Graphics/AttributedText.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Path.h"

#include <cstdio>

namespace samples {

namespace {

using graphics::AttributedText;
using graphics::Color;
using graphics::Context;
using graphics::Font;
using graphics::FontWeight;
using graphics::Path;
using graphics::Point;
using graphics::Rect;
using graphics::Size;
using graphics::TextAttributes;

// Layout sizes in points, before kScale is applied. kTitleHeight is also the y at which the plan
// begins.
constexpr double kMargin = 30;
constexpr double kTitleHeight = 44;
constexpr double kLegendHeight = 64;
constexpr double kScale = 2; // pixels per point of the PNG

const Color kBackground = Color::white();
const Color kRoomFill = Color::rgba(0.95, 0.95, 0.93);
const Color kCorridorFill = Color::rgba(0.90, 0.92, 0.95);
const Color kWall = Color::rgba(0.25, 0.25, 0.28);
const Color kLabel = Color::rgba(0.45, 0.45, 0.48);
const Color kTrue = Color::rgba(0.10, 0.45, 0.85);
const Color kEstimate = Color::rgba(0.90, 0.35, 0.10);
const Color kBeacon = Color::rgba(0.05, 0.55, 0.45);

TextAttributes textStyle(double size, Color color, FontWeight weight = FontWeight::Regular) {
    TextAttributes attributes;
    attributes.font = Font::systemFont(size, weight);
    attributes.color = color;
    return attributes;
}

struct Plan {
    Point origin; // where the floor's (0, 0) lies on the picture
    double pixelsPerMetre;
    // Neither axis is flipped, as y runs downward on the floor too. With the origin at (30, 44)
    // and 20 points per metre, floor point (5, 4) lands at (130, 124).
    Point at(LKPoint p) const { return {origin.x + p.x * pixelsPerMetre, origin.y + p.y * pixelsPerMetre}; }
};

void strokePolyline(Context& c, const Plan& plan, const std::vector<LKPoint>& points, Color color, double width) {
    // A single point makes no line; a lone estimate still shows as a dot, which is drawn
    // separately.
    if (points.size() < 2) return;
    Path path;
    path.moveTo(plan.at(points.front()));
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(plan.at(points[i]));
    // Saving and restoring the state keeps the round joins, round caps and line width from
    // reaching later drawing.
    c.saveGState();
    c.setStrokeColor(color);
    c.setLineWidth(width);
    c.setLineJoin(graphics::LineJoin::Round);
    c.setLineCap(graphics::LineCap::Round);
    c.stroke(path);
    c.restoreGState();
}

void drawCentredText(Context& c, const std::string& text, const TextAttributes& style, Point centre) {
    AttributedText attributed(text, style);
    Size size = attributed.size();
    // The text is placed by its top left corner, hence the shift by half its size.
    c.drawText(attributed, Point{centre.x - size.width / 2, centre.y - size.height / 2});
}

void drawFloor(Context& c, const Plan& plan, const SampleFloor& floor) {
    for (const Room& room : floor.rooms()) {
        // Fewer than three points enclose no area, so such a room gets neither a fill nor a label.
        if (room.outline.size() < 3) continue;
        Path outline;
        outline.moveTo(plan.at(room.outline.front()));
        for (std::size_t i = 1; i < room.outline.size(); ++i) outline.lineTo(plan.at(room.outline[i]));
        outline.closeSubpath();
        c.setFillColor(room.name == "Corridor" ? kCorridorFill : kRoomFill);
        c.fill(outline);
        // The label hangs on the outline's first point, which is the top left corner for
        // rectangular rooms. An outline that starts elsewhere has its label there.
        Point corner = plan.at(room.outline.front());
        c.drawText(AttributedText(room.name, textStyle(10, kLabel)), Point{corner.x + 6, corner.y + 4});
    }
    Path walls;
    for (const LKLine& wall : floor.walls()) {
        // Every wall is a subpath of its own, so that door openings are not bridged although all
        // the walls are stroked at once.
        walls.moveTo(plan.at(wall.a));
        walls.lineTo(plan.at(wall.b));
    }
    c.saveGState();
    c.setStrokeColor(kWall);
    c.setLineWidth(3);
    // Square caps extend each end by half the line width, here 1.5, which closes the corners where
    // separate walls meet.
    c.setLineCap(graphics::LineCap::Square);
    c.stroke(walls);
    c.restoreGState();
}

void drawBeacons(Context& c, const Plan& plan, const SampleFloor& floor) {
    const double radius = 8;
    for (const FloorBeacon& beacon : floor.beacons()) {
        Point p = plan.at(beacon.point);
        // The circle is given by its bounding square: radius 8 makes it 16 wide, with the beacon's
        // position in the middle.
        Rect dot(p.x - radius, p.y - radius, 2 * radius, 2 * radius);
        c.setFillColor(kBeacon);
        c.fillEllipse(dot);
        c.setStrokeColor(Color::white());
        c.setLineWidth(1.5);
        c.strokeEllipse(dot);
        drawCentredText(c, std::to_string(beacon.number), textStyle(9, Color::white(), FontWeight::Bold), p);
    }
}

void drawEstimateDots(Context& c, const Plan& plan, const std::vector<LKPoint>& points) {
    c.setFillColor(kEstimate);
    for (const LKPoint& point : points) {
        Point p = plan.at(point);
        // Half of 4.4 is taken off each coordinate to centre the dot on the estimate.
        c.fillEllipse(Rect(p.x - 2.2, p.y - 2.2, 4.4, 4.4));
    }
}

// One legend entry: a sample mark, then its text; returns the x after it.
double legendEntry(Context& c, double x, double y, const std::string& text, Color color, bool isBeacon) {
    if (isBeacon) {
        c.setFillColor(color);
        // Inset by 6, the 12 wide dot is centred in the 24 that a line sample takes up.
        c.fillEllipse(Rect(x + 6, y - 6, 12, 12));
    } else {
        Path sample;
        sample.moveTo({x, y});
        sample.lineTo({x + 24, y});
        c.saveGState();
        c.setStrokeColor(color);
        c.setLineWidth(3);
        c.stroke(sample);
        c.restoreGState();
    }
    AttributedText label(text, textStyle(12, Color::black()));
    Size size = label.size();
    c.drawText(label, Point{x + 32, y - size.height / 2});
    // The mark and its gap take 32 and the space before the next entry 28: a label 50 wide drawn
    // at x 30 returns 140.
    return x + 32 + size.width + 28;
}

// A bar of five metres ending at right, of one metre on a floor too narrow
// to leave the legend room beside five.
void drawScaleBar(Context& c, Point right, double pixelsPerMetre, double floorMetres) {
    // At 20 points per metre, a 40 m floor gets a 5 m bar 100 long and a 12 m floor a 1 m bar 20
    // long.
    const int metres = floorMetres >= 20 ? 5 : 1;
    const double length = metres * pixelsPerMetre, tick = 4;
    Path bar;
    // The line goes down the left tick, along the bar and up the right tick.
    bar.moveTo({right.x - length, right.y - tick});
    bar.lineTo({right.x - length, right.y});
    bar.lineTo({right.x, right.y});
    bar.lineTo({right.x, right.y - tick});
    c.saveGState();
    c.setStrokeColor(Color::black());
    c.setLineWidth(1.5);
    c.stroke(bar);
    c.restoreGState();
    drawCentredText(c, std::to_string(metres) + " m", textStyle(11, Color::black()),
                    Point{right.x - length / 2, right.y + 10});
}

} // namespace

bool WalkPicture::write(const SampleFloor& floor, const std::string& path, std::string* error) const {
    const double floorWidth = floor.width() * pixelsPerMetre, floorHeight = floor.height() * pixelsPerMetre;
    // A 40 m by 20 m floor at 20 points per metre gives 860 by 523 points, and so 1720 by 1046
    // pixels.
    const Size size{floorWidth + 2 * kMargin, kTitleHeight + floorHeight + kLegendHeight + kMargin / 2};
    Context c(size, kScale, true);
    c.setFillColor(kBackground);
    c.fill(Rect(Point{}, size));

    c.drawText(AttributedText(title, textStyle(16, Color::black(), FontWeight::Semibold)), Point{kMargin, 12});
    Plan plan{{kMargin, kTitleHeight}, pixelsPerMetre};
    drawFloor(c, plan, floor);
    strokePolyline(c, plan, truePath, kTrue, 3);
    // The estimate is thinner and slightly transparent, so that the true path below it stays
    // visible where they coincide.
    strokePolyline(c, plan, estimatedPath, kEstimate.withAlpha(0.85), 1.5);
    drawEstimateDots(c, plan, estimatedPath);
    drawBeacons(c, plan, floor);

    // The legend's line lies 24 below the plan; the summary and the scale bar hang from the same
    // y, so moving it moves all three.
    double y = kTitleHeight + floorHeight + 24;
    double x = kMargin;
    x = legendEntry(c, x, y, "true path", kTrue, false);
    x = legendEntry(c, x, y, "estimated: " + estimateName, kEstimate, false);
    legendEntry(c, x, y, "beacon", kBeacon, true);
    char summary[160];
    // The median is printed as it was set on the picture, not computed from the paths here. The
    // fix count is the number of estimated points, and `snprintf` cuts off whatever would not fit
    // the buffer.
    std::snprintf(summary, sizeof summary, "median error %.2f m over %zu fixes", medianError, estimatedPath.size());
    c.drawText(AttributedText(summary, textStyle(12, Color::black(), FontWeight::Semibold)), Point{kMargin, y + 14});
    // On the summary's line, clear of the legend however narrow the floor.
    drawScaleBar(c, Point{kMargin + floorWidth, y + 22}, pixelsPerMetre, floor.width());

    graphics::ImagePtr image = c.makeImage();
    // A missing image and a failed encoding both leave `png` empty and share one message.
    std::optional<foundation::Data> png = image ? image->pngData() : std::nullopt;
    if (!png) {
        if (error) *error = "the picture could not be encoded";
        return false;
    }
    foundation::ErrorPtr writeError;
    if (!png->writeToFile(path, true, &writeError)) {
        // The caller may pass a null `error` and rely on the return value. A failed write that
        // supplies no error object gets a general text.
        if (error) *error = writeError ? writeError->localizedDescription() : "the file could not be written";
        return false;
    }
    return true;
}

} // namespace samples
