/*
 * Turns a SampleFloor into SVG text by scaling its metres to map units and passing each shape to
 * an SVGWriter. SVG paints later elements over earlier ones, so the order of the groups matters:
 * the floor lies lowest, then rooms, walls, beacons and labels. Rooms are sorted into three groups
 * by name, and both their rectangles and their labels are placed from the same bounding box.
 */
#include "Samples/FloorPlans/SampleFloorPlan.h"

#include "Samples/FloorPlans/SVGWriter.h"

#include <algorithm>
#include <cctype>

namespace samples {

namespace {

using N = SVGWriter;

// Names must match exactly, case included. A room that matches neither this test nor isCorridor
// falls into the plain "rooms" group, so a new tiled room has to be listed here.
bool isTiled(const Room& room) {
    return room.name == "Kitchen" || room.name == "Lab" || room.name == "Toilets" || room.name == "Café";
}
bool isCorridor(const Room& room) { return room.name == "Corridor"; }

// "Open space" → "open-space"
std::string identifierOf(const std::string& name) {
    std::string identifier;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // the bytes of "é" can be where char is signed.
    for (char c : name) identifier += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return identifier;
}

struct Box {
    double x0, y0, x1, y1;
};

// Gives the bounding box of the outline in map units. Corners (2,3), (6,3), (6,8) and (2,8) at a
// scale of 10 give 20, 30, 60 and 80, so a rectangle 40 wide and 50 high. An outline that is not a
// rectangle is drawn as its bounds.
Box boxOf(const Room& room, double scale) {
    // Starts inside out, so that the first point replaces all four values; an outline without
    // points would leave it so.
    Box box{1e300, 1e300, -1e300, -1e300};
    for (const LKPoint& p : room.outline) {
        box.x0 = std::min(box.x0, p.x * scale);
        box.y0 = std::min(box.y0, p.y * scale);
        box.x1 = std::max(box.x1, p.x * scale);
        box.y1 = std::max(box.y1, p.y * scale);
    }
    return box;
}

// Writes one group with the rooms that `belongs` accepts, in the floor's order. The group is
// written even when no room matches. The three calls in svg() use tests that exclude one another,
// so each room is drawn once.
void addRooms(SVGWriter& writer, const SampleFloor& floor, double scale, const char* group, const char* styleClass,
              bool (*belongs)(const Room&)) {
    writer.beginGroup(group, styleClass);
    for (const Room& room : floor.rooms()) {
        if (!belongs(room)) continue;
        const Box box = boxOf(room, scale);
        writer.addElement("rect", {{"id", identifierOf(room.name)},
                                   {"x", N::number(box.x0)},
                                   {"y", N::number(box.y0)},
                                   {"width", N::number(box.x1 - box.x0)},
                                   {"height", N::number(box.y1 - box.y0)}});
    }
    writer.endGroup();
}

} // namespace

std::string SampleFloorPlan::svg(const SampleFloor& floor, double unitsPerMeter) {
    const double s = unitsPerMeter;
    const double width = floor.width() * s, height = floor.height() * s;
    SVGWriter writer(width, height, "Sample floor",
                     "The walk simulator's office floor, " + N::number(floor.width()) + " m by " +
                         N::number(floor.height()) + " m at " + N::number(s) + " map units per metre.");
    writer.addClass("floor", {{"fill", "#f4f1ea"}, {"stroke", "none"}});
    writer.addClass("room", {{"fill", "#ffffff"},
                             {"fill-texture", "url(carpet)"},
                             {"stroke", "#c8c2b4"},
                             {"stroke-width", "1"},
                             {"client_shadow", "0,1,2,0.25,#000000"}});
    writer.addClass("tiled", {{"fill", "#eef3f6"}, {"fill-texture", "url(tiles)"}, {"stroke", "#c8c2b4"}});
    writer.addClass("corridor", {{"fill", "#e9e4d8"}, {"stroke", "none"}});
    writer.addClass("wall", {{"fill", "none"},
                             {"stroke", "#4a4a4a"},
                             {"stroke-width", "2"},
                             {"stroke-linecap", "square"},
                             {"stroke-linejoin", "miter"}});
    writer.addClass("beacon", {{"fill", "rgb(46, 124, 190)"}, {"stroke", "white"}, {"stroke-width", "1"}});

    writer.beginGroup("floor", "floor");
    writer.addElement("polygon", {{"id", "outline"},
                                  {"points", "0,0 " + N::number(width) + ",0 " + N::number(width) + "," +
                                                 N::number(height) + " 0," + N::number(height)},
                                  {"style", "client_shadow: 0,2,6,0.35,#000000"}});
    writer.endGroup();
    addRooms(writer, floor, s, "rooms", "room", [](const Room& room) { return !isTiled(room) && !isCorridor(room); });
    addRooms(writer, floor, s, "wet-rooms", "tiled", isTiled);
    addRooms(writer, floor, s, "corridors", "corridor", isCorridor);

    writer.beginGroup("walls", "wall");
    int number = 0;
    for (const LKLine& wall : floor.walls()) {
        // Counted up before use, so the first wall is "wall-1"; beacons carry their own number
        // instead.
        writer.addElement("path", {{"id", "wall-" + std::to_string(++number)},
                                   {"d", "M" + N::number(wall.a.x * s) + "," + N::number(wall.a.y * s) + " L" +
                                             N::number(wall.b.x * s) + "," + N::number(wall.b.y * s)}});
    }
    writer.endGroup();

    writer.beginGroup("beacons", "beacon");
    for (const FloorBeacon& beacon : floor.beacons()) {
        // The radius, like the label offset below, is in map units and does not grow with the
        // scale.
        writer.addElement("circle", {{"id", "beacon-" + std::to_string(beacon.number)},
                                     {"cx", N::number(beacon.point.x * s)},
                                     {"cy", N::number(beacon.point.y * s)},
                                     {"r", "3"}});
    }
    writer.endGroup();

    writer.beginGroup("labels", "");
    // A second pass over all rooms, so that no shape is painted over a label. The empty class name
    // leaves the group without a class attribute.
    for (const Room& room : floor.rooms()) {
        const Box box = boxOf(room, s);
        writer.addTextElement("text", {{"x", N::number(box.x0 + 4)}, {"y", N::number(box.y0 + 4)}}, room.name);
    }
    writer.endGroup();
    return writer.finish();
}

} // namespace samples
