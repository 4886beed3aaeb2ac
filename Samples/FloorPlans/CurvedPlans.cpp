/*
 * Generates floor plans as SVG text, each stressing one kind of drawing, such as curves, tiny
 * shapes, dashes, joins or overlapping groups. A generator opens a writer and a group, adds its
 * elements in a loop and closes both to get the text. The plans that look random use a small
 * generator with a fixed seed, so the same arguments give the same drawing. Large plans split
 * their data over several paths.
 */
#include "Samples/FloorPlans/CurvedPlans.h"

#include "Samples/FloorPlans/SVGWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string_view>

namespace samples {

namespace {

using N = SVGWriter;

constexpr double kMiddle = CurvedPlans::side / 2;
// How far along its tangent a cubic's control point lies to draw a quarter
// circle of radius one.
constexpr double kQuarter = 0.5522847498;

// Leaves the group "Plan" open; finished() closes it, so each writer made here must end there.
SVGWriter plan(std::string_view title) {
    SVGWriter writer(CurvedPlans::side, CurvedPlans::side, title, "");
    writer.beginGroup("Plan", "");
    return writer;
}

// Closes exactly one group, the last one open, before the document is completed.
std::string finished(SVGWriter& writer) {
    writer.endGroup();
    return writer.finish();
}

const SVGWriter::Attributes kStroked{{"fill", "none"}, {"stroke", "#000000"}, {"stroke-width", "1"}};

// Puts the shared stroke attributes after the shape's own. Callers must not pass a fill or stroke
// of their own, or the attribute would appear twice.
SVGWriter::Attributes stroked(SVGWriter::Attributes attributes) {
    attributes.insert(attributes.end(), kStroked.begin(), kStroked.end());
    return attributes;
}

void addCircle(SVGWriter& writer, double radius) {
    writer.addElement("circle",
                      stroked({{"cx", N::number(kMiddle)}, {"cy", N::number(kMiddle)}, {"r", N::number(radius)}}));
}

// The centre of each of `count` cells of a grid over the plan, as square as
// the count allows, and the cells' side.
void forEachCell(int count, auto visit) {
    // For 10 cells the root 3.16 rounds up to 4 columns, and cell 9 lies in column 1 of row 2,
    // centred at 1.5 and 2.5 cells. The minimum of one column avoids a division by zero when the
    // count is 0.
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(double(count)))));
    const double cell = CurvedPlans::side / columns;
    for (int i = 0; i < count; ++i) visit((i % columns + 0.5) * cell, (i / columns + 0.5) * cell, cell);
}

} // namespace

std::string CurvedPlans::arena(int rows) {
    SVGWriter writer = plan("Arena");
    // Spreads the radii evenly from 60 to 490: three rows get 60, 275 and 490. A single row gets
    // 60, and the test keeps rows - 1 from being a zero divisor.
    for (int row = 0; row < rows; ++row) addCircle(writer, 60 + (rows > 1 ? 430.0 * row / (rows - 1) : 0));
    return finished(writer);
}

// Seven rooms to a row, numbered from 0: room 8 is in column 1 of row 1, at x 144 and y 336.
CurvedPlans::Box CurvedPlans::arenaRoom(int room) { return {16.0 + room % 7 * 128, 16.0 + room / 7 * 320, 32, 24}; }

namespace {

// The arena's rooms, in a group "Rooms" after everything else.
void addArenaRooms(SVGWriter& writer) {
    // The group is left open for the caller's finished() to close, so the caller must first have
    // closed its own group.
    writer.beginGroup("Rooms", "");
    for (int room = 0; room < CurvedPlans::arenaRoomCount; ++room) {
        const CurvedPlans::Box box = CurvedPlans::arenaRoom(room);
        writer.addElement("rect", {{"x", N::number(box.x)},
                                   {"y", N::number(box.y)},
                                   {"width", N::number(box.width)},
                                   {"height", N::number(box.height)},
                                   {"fill", "#ff0000"}});
    }
}

} // namespace

// The circles are those of arena(), but in a group of their own, so that the rooms form a separate
// group after it.
std::string CurvedPlans::arenaWithRooms(int rows) {
    SVGWriter writer(side, side, "Arena with rooms", "");
    writer.beginGroup("Rows", "");
    for (int row = 0; row < rows; ++row) addCircle(writer, 60 + (rows > 1 ? 430.0 * row / (rows - 1) : 0));
    writer.endGroup();
    addArenaRooms(writer);
    return finished(writer);
}

