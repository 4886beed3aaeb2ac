/*
 * Generates a building of any size as SVG text, made of equal bands stacked down the plan, each a
 * row of rooms, a corridor and a second row. One walk over the rooms, always in the same order,
 * serves the shapes, the beacons and the labels. A running serial number along that walk decides
 * which rooms get an unusual shape and which get a beacon, so equal options give equal text. The
 * element count is worked out separately and must be kept in step with what is drawn.
 */
#include "Samples/FloorPlans/SyntheticBuilding.h"

#include "Samples/FloorPlans/SVGWriter.h"

namespace samples {

namespace {

using N = SVGWriter;

constexpr double kBandHeight = 2 * SyntheticBuilding::roomDepth + SyntheticBuilding::corridorWidth;

// One room's cell in the grid, with `x` and `y` its corner nearest the origin. Both `band` and
// `index` count from 0; names and ids add 1.
struct Room {
    int band;
    int index; // along the band, both rows counted
    double x, y;
};

// Visits band by band, the upper row from left to right and then the lower one. With 5 rooms a
// side, index 7 is in the lower row, column 7 % 5 = 2, so its x is two room widths and its y lies
// one room depth and one corridor below the band's top.
void forEachRoom(const SyntheticBuilding::Options& options, auto visit) {
    for (int band = 0; band < options.corridors; ++band) {
        for (int i = 0; i < 2 * options.roomsPerSide; ++i) {
            const bool lower = i >= options.roomsPerSide;
            const double x = (i % options.roomsPerSide) * SyntheticBuilding::roomWidth;
            const double y =
                band * kBandHeight + (lower ? SyntheticBuilding::roomDepth + SyntheticBuilding::corridorWidth : 0);
            visit(Room{band, i, x, y});
        }
    }
}

std::string roomName(const Room& room) {
    return "Room " + std::to_string(room.band + 1) + "." + std::to_string(room.index + 1);
}

// Draws the room in one of three shapes chosen by its serial. Serials 3, 10, 17 and so on become
// an L, and 5, 16, 27 and so on get rounded corners. Serial 38 meets both tests, and the L wins
// because it is tested first and returns.
void addRoom(SVGWriter& writer, const Room& room, int serial) {
    const std::string id = "room-" + std::to_string(room.band + 1) + "-" + std::to_string(room.index + 1);
    const double w = SyntheticBuilding::roomWidth, d = SyntheticBuilding::roomDepth;
    if (serial % 7 == 3) {
        // An L: the room less its far corner.
        const std::string points = N::number(room.x) + "," + N::number(room.y) + " " + N::number(room.x + w) + "," +
                                   N::number(room.y) + " " + N::number(room.x + w) + "," + N::number(room.y + d / 2) +
                                   " " + N::number(room.x + w / 2) + "," + N::number(room.y + d / 2) + " " +
                                   N::number(room.x + w / 2) + "," + N::number(room.y + d) + " " + N::number(room.x) +
                                   "," + N::number(room.y + d);
        writer.addElement("polygon", {{"id", id}, {"points", points}});
        return;
    }
    // Set in by one unit on each side, hence the 2 off width and height; the L above fills its
    // cell to the edges.
    SVGWriter::Attributes attributes{{"id", id},
                                     {"x", N::number(room.x + 1)},
                                     {"y", N::number(room.y + 1)},
                                     {"width", N::number(w - 2)},
                                     {"height", N::number(d - 2)}};
    if (serial % 11 == 5) {
        attributes.emplace_back("rx", "6");
        attributes.emplace_back("ry", "6");
    }
    writer.addElement("rect", attributes);
}

// The walls of one band: the two long corridor walls with a door gap per
// room, and the partitions between rooms, as one path of relative commands.
std::string bandWalls(const SyntheticBuilding::Options& options, int band) {
    const double w = SyntheticBuilding::roomWidth, d = SyntheticBuilding::roomDepth;
    const double top = band * kBandHeight;
    const double length = options.roomsPerSide * w;
    // The band's outline, drawn as a closed rectangle from its top left corner.
    std::string data = "M0," + N::number(top) + " h" + N::number(length) + " v" + N::number(kBandHeight) + " H0 z";
    for (double y : {top + d, top + d + SyntheticBuilding::corridorWidth}) {
        // Each room adds a line of w / 2 - 5, a jump of 10 for the door and another such line,
        // which sum to w. The pen thus stands at the next room's start, and the door is centred.
        // Rooms must be wider than 10 units for the lines to have any length.
        data += " M0," + N::number(y);
        for (int i = 0; i < options.roomsPerSide; ++i)
            data += " h" + N::number(w / 2 - 5) + " m10,0 h" + N::number(w / 2 - 5);
    }
    // Starts at 1 because the outline already draws both ends, so a single room a side gets no
    // partition. The relative move carries the pen from the upper row's end across the corridor,
    // leaving it open.
    for (int i = 1; i < options.roomsPerSide; ++i) {
        data += " M" + N::number(i * w) + "," + N::number(top) + " v" + N::number(d);
        data += " m0," + N::number(SyntheticBuilding::corridorWidth) + " v" + N::number(d);
    }
    return data;
}

} // namespace

std::size_t SyntheticBuilding::roomCount(const Options& options) {
    // Casting before multiplying keeps the product in size_t, where int could overflow.
    return static_cast<std::size_t>(options.corridors) * 2 * static_cast<std::size_t>(options.roomsPerSide);
}

// Any change to what svg() draws has to be repeated here. Adding 3 before dividing by 4 rounds up,
// as the first room has a beacon: 10 rooms have them at serials 0, 4 and 8, and 13 / 4 is 3. One
// corridor with 5 rooms a side gives 11 + 1 + 10 + 1 + 2 + 3 + 10 = 38.
std::size_t SyntheticBuilding::elementCount(const Options& options) {
    const std::size_t rooms = roomCount(options);
    const auto corridors = static_cast<std::size_t>(options.corridors);
    // svg, title, description, defs, style and six groups; the outline,
    // rooms, corridors, two wall shapes a band, beacons and labels.
    return 11 + 1 + rooms + corridors + 2 * corridors + (rooms + 3) / 4 + rooms;
}

std::string SyntheticBuilding::svg(const Options& options) {
    const double width = options.roomsPerSide * roomWidth, height = options.corridors * kBandHeight;
    SVGWriter writer(width, height, "Synthetic building",
                     std::to_string(roomCount(options)) + " rooms along " + std::to_string(options.corridors) +
                         " corridors.");
    writer.addClass("floor", {{"fill", "#f4f1ea"}, {"stroke", "none"}, {"client_shadow", "0,2,6,0.35,#000000"}});
    writer.addClass("room", {{"fill", "#ffffff"}, {"fill-texture", "url(carpet)"}, {"stroke", "#c8c2b4"}});
    writer.addClass("corridor", {{"fill", "#e9e4d8"}, {"stroke", "none"}});
    writer.addClass("wall", {{"fill", "none"}, {"stroke", "#4a4a4a"}, {"stroke-width", "2"}});
    writer.addClass("beacon", {{"fill", "steelblue"}, {"stroke", "white"}});

    writer.beginGroup("floor", "floor");
    writer.addElement("rect", {{"id", "outline"}, {"width", N::number(width)}, {"height", N::number(height)}});
    writer.endGroup();

    writer.beginGroup("rooms", "room");
    int serial = 0;
    forEachRoom(options, [&](const Room& room) { addRoom(writer, room, serial++); });
    writer.endGroup();

    writer.beginGroup("corridors", "corridor");
    for (int band = 0; band < options.corridors; ++band)
        writer.addElement("rect", {{"id", "corridor-" + std::to_string(band + 1)},
                                   {"x", "0"},
                                   {"y", N::number(band * kBandHeight + roomDepth)},
                                   {"width", N::number(width)},
                                   {"height", N::number(corridorWidth)}});
    writer.endGroup();

    writer.beginGroup("walls", "wall");
    for (int band = 0; band < options.corridors; ++band) {
        writer.addElement("path", {{"id", "walls-" + std::to_string(band + 1)}, {"d", bandWalls(options, band)}});
        // Each band's outer wall once more as a polyline, as editors export
        // the building's shell.
        const double top = band * kBandHeight;
        // Three points, so the line runs along the band's top and down its right side.
        writer.addElement("polyline",
                          {{"points", "0," + N::number(top) + " " + N::number(width) + "," + N::number(top) + " " +
                                          N::number(width) + "," + N::number(top + kBandHeight)}});
    }
    writer.endGroup();

    writer.beginGroup("beacons", "beacon");
    // Back to 0 so that beacons are counted from the first room. Going on from 10 rooms would
    // place them at 12 and 16 only, two instead of the three that elementCount() expects.
    serial = 0;
    forEachRoom(options, [&](const Room& room) {
        // The serial goes up before the return, so rooms without a beacon count too.
        if (serial++ % 4 != 0) return;
        writer.addElement(
            "circle",
            {{"cx", N::number(room.x + roomWidth / 2)}, {"cy", N::number(room.y + roomDepth / 2)}, {"r", "3"}});
    });
    writer.endGroup();

    writer.beginGroup("labels", "");
    // Every room is labelled near its cell's first corner, which an L keeps, since it lacks the
    // opposite quarter.
    forEachRoom(options, [&](const Room& room) {
        writer.addTextElement("text", {{"x", N::number(room.x + 4)}, {"y", N::number(room.y + 4)}}, roomName(room));
    });
    writer.endGroup();
    return writer.finish();
}

} // namespace samples