std::string CurvedPlans::roundedDesks(int count) {
    SVGWriter writer = plan("Desks");
    // The 4 by 2 desk is centred in its cell by stepping back half its size. With only rx given,
    // SVG uses the same radius for both directions.
    forEachCell(count, [&](double x, double y, double) {
        writer.addElement("rect", {{"x", N::number(x - 2)},
                                   {"y", N::number(y - 1)},
                                   {"width", "4"},
                                   {"height", "2"},
                                   {"rx", "0.5"},
                                   {"fill", "#a0a0a0"}});
    });
    return finished(writer);
}

std::string CurvedPlans::columns(int count) {
    SVGWriter writer = plan("Columns");
    forEachCell(count, [&](double x, double y, double) {
        writer.addElement("circle", {{"cx", N::number(x)}, {"cy", N::number(y)}, {"r", "1.5"}, {"fill", "#606060"}});
    });
    return finished(writer);
}

std::string CurvedPlans::doorSwings(int count) {
    SVGWriter writer = plan("Doors");
    forEachCell(count, [&](double x, double y, double) {
        // Hinged at (x, y): the leaf open along y, the swing from the
        // closed leaf's end to the open one's.
        const double leaf = 8, control = kQuarter * leaf;
        // With a leaf of 8 the control distance is 4.418. The arc starts at (x + 8, y) heading
        // along y and ends at (x, y + 8) heading along x, so its second control point lies at
        // -3.582, 8 from the start.
        const std::string data = "M" + N::number(x) + "," + N::number(y) + " v" + N::number(leaf) + " M" +
                                 N::number(x + leaf) + "," + N::number(y) + " c0," + N::number(control) + " " +
                                 N::number(control - leaf) + "," + N::number(leaf) + " " + N::number(-leaf) + "," +
                                 N::number(leaf);
        writer.addElement("path", stroked({{"d", data}}));
    });
    return finished(writer);
}

std::string CurvedPlans::identicalCircles(int count) {
    SVGWriter writer = plan("Circles");
    // All circles share centre and radius, so each one covers the one before exactly.
    for (int i = 0; i < count; ++i) addCircle(writer, 400);
    return finished(writer);
}

std::string CurvedPlans::spiral(int turns) {
    SVGWriter writer = plan("Spiral");
    const double inner = 10, outer = 490;
    // Four cubic curves make a turn; zero or negative turns still draw one, which also keeps the
    // divisor below from being zero.
    const int quarters = 4 * std::max(turns, 1);
    // A point `along` the radius and `across` it (in radii) at the end of
    // a quarter turn.
    const auto point = [&](int quarter, double along, double across) {
        // The radius grows evenly with the quarter: one turn passes through 10, 130, 250, 370 and
        // 490. The two offsets are scaled by it and rotated, so (1, 0) is the point itself and a
        // non-zero across moves along the circle's tangent.
        const double angle = quarter * std::numbers::pi / 2;
        const double radius = inner + (outer - inner) * quarter / quarters;
        char text[64];
        std::snprintf(text, sizeof text, "%.3f %.3f",
                      kMiddle + radius * (std::cos(angle) * along - std::sin(angle) * across),
                      kMiddle + radius * (std::sin(angle) * along + std::cos(angle) * across));
        return std::string(text);
    };
    // A path's data stays far below the 10 MB that the XML reader takes
    // in one attribute: one path for each 10,000 turns.
    constexpr int kQuartersAPath = 40000;
    for (int first = 0; first < quarters; first += kQuartersAPath) {
        const int last = std::min(quarters, first + kQuartersAPath);
        // A later path begins at the point where the one before ended, so the spiral has no gap.
        std::string data = "M" + point(first, 1, 0);
        data.reserve(std::size_t(last - first) * 64);
        // The first control point lies ahead of the start and the second behind the end, hence the
        // negative sign. Neighbouring curves therefore share a tangent direction where they meet.
        for (int quarter = first; quarter < last; ++quarter)
            data += " C" + point(quarter, 1, kQuarter) + " " + point(quarter + 1, 1, -kQuarter) + " " +
                    point(quarter + 1, 1, 0);
        writer.addElement("path", stroked({{"d", data}}));
    }
    return finished(writer);
}

namespace {

// Paths of `count` tiny stroked shapes at random in the square of 115 units
// that starts at 380 units, 10,000 shapes a path; `shape` gives the commands
// that follow each shape's move.
std::string tinyShapes(std::string_view title, int count, const SVGWriter::Attributes& attributes,
                       const std::function<std::string(double angle)>& shape) {
    SVGWriter writer = plan(title);
    std::uint32_t seed = 1;
    const auto next = [&] {
        // A linear congruential generator that relies on unsigned arithmetic wrapping at 32 bits.
        // The low 8 bits, the least random ones, are dropped, and dividing the other 24 by 2 to
        // the 24th gives a value from 0 up to but not including 1.
        seed = seed * 1664525 + 1013904223;
        return double(seed >> 8) / double(1 << 24);
    };
    constexpr int kShapesAPath = 10000;
    for (int first = 0; first < count; first += kShapesAPath) {
        std::string data;
        for (int i = first; i < std::min(count, first + kShapesAPath); ++i) {
            // Each declarator is evaluated in turn, so x takes its number before y and the drawing
            // does not depend on the compiler. Rounding to thousandths keeps the data short.
            const double x = 380 + 115 * next(), y = 380 + 115 * next();
            data += "M" + N::number(std::round(x * 1000) / 1000) + " " + N::number(std::round(y * 1000) / 1000) +
                    shape(2 * std::numbers::pi * next());
        }
        // The caller's attributes come last and must not repeat the stroke attributes already
        // there.
        SVGWriter::Attributes all = stroked({{"d", data}});
        all.insert(all.end(), attributes.begin(), attributes.end());
        writer.addElement("path", all);
    }
    return finished(writer);
}

// A relative line `length` units long at `angle`.
std::string relativeLine(double length, double angle) {
    return "l" + N::number(std::round(length * std::cos(angle) * 1000) / 1000) + " " +
           N::number(std::round(length * std::sin(angle) * 1000) / 1000);
}

} // namespace

// Each segment is a quarter of a unit long, shorter than its stroke of 1 is wide, so the caps make
// up a large part of what is painted.
std::string CurvedPlans::tinySegments(int count, bool roundCaps) {
    return tinyShapes("Segments", count, {{"stroke-linecap", roundCaps ? "round" : "butt"}},
                      [](double angle) { return relativeLine(0.25, angle); });
}

std::string CurvedPlans::tinyTriangles(int count) {
    return tinyShapes("Triangles", count, {}, [](double angle) {
        // The second side turns by 120 degrees and "z" draws the third, giving a nearly
        // equilateral triangle with sides of a third of a unit.
        return relativeLine(1.0 / 3, angle) + relativeLine(1.0 / 3, angle + 2 * std::numbers::pi / 3) + "z";
    });
}

std::string CurvedPlans::stars(int count, int points) {
    SVGWriter writer = plan("Stars");
    // Rounds down to an even number of at least 4, so 7 becomes 6 and 3 becomes 4. An odd number
    // would put two outer corners next to each other where the outline closes.
    const int corners = std::max(points, 4) / 2 * 2;
    for (int star = 0; star < count; ++star) {
        // Each star turned by a share of the angle between two corners.
        const double turn = 2 * std::numbers::pi / corners * star / std::max(count, 1);
        std::string data;
        data.reserve(std::size_t(corners) * 18);
        for (int corner = 0; corner < corners; ++corner) {
            // Even corners lie at radius 490 and odd ones at 20, which gives long, thin spikes
            // that meet near the middle.
            const double angle = turn + 2 * std::numbers::pi * corner / corners, radius = corner % 2 ? 20 : 490;
            char text[48];
            std::snprintf(text, sizeof text, "%s%.3f %.3f", corner ? " " : "", kMiddle + radius * std::cos(angle),
                          kMiddle + radius * std::sin(angle));
            data += text;
        }
        writer.addElement("polygon", {{"points", data}, {"fill", "#808080"}});
    }
    return finished(writer);
}

std::string CurvedPlans::cornerGroups(int count, double square, GroupPass pass) {
    SVGWriter writer(side, side, "Corner groups", "");
    // One path draws two squares, in the first and the last corner of the plan. The bounds of each
    // group thus span the whole plan although little of it is painted.
    const std::string s = N::number(square), far = N::number(side - square);
    const std::string data =
        "M0 0h" + s + "v" + s + "h-" + s + "z M" + far + " " + far + "h" + s + "v" + s + "h-" + s + "z";
    SVGWriter::Attributes attributes{{"d", data}, {"fill", "#404040"}};
    // Each path gets exactly one of the two effects; the attributes are the same for all groups.
    if (pass == GroupPass::shadow) attributes.push_back({"client_shadow", "2,2,4,0.5,#000000"});
    else attributes.push_back({"opacity", "0.5"});
    for (int group = 0; group < count; ++group) {
        writer.beginGroup("Group " + std::to_string(group), "");
        writer.addElement("path", attributes);
        writer.endGroup();
    }
    // No group encloses the others here, so the writer is finished directly and not through
    // finished(), which would close one too many.
    return writer.finish();
}

std::string CurvedPlans::carets(int count, bool miterJoins, bool closed) {
    SVGWriter writer = plan("Carets");
    std::uint32_t seed = 1;
    const auto next = [&] {
        seed = seed * 1664525 + 1013904223;
        return double(seed >> 8) / double(1 << 24);
    };
    const auto rounded = [](double value) { return N::number(std::round(value * 1000) / 1000); };
    constexpr int caretsAPath = 10000;
    // The arms open 6 degrees to either side of the direction, 12 in all. For an apex at (100,
    // 100) and angle 0 the ends are (109.945, 98.955) and (109.945, 101.045).
    constexpr double arm = 10, halfApex = 6 * std::numbers::pi / 180;
    for (int first = 0; first < count; first += caretsAPath) {
        std::string data;
        for (int i = first; i < std::min(count, first + caretsAPath); ++i) {
            const double x = side * next(), y = side * next(), angle = 2 * std::numbers::pi * next();
            // Inside this body "first" is the text of an arm's end and hides the loop's index of
            // the same name; the loop's own bound still uses the index.
            const std::string apex = rounded(x) + " " + rounded(y),
                              first = rounded(x + arm * std::cos(angle - halfApex)) + " " +
                                      rounded(y + arm * std::sin(angle - halfApex)),
                              second = rounded(x + arm * std::cos(angle + halfApex)) + " " +
                                       rounded(y + arm * std::sin(angle + halfApex));
            // From one arm's end to the apex at (x, y) and out along the
            // other; or from the apex round the arms' ends.
            data += closed ? "M" + apex + "L" + first + "L" + second + "Z" : "M" + first + "L" + apex + "L" + second;
        }
        // The stroke is twice as wide as an arm is long, so the join at the apex shapes much of
        // the outline.
        writer.addElement("path", {{"d", data},
                                   {"fill", "none"},
                                   {"stroke", "#000000"},
                                   {"stroke-width", "20"},
                                   {"stroke-linejoin", miterJoins ? "miter" : "bevel"}});
    }
    return finished(writer);
}

std::string CurvedPlans::bezierChains(int count) {
    SVGWriter writer = plan("Chains");
    std::uint32_t seed = 7;
    const auto next = [&] {
        seed = seed * 1664525 + 1013904223;
        return double(seed >> 8) / double(1 << 24);
    };
    const auto rounded = [](double value) { return N::number(std::round(value * 1000) / 1000); };
    constexpr int curvesAChain = 500;
    constexpr double stepLength = 20;
    for (int chain = 0; chain < count; ++chain) {
        double x = side * next(), y = side * next();
        std::string data = "M" + rounded(x) + " " + rounded(y);
        for (int curve = 0; curve < curvesAChain; ++curve) {
            const auto step = [&](double from, double reach) {
                // Maps the random value to a shift between -reach and +reach, then holds the
                // result inside the plan. Chains that reach an edge run along it and do not leave
                // the drawing.
                return std::clamp(from + (2 * next() - 1) * reach, 0.0, side);
            };
            // Both control points are measured from the curve's start, so they must be computed
            // before x and y move on to its end.
            const double x1 = step(x, stepLength), y1 = step(y, stepLength), x2 = step(x, 2 * stepLength),
                         y2 = step(y, 2 * stepLength);
            x = step(x, stepLength);
            y = step(y, stepLength);
            data += "C" + rounded(x1) + " " + rounded(y1) + " " + rounded(x2) + " " + rounded(y2) + " " + rounded(x) +
                    " " + rounded(y);
        }
        writer.addElement("path", stroked({{"d", data}}));
    }
    return finished(writer);
}

std::string CurvedPlans::dashedLinesWithRooms(int lines) {
    SVGWriter writer(side, side, "Dashed lines with rooms", "");
    writer.beginGroup("Dashes", "");
    constexpr double dash = 0.9, period = 1.87;
    // The first half of the lines runs level and the rest upright; an odd count gives the extra
    // one to the upright lines. Five lines make two level and three upright, the latter at 1/6,
    // 3/6 and 5/6 of the side.
    const int level = lines / 2;
    for (int line = 0; line < lines; ++line) {
        const bool upright = line >= level;
        const int index = upright ? line - level : line, ofItsKind = upright ? lines - level : level;
        const double across = side * (index + 0.5) / std::max(ofItsKind, 1);
        std::string data;
        // Only dashes that fit completely are drawn. They are separate subpaths, not a dash
        // pattern, with gaps of 0.97 between them.
        for (double along = 0; along + dash <= side; along += period) {
            // Starts are multiples of 1.87, so rounding to hundredths loses nothing and removes
            // the error that repeated adding builds up.
            const std::string a = N::number(std::round(along * 100) / 100),
                              b = N::number(std::round(across * 100) / 100);
            data += upright ? "M" + b + " " + a + "v" + N::number(dash) : "M" + a + " " + b + "h" + N::number(dash);
        }
        writer.addElement("path", {{"d", data}, {"fill", "none"}, {"stroke", "#000000"}, {"stroke-width", "0.5"}});
    }
    writer.endGroup();
    addArenaRooms(writer);
    return finished(writer);
}

std::string CurvedPlans::contourRings(int count, int points, bool filled) {
    SVGWriter writer(side, side, "Contour rings", "");
    writer.beginGroup("Lines", "");
    const auto rounded = [](double value) { return N::number(std::round(value * 1000) / 1000); };
    const int corners = std::max(points, 3);
    for (int ring = 0; ring < count; ++ring) {
        // Three rings get the radii 20, 250 and 480. A single ring gets 20, with the divisor held
        // at 1.
        const double radius = 20 + 460.0 * ring / std::max(count - 1, 1), phase = 0.7 * ring;
        // When filled, every second ring runs the other way round. The wobble depends on the angle
        // alone, so this reverses the direction of the outline and not its shape.
        const double turn = filled && ring % 2 ? -1 : 1;
        std::string data;
        data.reserve(std::size_t(corners) * 18);
        for (int corner = 0; corner < corners; ++corner) {
            const double angle = turn * 2 * std::numbers::pi * corner / corners;
            // The waves shift the radius by at most 4.5 units, and each ring has its own phase.
            // Their 7 and 23 periods are whole numbers, so the ring closes without a step.
            const double r = radius + 3 * std::sin(7 * angle + phase) + 1.5 * std::sin(23 * angle + 2 * phase);
            data += (corner ? " L" : "M") + rounded(kMiddle + r * std::cos(angle)) + " " +
                    rounded(kMiddle + r * std::sin(angle));
        }
        writer.addElement(
            "path", filled ? SVGWriter::Attributes{{"d", data + " Z"}, {"fill", "#7fa07f"}}
                           : SVGWriter::Attributes{
                                 {"d", data + " Z"}, {"fill", "none"}, {"stroke", "#503020"}, {"stroke-width", "0.5"}});
    }
    writer.endGroup();
    addArenaRooms(writer);
    return finished(writer);
}

std::string CurvedPlans::polylines(int count, int segments, double width, bool roundJoins) {
    SVGWriter writer(side, side, "Polylines", "");
    writer.beginGroup("Lines", "");
    std::uint32_t seed = 7;
    const auto next = [&] {
        seed = seed * 1664525 + 1013904223;
        return double(seed >> 8) / double(1 << 24);
    };
    const auto rounded = [](double value) { return N::number(std::round(value * 1000) / 1000); };
    SVGWriter::Attributes attributes{{"fill", "none"}, {"stroke", "#304060"}, {"stroke-width", N::number(width)}};
    if (roundJoins) attributes.push_back({"stroke-linejoin", "round"});
    const int steps = std::max(segments, 1);
    for (int line = 0; line < count; ++line) {
        // The line x - y = offset across the plan, its inner points off it
        // by up to 0.15 units.
        const double offset = -side + 2 * side * (line + 0.5) / count;
        // Cuts the line to the plan. With two lines the offsets are minus and plus half the side:
        // the first runs from the left edge's middle to the bottom's, the second from the top's
        // middle to the right edge's.
        const double x0 = std::max(offset, 0.0), y0 = x0 - offset;
        const double x1 = std::min(side, side + offset), y1 = x1 - offset;
        std::string data;
        for (int point = 0; point <= steps; ++point) {
            // The two end points stay exactly on the edges and draw no random number. The shift is
            // added to x and taken from y, which moves a point at right angles to the line; a
            // single step leaves no inner points and so a straight line.
            const double along = double(point) / steps, off = point == 0 || point == steps ? 0 : 0.3 * next() - 0.15;
            data += (point ? " L" : "M") + rounded(x0 + (x1 - x0) * along + off) + " " +
                    rounded(y0 + (y1 - y0) * along - off);
        }
        SVGWriter::Attributes all = attributes;
        all.push_back({"d", data});
        writer.addElement("path", all);
    }
    writer.endGroup();
    addArenaRooms(writer);
    return finished(writer);
}

} // namespace samples
