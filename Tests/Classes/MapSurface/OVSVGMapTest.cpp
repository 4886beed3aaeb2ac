#include "Classes/MapSurface/OVSVGMap.h"

#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/MapSurface/OVHillCurve.h"
#include "Classes/MapSurface/OVSVGTileWork.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "EmbeddedLibs/svgreader/SVGDocument.h"
#include "EmbeddedLibs/svgreader/SVGLog.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/CodableColor.h"
#include "Platform/Graphics/ImageContext.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Samples/FloorPlans/CurvedPlans.h"
#include "Samples/FloorPlans/SampleFloorPlan.h"
#include "Samples/FloorPlans/SyntheticBuilding.h"
#include "Tests/Support/EditorServiceFixture.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/LayerTreeDump.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using foundation::Data;
using graphics::Rect;
using Pixel = graphics::Image::Pixel;

namespace {

// Two named groups, a shape outside any group and shapes that show the path rules:
// a single point (no path), a horizontal line (kept) and a rectangle with
// both a fill and a stroke (filled only).
const char* const kPlan = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">
  <g id="rooms">
    <rect x="110" y="20" width="50" height="40" fill="#ff0000" stroke="#0000ff" stroke-width="4"/>
    <polyline points="30,30"/>
  </g>
  <g id="walls">
    <line x1="10" y1="80" x2="90" y2="80" fill="none" stroke="#00ff00" stroke-width="2"/>
  </g>
  <rect x="0" y="0" width="10" height="10" fill="#000000"/>
</svg>)";

Data bytes(const std::string& text) { return Data::fromString(text); }

OVSVGMapPtr parsedPlan() {
    foundation::ErrorPtr error;
    auto map = OVSVGMap::mapWithSVGData(bytes(kPlan), &error);
    EXPECT_FALSE(error);
    return map;
}

// The plan drawn whole at one pixel per map unit.
graphics::ImagePtr drawn(OVSVGMap& map, const Rect& rect = {0, 0, 200, 100}) {
    graphics::ImageContext canvas({200, 100}, false, 1);
    map.drawToContext(canvas.context(), rect);
    return canvas.image();
}

} // namespace

TEST(OVSVGMap, HillCurveAndTheZoomLevelOfATile) {
    EXPECT_NEAR(OV_hill2d(OVHillCurveHalfScale), OVHillCurveMaximum / 2, 1e-12);
    EXPECT_EQ(OV_hill2d(0), 0);
    for (double x : {10.0, 81.06, 335.0, 1003.0}) EXPECT_NEAR(OV_rhill2d(OV_hill2d(x)), x, 1e-6 * x);

    struct Case {
        double mapScale, zoomScalar, a;
        std::int32_t level;
    };
    for (const Case& c : std::vector<Case>{{10, 1, 1, 0},      // 72.4: level 0
                                           {10, 1, 0.25, 7},   // 289.6
                                           {0, 1, 0.25, 0},    // no scale: level 0
                                           {10, 2, 0.25, 2},   // 144.8
                                           {10, 1, 0.01, 16}}) // far out, towards the maximum
    {
        OVSVGMap map;
        map.setMapScale(c.mapScale);
        map.setZoomScalar(c.zoomScalar);
        EXPECT_EQ(map.zoomLevelForContextScale(c.a), c.level) << c.mapScale << " " << c.zoomScalar << " " << c.a;
    }
}

TEST(OVSVGMap, NamedTopLevelLayersBecomeGroupsWithPathsInMapCoordinates) {
    const auto map = parsedPlan();
    EXPECT_EQ(map->size(), (graphics::Size{200, 100}));
    const auto groups = map->groups();
    ASSERT_EQ(groups.size(), 2u) << "a shape outside the groups has no name and is not drawn";
    EXPECT_EQ(groups[0]->name(), "rooms");
    EXPECT_EQ(groups[1]->name(), "walls");

    ASSERT_EQ(groups[0]->paths().size(), 1u) << "a single point adds no path";
    EXPECT_EQ(groups[0]->paths()[0].boundingBox(), (Rect{110, 20, 50, 40}));
    // The frame grows from the origin.
    EXPECT_EQ(groups[0]->frame(), (Rect{0, 0, 160, 60}));
    ASSERT_EQ(groups[1]->paths().size(), 1u) << "a horizontal line is kept";
    EXPECT_EQ(groups[1]->paths()[0].boundingBox(), (Rect{10, 80, 80, 0}));
}

TEST(OVSVGMap, DrawsEachGroupFilledOrElseStrokedOnceItHasAViewport) {
    const auto map = parsedPlan();
    map->setMapScale(10);
    // Without a viewport every record disables its layer.
    EXPECT_EQ(drawn(*map)->pixelAt(130, 40).alpha, 0);

    map->setViewport({400, 300});
    const auto image = drawn(*map);
    EXPECT_EQ(image->pixelAt(130, 40), (Pixel{255, 0, 0, 255})) << "filled";
    EXPECT_EQ(image->pixelAt(110, 40), (Pixel{255, 0, 0, 255})) << "its edge is not stroked blue";
    EXPECT_EQ(image->pixelAt(50, 80).green, 255) << "a stroked line";
    EXPECT_EQ(image->pixelAt(5, 5).alpha, 0) << "the shape outside the groups";

    // A tile whose rectangle misses a path does not draw it, even where the
    // group's frame (which holds the origin) meets the tile.
    const auto corner = drawn(*map, {0, 0, 100, 60});
    EXPECT_EQ(corner->pixelAt(130, 40).alpha, 0);
}

// A tile takes bounded work however its segments cross: a scribble of
// segments across the whole plan, each crossing most others (Cairo's time
// grows with the crossings: unbounded, 20,000 took seconds and a million
// never ended), is drawn up to the work a tile may take, the rest is left
// out and the first such tile logged; the groups before it are drawn
// whole, and a large real plan leaves nothing out.
TEST(OVSVGMap, ATileDrawsNoMoreThanItsWorkHoweverItsSegmentsCross) {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000">)"
                      R"(<g id="rooms"><rect x="100" y="100" width="200" height="200" fill="#ff0000"/></g>)"
                      R"(<g id="scribble"><path fill="none" stroke="#000000" d=")";
    for (int i = 0; i < 20000; ++i)
        svg += "M500 " + std::to_string(i * 7919 % 1000) + " L1000 " + std::to_string(i * 104729 % 1000) + " ";
    svg += R"("/></g></svg>)";
    const auto map = OVSVGMap::mapWithSVGData(bytes(svg));
    map->setMapScale(10);
    map->setViewport({390, 844});
    testsupport::LogCapture log;
    for (int tile = 0; tile < 2; ++tile) {
        graphics::ImageContext canvas({500, 500}, false, 1);
        canvas.context().scaleCTM(0.5, 0.5);
        map->drawToContext(canvas.context(), {0, 0, 1000, 1000});
        const auto image = canvas.image();
        int red = 0;
        for (int y = 50; y < 150; ++y)
            for (int x = 50; x < 150; ++x) red += image->pixelAt(x, y) == Pixel{255, 0, 0, 255};
        EXPECT_EQ(red, 100 * 100) << "the group before is drawn whole";
    }
    const auto texts = log.texts();
    ASSERT_EQ(log.countContaining("The floor plan is too dense to draw whole"), 1u) << "the first such tile is logged";
    EXPECT_NE(texts.back().find("from group scribble on"), std::string::npos) << texts.back();

    // The synthetic building drawn whole into one tile spends a small part
    // of a tile's work (its walls' rows the most).
    const auto building = OVSVGMap::mapWithSVGData(bytes(samples::SyntheticBuilding::svg({})));
    building->setMapScale(10);
    building->setViewport({390, 844});
    const graphics::Size size = building->size();
    graphics::ImageContext canvas({512, 512}, false, 1);
    canvas.context().scaleCTM(512 / size.width, 512 / size.height);
    OVSVGTileWork work(canvas.context());
    for (const auto& group : building->groups())
        group->drawGroupInContext(canvas.context(), {0, 0, size.width, size.height},
                                  building->zoomLevelForContextScale(512 / size.width), work);
    EXPECT_EQ(work.elementsLeftOut(), 0u);
    EXPECT_LT(work.work(), OVSVGTileWork::maximumWork / 5) << "a real plan is drawn whole, well within the bound";
}

namespace {

// 4,000 rooms of 10 by 15 in 50 rows of 80 on a plan of 1,000 units
// (20,000 path elements in one group, past a batch of a 512-pixel tile),
// and a door after them: a plan the count admits whole.
std::string roomsAndADoor() {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000"><g id="rooms">)";
    for (int room = 0; room < 4000; ++room)
        svg += "<rect x=\"" + std::to_string(room % 80 * 12.5) + "\" y=\"" + std::to_string(room / 80 * 20) +
               "\" width=\"10\" height=\"15\" fill=\"#ff0000\"/>";
    return svg + R"(</g><g id="door"><rect x="0" y="996" width="10" height="4" fill="#0000ff"/></g></svg>)";
}

} // namespace

// Whatever the count admits, a drawing ends once the drawing thread has
// spent twice the time the tile's work stands for, within about a batch:
// here a thread whose every reading of its time is a second more, past 2 s
// once read twice. What is left, every room not drawn whole and the door,
// is counted, logged with what ended it, and not drawn, as past the count's
// bound.
TEST(OVSVGMap, ADrawingEndsInItsProcessorTimeWhateverTheCountAdmits) {
    foundation::ManualClock::Scope clock;
    clock->setThreadTimePerReading(0);
    const auto draw = [](OVSVGMap& map) {
        graphics::ImageContext canvas({500, 500}, false, 1);
        canvas.context().scaleCTM(0.5, 0.5);
        map.drawToContext(canvas.context(), {0, 0, 1000, 1000});
        return canvas.image();
    };
    // Room `room` drawn whole, or in part.
    const auto drawn = [](const graphics::Image& image, int room, bool whole) {
        const int x = int(room % 80 * 6.25), y = room / 80 * 10;
        const bool top = image.pixelAt(x + 1, y + 1).red == 255, bottom = image.pixelAt(x + 4, y + 6).red == 255;
        return whole ? top && bottom : top || bottom;
    };
    const auto door = [](const graphics::ImagePtr& image) { return image->pixelAt(2, 499); };
    constexpr int kRooms = 4000, kRoomElements = 5;
    {
        // The thread's time standing still, the count alone decides.
        testsupport::LogCapture log;
        const auto map = OVSVGMap::mapWithSVGData(bytes(roomsAndADoor()));
        map->setMapScale(10);
        map->setViewport({390, 844});
        const auto image = draw(*map);
        for (int room = 0; room < kRooms; ++room) ASSERT_TRUE(drawn(*image, room, true)) << "room " << room;
        EXPECT_EQ(door(image), (Pixel{0, 0, 255, 255}));
        EXPECT_EQ(log.countContaining("too dense"), 0u);
    }
    clock->setThreadTimePerReading(1);
    testsupport::LogCapture log;
    const auto map = OVSVGMap::mapWithSVGData(bytes(roomsAndADoor()));
    map->setMapScale(10);
    map->setViewport({390, 844});
    const auto image = draw(*map);
    int inPart = 0, notWhole = 0;
    for (int room = 0; room < kRooms; ++room) {
        inPart += drawn(*image, room, false);
        notWhole += !drawn(*image, room, true);
    }
    const double batch = OVSVGPathGroup::batchLimits(OVSVGTileWork::maximumWork).elements;
    EXPECT_LE(inPart * kRoomElements, 2 * batch + 2 * 80 * kRoomElements)
        << "rooms drawn: two batches and two rows more";
    EXPECT_EQ(door(image), (Pixel{0, 0, 0, 0})) << "the groups past the time are left out";
    ASSERT_EQ(log.countContaining("The floor plan is too dense to draw whole"), 1u);
    const std::string text = log.texts().back();
    const std::string said = "left out ";
    const std::size_t at = text.find(said);
    ASSERT_NE(at, std::string::npos) << text;
    const std::size_t leftOut = std::stoul(text.substr(at + said.size()));
    EXPECT_GE(leftOut, std::size_t(notWhole + 1) * kRoomElements) << "the rooms not drawn whole and the door";
    EXPECT_NE(text.find("from group rooms on, past the processor time a tile may take."), std::string::npos) << text;
}

// The log names the first group the drawing left out. Each reading of the
// thread's time here is a second more: the time runs out as a group's only
// batch is painted, the group drawn whole, and the groups after it are
// left out.
TEST(OVSVGMap, TheLogNamesTheFirstGroupLeftOut) {
    foundation::ManualClock::Scope clock;
    clock->setThreadTimePerReading(1);
    const std::vector<std::string> names{"first", "second", "third"};
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">)";
    for (std::size_t group = 0; group < names.size(); ++group)
        svg += "<g id=\"" + names[group] + "\"><rect x=\"" + std::to_string(65 * group + 10) +
               R"(" y="10" width="50" height="80" fill="#ff0000"/></g>)";
    const auto map = OVSVGMap::mapWithSVGData(bytes(svg + "</svg>"));
    map->setMapScale(10);
    map->setViewport({390, 844});
    testsupport::LogCapture log;
    const auto image = drawn(*map);
    const auto room = [&](std::size_t group) { return image->pixelAt(65 * int(group) + 35, 50); };
    std::size_t firstLeftOut = 0;
    while (firstLeftOut < names.size() && room(firstLeftOut).alpha > 0) ++firstLeftOut;
    ASSERT_GT(firstLeftOut, 0u) << "a group is drawn before the time runs out";
    ASSERT_LT(firstLeftOut, names.size()) << "a group is left out";
    for (std::size_t group = firstLeftOut; group < names.size(); ++group)
        EXPECT_EQ(room(group).alpha, 0) << names[group] << " is left out";
    ASSERT_EQ(log.countContaining("The floor plan is too dense to draw whole"), 1u);
    EXPECT_NE(log.texts().back().find("from group " + names[firstLeftOut] + " on, past the processor time"),
              std::string::npos)
        << log.texts().back();
}

namespace {

// An arena: 160 rows of seats (concentric rings of radius 60 to 490 about
// the middle of a plan of 1000 units), and 21 rooms drawn over them, each
// inside one tile of 64 units.
constexpr int kArenaRooms = samples::CurvedPlans::arenaRoomCount;

Rect arenaRoom(int room) {
    const auto box = samples::CurvedPlans::arenaRoom(room);
    return {box.x, box.y, box.width, box.height};
}

std::string arenaPlan() { return samples::CurvedPlans::arenaWithRooms(160); }

// A map drawn in tiles of 256 points at `pointsPerUnit` on a screen of
// `scale`, as the tiled view draws them; each tile drawn once, when first
// looked at.
class Tiles {
public:
    Tiles(OVSVGMapPtr map, double scale, double pointsPerUnit)
        : map_(std::move(map)), scale_(scale), pointsPerUnit_(pointsPerUnit) {}

    // The pixel of the tile that holds `point`.
    Pixel pixelAt(graphics::Point point) {
        const double side = 256 / pointsPerUnit_;
        const double left = std::floor(point.x / side) * side, top = std::floor(point.y / side) * side;
        auto& image = drawn_[{left, top}];
        if (!image) {
            graphics::ImageContext canvas({256, 256}, false, scale_);
            graphics::Context& context = canvas.context();
            context.scaleCTM(pointsPerUnit_, pointsPerUnit_);
            context.translateCTM(-left, -top);
            context.clipToRect({left, top, side, side});
            map_->drawToContext(context, {left, top, side, side});
            image = canvas.image();
        }
        const double pixelsPerUnit = scale_ * pointsPerUnit_;
        const int last = image->pixelWidth() - 1;
        return image->pixelAt(std::clamp(int((point.x - left) * pixelsPerUnit), 0, last),
                              std::clamp(int((point.y - top) * pixelsPerUnit), 0, last));
    }
    double pixelsPerUnit() const { return scale_ * pointsPerUnit_; }

private:
    OVSVGMapPtr map_;
    double scale_, pointsPerUnit_;
    std::map<std::pair<double, double>, graphics::ImagePtr> drawn_;
};

} // namespace

// Curves cost a tile what they run through: a plan of many long curves
// that cross nothing (rows of seats) is drawn whole in every tile, zoomed
// out (the plan in one tile) and in, at 1x and 2x, and so is every room
// drawn after them.
TEST(OVSVGMap, APlanOfManyCurvesIsDrawnWholeInEveryTile) {
    struct Tiling {
        const char* name;
        double scale, pointsPerUnit;
    };
    for (const Tiling& tiling : {Tiling{"zoomed out at 1x", 1, 0.25}, Tiling{"zoomed out at 2x", 2, 0.25},
                                 Tiling{"zoomed out to 1,024 pixels at 2x", 2, 1.024 / 2},
                                 Tiling{"zoomed in at 1x", 1, 4}, Tiling{"zoomed in at 2x", 2, 4}}) {
        SCOPED_TRACE(tiling.name);
        testsupport::LogCapture log;
        const auto map = OVSVGMap::mapWithSVGData(bytes(arenaPlan()));
        map->setMapScale(10);
        map->setViewport({390, 844});
        Tiles tiles(map, tiling.scale, tiling.pointsPerUnit);
        // Each room's pixels but those of its edges.
        const double step = 1 / tiles.pixelsPerUnit();
        std::string notWhole;
        for (int room = 0; room < kArenaRooms; ++room) {
            const Rect box = arenaRoom(room);
            std::size_t pixels = 0, red = 0;
            for (double y = box.minY() + 1.5 * step; y < box.maxY() - step; y += step) {
                for (double x = box.minX() + 1.5 * step; x < box.maxX() - step; x += step) {
                    ++pixels;
                    red += tiles.pixelAt({x, y}) == Pixel{255, 0, 0, 255};
                }
            }
            if (red < pixels)
                notWhole += " room " + std::to_string(room) + " (" + std::to_string(red) + " of " +
                            std::to_string(pixels) + " pixels)";
        }
        EXPECT_EQ(notWhole, "") << "every room is drawn whole";
        // The innermost and the outermost row, where they cross the middle
        // line to the right.
        for (const double x : {560.0, 990.0}) {
            int inked = 0;
            for (const double dy : {-step, 0.0, step})
                for (const double dx : {-step, 0.0, step}) inked += tiles.pixelAt({x + dx, 500 + dy}).alpha > 0;
            EXPECT_GT(inked, 0) << "the row of radius " << x - 500 << " is drawn";
        }
        EXPECT_EQ(log.countContaining("too dense"), 0u) << "nothing is left out";
    }
}

namespace {

// A picture of `size` device pixels at `pixelsPerUnit`, its corner at
// `corner` (map units), drawn group by group as drawToContext draws it: the
// path elements it left out.
std::size_t elementsLeftOutOfPicture(OVSVGMap& map, graphics::Size size, double pixelsPerUnit, graphics::Point corner) {
    const Rect rect{corner.x, corner.y, size.width / pixelsPerUnit, size.height / pixelsPerUnit};
    graphics::ImageContext canvas(size, false, 1);
    graphics::Context& context = canvas.context();
    context.scaleCTM(pixelsPerUnit, pixelsPerUnit);
    context.translateCTM(-corner.x, -corner.y);
    context.clipToRect(rect);
    OVSVGTileWork work(context);
    for (const auto& group : map.groups())
        if (OVSVGPathGroup::meets(group->frame(), rect))
            group->drawGroupInContext(context, rect, map.zoomLevelForContextScale(pixelsPerUnit), work);
    const double tiles = std::clamp(size.width * size.height / (512.0 * 512), 1.0, double(OVSVGTileWork::maximumTiles));
    EXPECT_LE(work.work(), OVSVGTileWork::maximumWork * tiles);
    return work.elementsLeftOut();
}

// A tile of 512 device pixels.
std::size_t elementsLeftOutOfTile(OVSVGMap& map, double pixelsPerUnit, graphics::Point corner) {
    return elementsLeftOutOfPicture(map, {512, 512}, pixelsPerUnit, corner);
}

// The plan whole in a picture `width` pixels wide, as a host draws a floor
// into a picture.
std::size_t elementsLeftOutOfPicture(OVSVGMap& map, double width) {
    const graphics::Size size = map.size();
    const double scale = width / size.width;
    return elementsLeftOutOfPicture(map, {width, std::round(size.height * scale)}, scale, {0, 0});
}

OVSVGMapPtr readPlan(const std::string& svg) {
    auto map = OVSVGMap::mapWithSVGData(bytes(svg));
    EXPECT_FALSE(map->groups().empty());
    map->setMapScale(10);
    map->setViewport({390, 844});
    return map;
}

} // namespace

// A tile costs what Cairo does with its curves. Plans of rows of seats,
// desks, columns and doors are drawn whole, the plan in one tile of 512
// pixels and in the tiles of a floor of 4,096 pixels. Where Cairo's work
// would take seconds, the tile is cut: circles drawn on one another in a
// tile they run beside (each stepped down the tile's rows), and in one they
// run through; rows of seats closer than their width; a spiral of
// countless turns.
TEST(OVSVGMap, ATileOfCurvesIsDrawnWholeOrCutByWhatCairoDoesWithThem) {
    constexpr double wholePlan = 512 / samples::CurvedPlans::side, floor = 4096 / samples::CurvedPlans::side;
    constexpr double floorTile = 512 / floor;
    struct Tile {
        double pixelsPerUnit;
        graphics::Point corner;
    };
    std::vector<Tile> wholeAndDiagonal{{wholePlan, {0, 0}}};
    for (int i = 0; i < 8; ++i) wholeAndDiagonal.push_back({floor, {i * floorTile, i * floorTile}});
    struct Case {
        const char* name;
        std::string svg;
        bool whole;
        std::vector<Tile> tiles;
    };
    const Case cases[] = {
        {"an arena of 40 rows", samples::CurvedPlans::arena(40), true, wholeAndDiagonal},
        {"an arena of 400 rows", samples::CurvedPlans::arena(400), true, wholeAndDiagonal},
        {"20,000 rounded desks", samples::CurvedPlans::roundedDesks(20000), true, wholeAndDiagonal},
        {"5,000 columns", samples::CurvedPlans::columns(5000), true, wholeAndDiagonal},
        {"2,000 door swings", samples::CurvedPlans::doorSwings(2000), true, wholeAndDiagonal},
        {"10,000 identical circles",
         samples::CurvedPlans::identicalCircles(10000),
         false,
         {{wholePlan, {0, 0}}, {floor, {3 * floorTile, floorTile}}}},
        {"1,000 rows 0.43 units apart", samples::CurvedPlans::arena(1000), false, {{floor, {375, 375}}}},
        {"a spiral of 100,000 turns", samples::CurvedPlans::spiral(100000), false, {{wholePlan, {0, 0}}}},
        // Tiny strokes and stars crowded into one tile of the floor.
        {"400,000 tiny segments with round caps",
         samples::CurvedPlans::tinySegments(400000, true),
         false,
         {{floor, {3 * floorTile, 3 * floorTile}}}},
        {"300,000 tiny triangles",
         samples::CurvedPlans::tinyTriangles(300000),
         false,
         {{floor, {3 * floorTile, 3 * floorTile}}}},
        {"500 stars of 1,000 points crossing about the middle",
         samples::CurvedPlans::stars(500, 1000),
         false,
         {{floor, {3 * floorTile, 3 * floorTile}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto map = OVSVGMap::mapWithSVGData(bytes(c.svg));
        ASSERT_FALSE(map->groups().empty());
        map->setMapScale(10);
        map->setViewport({390, 844});
        for (const Tile& tile : c.tiles) {
            const std::size_t leftOut = elementsLeftOutOfTile(*map, tile.pixelsPerUnit, tile.corner);
            if (c.whole)
                EXPECT_EQ(leftOut, 0u) << "the tile at " << tile.corner.x << ", " << tile.corner.y << " is whole";
            else EXPECT_GT(leftOut, 0u) << "the tile at " << tile.corner.x << ", " << tile.corner.y << " is cut";
        }
    }
}

// Cairo strokes a round cap as the pen's half turn, edges it steps down
// the rows as it does the segment's sides: a tile of tiny strokes with
// round caps is cut at far fewer of them than one of the same strokes with
// butt caps, where Cairo spends the same time.
TEST(OVSVGMap, ATileOfRoundCappedStrokesIsCutSoonerThanOfButtCappedOnes) {
    constexpr int kSegments = 400000;
    constexpr double floor = 4096 / samples::CurvedPlans::side, corner = 3 * 512 / floor;
    const auto drawnOf = [&](bool roundCaps) {
        const auto map = readPlan(samples::CurvedPlans::tinySegments(kSegments, roundCaps));
        const std::size_t leftOut = elementsLeftOutOfTile(*map, floor, {corner, corner});
        return 2 * std::size_t(kSegments) - std::min(leftOut, 2 * std::size_t(kSegments));
    };
    const std::size_t round = drawnOf(true), butt = drawnOf(false);
    EXPECT_GT(round, 0u);
    EXPECT_LT(2 * round, butt) << "path elements drawn with round caps and with butt caps";
}

// Where thousands of slanted edges step down the same rows together, Cairo
// spends far more on each row than where a few do: in the slowest tile of
// a floor of 4,096 pixels, 10,000 circles drawn on one another took about
// twice the second a tile may take with all but 4 % of them drawn, and
// 1,000 rows of seats closer than their width, drawn whole, as long. Each
// such tile is cut, a quarter or more of its circles left out.
TEST(OVSVGMap, ATileWhereThousandsOfCurvesRunTogetherIsCutWithinItsTime) {
    constexpr double floor = 4096 / samples::CurvedPlans::side, floorTile = 512 / floor;
    // A circle is read as a move, four curves and a close.
    constexpr std::size_t kElementsOfACircle = 6;
    struct Case {
        const char* name;
        std::string svg;
        std::size_t circles;
        graphics::Point corner;
    };
    const Case cases[] = {
        {"10,000 identical circles",
         samples::CurvedPlans::identicalCircles(10000),
         10000,
         {2 * floorTile, 2 * floorTile}},
        {"1,000 rows 0.43 units apart", samples::CurvedPlans::arena(1000), 1000, {2 * floorTile, 3 * floorTile}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto map = readPlan(c.svg);
        const std::size_t elements = kElementsOfACircle * c.circles;
        const std::size_t leftOut = elementsLeftOutOfTile(*map, floor, c.corner);
        EXPECT_GE(4 * leftOut, elements) << leftOut << " of " << elements << " path elements left out";
    }
}

// A group that casts a shadow or is drawn at partial opacity costs the
// canvas Cairo clears, draws into, blurs and composites for it wherever its
// path reaches in the tile, however little its shapes cover: groups of two
// tiny squares at opposite corners of the plan (2,000 shadowed took seven
// seconds in a tile of a floor of 4,096 pixels, drawn whole; 5,000 at half
// opacity seconds in one picture of the plan), and groups of two empty
// squares, are cut.
TEST(OVSVGMap, AGroupsShadowOrOpacityCostsTheCanvasItsPathSpansInTheTile) {
    using samples::CurvedPlans;
    constexpr double floor = 4096 / CurvedPlans::side, floorTile = 512 / floor;
    struct Case {
        const char* name;
        std::string svg;
        double pixelsPerUnit;
    };
    const Case cases[] = {
        {"2,000 shadowed groups, a tile of the floor",
         CurvedPlans::cornerGroups(2000, 0.2, CurvedPlans::GroupPass::shadow), floor},
        {"5,000 groups at half opacity, the plan in one tile",
         CurvedPlans::cornerGroups(5000, 0.2, CurvedPlans::GroupPass::opacity), 512 / CurvedPlans::side},
        {"20,000 shadowed groups of empty squares, a tile of the floor",
         CurvedPlans::cornerGroups(20000, 0, CurvedPlans::GroupPass::shadow), floor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto map = readPlan(c.svg);
        const double corner = c.pixelsPerUnit == floor ? 3 * floorTile : 0;
        EXPECT_GT(elementsLeftOutOfTile(*map, c.pixelsPerUnit, {corner, corner}), 0u) << "the tile is cut";
    }
}

// A plan Cairo draws whole in well under a second is drawn whole into a
// picture of any size a host asks for: the synthetic buildings of 4,000
// and 20,160 rooms up to 2,048 pixels wide, and an arena of 160 rows of
// seats with rooms after them 4,096 pixels wide. (A floor's shadow, made
// band by band, once cost its whole area for each band: a building was cut
// at its first group, and the arena before its rooms.)
TEST(OVSVGMap, AnOrdinaryPlanIsDrawnWholeInPicturesOfEverySize) {
    struct Case {
        std::string name, svg;
        std::vector<double> widths;
    };
    const Case cases[] = {
        {"4,000 rooms", samples::SyntheticBuilding::svg({40, 50}), {512, 1024, 2048}},
        {"20,160 rooms", samples::SyntheticBuilding::svg({90, 112}), {1024, 2048}},
        {"an arena of 160 rows and 21 rooms", arenaPlan(), {4096}},
    };
    for (const Case& c : cases) {
        const auto map = readPlan(c.svg);
        for (const double width : c.widths) {
            SCOPED_TRACE(c.name + ", " + std::to_string(int(width)) + " pixels wide");
            EXPECT_EQ(elementsLeftOutOfPicture(*map, width), 0u);
        }
    }
}

// A larger picture of a plan draws no less of it than a smaller one: where
// a plan is cut in a picture of 512 pixels (10,000 circles drawn on one
// another), pictures of 1,024 and 2,048 pixels leave out no more.
TEST(OVSVGMap, ALargerPictureOfAPlanDrawsNoLessThanASmallerOne) {
    const auto map = readPlan(samples::CurvedPlans::identicalCircles(10000));
    std::size_t smaller = elementsLeftOutOfPicture(*map, 512);
    EXPECT_GT(smaller, 0u) << "cut at 512 pixels";
    for (const double width : {1024.0, 2048.0}) {
        const std::size_t leftOut = elementsLeftOutOfPicture(*map, width);
        EXPECT_LE(leftOut, smaller) << int(width) << " pixels wide";
        smaller = leftOut;
    }
}

TEST(OVSVGMap, ADisabledGroupLeavesTheGraphicsStateAsItFoundIt) {
    const auto map = parsedPlan();
    graphics::ImageContext canvas({200, 100}, false, 1);
    canvas.context().setAlpha(0.5);
    canvas.context().setFillColor(graphics::Color::blue());
    map->drawToContext(canvas.context()); // no viewport: every layer disabled
    map->setMapScale(10);
    map->setViewport({400, 300});
    map->drawToContext(canvas.context());
    EXPECT_EQ(canvas.context().alpha(), 0.5);
    EXPECT_EQ(canvas.context().fillColor(), graphics::Color::blue());
}

TEST(OVSVGMap, DataThatIsNoReadableFloorPlanGivesAnEmptyMapAndAParseError) {
    const std::string plan = kPlan;
    for (const std::string& text :
         {std::string("<html><body>Not found</body></html>"), plan.substr(0, plan.size() / 2), std::string(),
          std::string("<svg width=\"10\" height=\"10\"><g id=\"a\"><path d=\"M 1 1 L x 3\"/></g></svg>"),
          std::string("\x89PNG\r\n\x1a\n", 8)}) {
        foundation::ErrorPtr error;
        const auto map = OVSVGMap::mapWithSVGData(bytes(text), &error);
        ASSERT_TRUE(map);
        EXPECT_TRUE(map->groups().empty()) << text;
        EXPECT_EQ(map->size(), (graphics::Size{0, 0}));
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->domain(), foundation::CocoaErrorDomain);
        EXPECT_EQ(error->code(), 3840);
    }
}

TEST(OVSVGMap, TheParseErrorSaysWhyTheReaderRefusedThePlan) {
    struct Case {
        std::string text;
        std::string says;
    };
    const Case cases[] = {
        {"<svg width=\"10\" height=\"10\">\n<g id=\"a\">\n<rect x=\"1\" x=\"2\"/>\n</g>\n</svg>",
         "XML error at line 3: Attribute x redefined"},
        {"<html><body>Not found</body></html>", "the document has no svg element"},
        {"<svg width=\"10\" height=\"10\"><g id=\"a\"><path d=\"M 1 1 L x 3\"/></g></svg>", "invalid coord"},
    };
    for (const auto& c : cases) {
        foundation::ErrorPtr error;
        OVSVGMap::mapWithSVGData(bytes(c.text), &error);
        ASSERT_TRUE(error) << c.text;
        EXPECT_NE(error->localizedDescription().find(c.says), std::string::npos)
            << error->localizedDescription() << " for " << c.text;
    }
}

TEST(OVSVGMap, APlanWithoutANamedTopLevelLayerIsAnErrorNotAnEmptyMap) {
    // Well-formed, but its shapes stand at the top level without names:
    // none of them would be drawn.
    for (const std::string text :
         {"<svg width=\"100\" height=\"50\"><rect width=\"10\" height=\"10\"/><path d=\"M0,0 L9,9\"/></svg>",
          "<svg width=\"100\" height=\"50\"/>"}) {
        foundation::ErrorPtr error;
        const auto map = OVSVGMap::mapWithSVGData(bytes(text), &error);
        ASSERT_TRUE(map);
        EXPECT_TRUE(map->groups().empty());
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->domain(), foundation::CocoaErrorDomain);
        EXPECT_EQ(error->code(), 3840);
        EXPECT_NE(error->localizedDescription().find("no named top-level layer"), std::string::npos)
            << error->localizedDescription();
    }
}

TEST(OVSVGMap, AShadowedShapeCastsASoftShadowOnWhatLiesBeneath) {
    // A box over a white ground, its shadow moved down by 4 (half of 8) and
    // blurred by 4, at half opacity.
    const char* const plan = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
  <g id="ground"><rect x="0" y="0" width="100" height="100" fill="#ffffff"/></g>
  <g id="box"><rect x="30" y="30" width="40" height="40" fill="#ff0000" client_shadow="0,8,4,0.5,#000000"/></g>
</svg>)";
    foundation::ErrorPtr error;
    const auto map = OVSVGMap::mapWithSVGData(bytes(plan), &error);
    ASSERT_FALSE(error);
    map->setViewport({100, 100});
    graphics::ImageContext canvas({100, 100}, false, 1);
    map->drawToContext(canvas.context(), {0, 0, 100, 100});
    const auto image = canvas.image();
    constexpr Pixel white{255, 255, 255, 255};
    EXPECT_EQ(image->pixelAt(50, 50), (Pixel{255, 0, 0, 255}));
    // Below the box the ground is darkened, less so farther down; above it,
    // where the shadow is moved away, barely.
    const Pixel below = image->pixelAt(50, 71), fainter = image->pixelAt(50, 76);
    EXPECT_LT(below.red, 180);
    EXPECT_EQ(below.red, below.blue);
    EXPECT_GT(fainter.red, below.red);
    EXPECT_LT(fainter.red, 255);
    EXPECT_GT(image->pixelAt(50, 28).red, below.red);
    EXPECT_EQ(image->pixelAt(50, 90), white);
    EXPECT_EQ(image->pixelAt(10, 10), white);
}

TEST(OVSVGMap, AShadowIsBlurredNoWiderThanTheLargestRadius) {
    // A band across the tile casting a black shadow of a very large radius.
    const char* const plan = R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400">
  <g id="band"><rect x="0" y="0" width="400" height="100" fill="#ff0000" client_shadow="0,0,1000,1,#000000"/></g>
</svg>)";
    foundation::ErrorPtr error;
    const auto map = OVSVGMap::mapWithSVGData(bytes(plan), &error);
    ASSERT_FALSE(error);
    map->setViewport({400, 400});
    graphics::ImageContext canvas({400, 400}, false, 1);
    map->drawToContext(canvas.context(), {0, 0, 400, 400});
    const auto image = canvas.image();
    EXPECT_EQ(image->pixelAt(200, 50), (Pixel{255, 0, 0, 255}));
    // The widest blur reaches 1.5 radii below the band, and no farther.
    const int reach = static_cast<int>(1.5 * OVSVGPathGroup::maximumShadowRadius);
    EXPECT_GT(image->pixelAt(200, 100 + reach / 4).alpha, 0);
    EXPECT_EQ(image->pixelAt(200, 100 + reach + 8).alpha, 0);
}

TEST(OVSVGMap, CacheDataRoundTripsAndAcceptsOnlyFloorPlans) {
    const auto map = parsedPlan();
    map->setMapScale(12.5);
    const auto decoded = OVSVGMap::mapWithCacheData(map->cacheData());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), map->size());
    EXPECT_EQ(decoded->mapScale(), 12.5);
    ASSERT_EQ(decoded->groups().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto &a = *map->groups()[i], &b = *decoded->groups()[i];
        EXPECT_EQ(a.name(), b.name());
        EXPECT_EQ(a.frame(), b.frame());
        ASSERT_EQ(a.paths().size(), b.paths().size());
        EXPECT_EQ(a.paths()[0].description(), b.paths()[0].description());
        ASSERT_TRUE(b.style());
        EXPECT_EQ(a.style()->fillColor(), b.style()->fillColor());
    }

    // Anything but a floor plan is refused.
    const graphics::CodableColor colour(graphics::Color::red());
    EXPECT_FALSE(OVSVGMap::mapWithCacheData(foundation::KeyedArchiver::archivedDataWithRootObject(colour)));
    EXPECT_FALSE(OVSVGMap::mapWithCacheData(bytes("not an archive")));
    EXPECT_FALSE(OVSVGMap::mapWithCacheData(std::nullopt));
}

// ---- Drawn as read

namespace {

// A plan of what the map reads: CSS classes, nested groups whose first
// child is a group, text or a shape without geometry, text, images, a
// named shape and a named image at the top, shadows, textures, caps and
// joins, curves, coordinates off the pixel grid, a shape inside an unknown
// element (not drawn) and one inside a shape.
const char* const kEveryKindPlan = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="200">
  <defs><style>.room { fill: #336699; stroke: #112233; stroke-width: 1.5; }</style></defs>
  <g id="rooms" class="room">
    <g id="wing"><rect x="10.5" y="10.25" width="40" height="30.5"/><circle cx="80.3" cy="40.7" r="12.2"/></g>
    <rect x="120" y="20" width="60" height="40" client_shadow="2,3,4,0.5,#000000"/>
    <text x="20.5" y="60.5">Room</text>
    <image x="130.5" y="70.5" width="20" height="20" href="icon.png"/>
    <unknown><rect width="3" height="3"/></unknown>
  </g>
  <g id="labels"><text x="3" y="4">A</text><ellipse cx="200" cy="150" rx="30.5" ry="10.25" fill="none" stroke="#ff0000" stroke-width="3" stroke-linecap="round" stroke-linejoin="bevel" stroke-miterlimit="4"/></g>
  <g id="points"><polyline points="30,30"/><line x1="10" y1="180.5" x2="290" y2="180.5" stroke="#00ff00" opacity="0.5"/></g>
  <g id="floor"><path d="M0,0 h300 v200 h-300 z" fill-texture="url(Tile)" fill="#eeeeee" fill-opacity="0.8"/>
    <rect x="5" y="5" width="10" height="10"><rect x="6.5" y="6.5" width="2" height="2"/></rect></g>
  <path id="wall" d="M0,100 C50,90 100,110 150,100" fill="none" stroke="#000000" stroke-width="2"/>
  <image id="logo" x="250.5" y="10" width="30" height="30" href="logo.png"/>
</svg>)svg";

// The groups of the plan's layer tree: the document read with its layers,
// and the map's layer-tree road over them.
std::vector<OVSVGPathGroupPtr> groupsOfTheLayerTree(const std::string& plan) {
    const auto document = OV_SVGDocument::documentWithData(Data::fromString(plan));
    if (!document) return {};
    const auto map = std::make_shared<OVSVGMap>();
    map->buildGroupsFromLayerTree(document->layerTree());
    return map->groups();
}

void expectSameGroups(const std::vector<OVSVGPathGroupPtr>& drawn, const std::vector<OVSVGPathGroupPtr>& expected,
                      const std::string& plan) {
    ASSERT_EQ(drawn.size(), expected.size()) << plan;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const auto& a = *drawn[i];
        const auto& b = *expected[i];
        EXPECT_EQ(a.name(), b.name()) << plan;
        EXPECT_EQ(a.paths(), b.paths()) << plan << " " << b.name();
        EXPECT_EQ(a.frame(), b.frame()) << plan << " " << b.name();
        EXPECT_EQ(!!a.style(), !!b.style()) << plan << " " << b.name();
        if (a.style() && b.style()) {
            EXPECT_EQ(a.style()->fillPatternColor() != nullptr, b.style()->fillPatternColor() != nullptr) << b.name();
        }
        // The archive holds every setting of the group and its style.
        EXPECT_EQ(foundation::KeyedArchiver::archivedDataWithRootObject(a),
                  foundation::KeyedArchiver::archivedDataWithRootObject(b))
            << plan << " " << b.name();
    }
}

} // namespace

// The two roads to a plan's groups, straight from the bytes and over the
// document's layer tree (for hosts that hold one), give the same groups,
// path for path and setting for setting.
TEST(OVSVGMap, PlansReadWithoutLayersGiveTheGroupsOfTheLayerTree) {
    testsupport::useKitResources();
    const struct {
        const char* name;
        std::string svg;
    } plans[] = {
        {"every kind", kEveryKindPlan},
        {"path rules", kPlan},
        {"sample floor", samples::SampleFloorPlan::svg(samples::SampleFloor::standard(), 10)},
        {"building", samples::SyntheticBuilding::svg({3, 4})},
    };
    for (const auto& plan : plans) {
        foundation::ErrorPtr error;
        const auto map = OVSVGMap::mapWithSVGData(bytes(plan.svg), &error);
        ASSERT_FALSE(error) << plan.name;
        EXPECT_GE(map->groups().size(), 2u) << plan.name;
        expectSameGroups(map->groups(), groupsOfTheLayerTree(plan.svg), plan.name);
    }
}

// The layer-tree road reads the document's tree without changing it: built
// twice over the same tree, the groups are the same, and the tree is as it
// was. The groups take the map's transform; no tree leaves no groups.
TEST(OVSVGMap, GroupsBuiltFromALayerTreeLeaveTheTreeAsItWas) {
    testsupport::useKitResources();
    const auto document = OV_SVGDocument::documentWithData(bytes(kEveryKindPlan));
    ASSERT_TRUE(document);
    const auto tree = document->layerTree();
    const std::string before = testsupport::layerTreeDump(*tree);
    const auto map = std::make_shared<OVSVGMap>();
    const auto moved = graphics::AffineTransform::makeTranslation(3, 4);
    map->setTransform(moved);
    map->buildGroupsFromLayerTree(tree);
    const auto first = map->groups();
    map->buildGroupsFromLayerTree(tree);
    expectSameGroups(map->groups(), first, "every kind, built twice");
    EXPECT_EQ(testsupport::layerTreeDump(*tree), before);
    ASSERT_FALSE(first.empty());
    for (const auto& group : first) EXPECT_EQ(group->transform(), moved) << group->name();

    map->buildGroupsFromLayerTree(nullptr);
    EXPECT_TRUE(map->groups().empty());
    EXPECT_FALSE(OVSVGPathGroup::fromCALayer(nullptr));
}

namespace {

// Holds the first read that logs at its first message until let go (a
// minute at most).
class HoldingLog : public SVGLog {
public:
    bool reachedWithin(std::chrono::seconds seconds) {
        foundation::MutexLock lock(mutex_);
        return lock.waitFor(changed_, seconds, [this]() REQUIRES(mutex_) { return reached_; });
    }
    void letGo() {
        {
            foundation::MutexLock lock(mutex_);
            letGo_ = true;
        }
        changed_.notify_all();
    }

protected:
    void write(const std::string&) override {
        foundation::MutexLock lock(mutex_);
        if (reached_) return;
        reached_ = true;
        changed_.notify_all();
        lock.waitFor(changed_, std::chrono::minutes(1), [this]() REQUIRES(mutex_) { return letGo_; });
    }

private:
    foundation::Mutex mutex_;
    std::condition_variable changed_;
    bool reached_ GUARDED_BY(mutex_) = false;
    bool letGo_ GUARDED_BY(mutex_) = false;
};

} // namespace

// One plan in the middle of its read holds no other: while the first waits
// inside its read, a second is read whole on another thread.
TEST(OVSVGMap, APlanIsReadWhileAnotherIsInTheMiddleOfItsRead) {
    testsupport::useKitResources();
    const auto log = std::make_shared<HoldingLog>();
    SVGLog::Scope logScope(log);
    std::thread first([] { OVSVGMap::mapWithSVGData(bytes(kEveryKindPlan)); });
    if (!log->reachedWithin(std::chrono::minutes(1))) {
        log->letGo();
        first.join();
        FAIL() << "the first plan did not log";
    }

    foundation::Mutex mutex;
    std::condition_variable changed;
    OVSVGMapPtr second;
    std::thread reader([&] {
        auto map = OVSVGMap::mapWithSVGData(bytes(kPlan));
        foundation::MutexLock lock(mutex);
        second = std::move(map);
        changed.notify_all();
    });
    bool readMeanwhile = false;
    {
        foundation::MutexLock lock(mutex);
        readMeanwhile = lock.waitFor(changed, std::chrono::seconds(20), [&]() REQUIRES(mutex) { return !!second; });
    }
    log->letGo();
    first.join();
    reader.join();
    EXPECT_TRUE(readMeanwhile) << "the second plan was not read while the first was inside its read";
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->groups().empty());
}

// With the main-thread checks on (they abort the process when a layer is
// touched off the main thread), a plan is read on a worker thread: the
// reading makes no layers, and no exemption lets a thread through.
TEST(OVSVGMap, APlanIsReadOnAWorkerThreadWithoutLayers) {
    testsupport::useKitResources();
    const std::string plan = kEveryKindPlan;
    OVSVGMapPtr map;
    bool onMainThread = true;
    std::thread worker([&] {
        onMainThread = foundation::RunLoop::isMainThread();
        map = OVSVGMap::mapWithSVGData(bytes(plan));
    });
    worker.join();
    EXPECT_FALSE(onMainThread);
    ASSERT_TRUE(map);
    expectSameGroups(map->groups(), groupsOfTheLayerTree(plan), "every kind, on a worker");
}

namespace {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double residentBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":")) return std::strtod(line.c_str() + field.size() + 1, nullptr) * 1024;
    return 0;
}

} // namespace

// Reading a plan holds little more than the groups it keeps: each shape
// becomes its path as it is read and its element goes, and no layers are
// made. (Holding the elements and then the layers of a top-level layer
// until its end tag took the peak to about 13 times the plan's size.)
TEST(OVSVGMap, ReadingABigPlanPeaksNearWhatItsGroupsKeep) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer holds freed memory back";
#endif
    const Data plan = bytes(samples::SyntheticBuilding::svg({120, 200}));
    // Free heap goes back to the system, and the high-water mark starts
    // again from what the process holds now.
    malloc_trim(0);
    const double resident = residentBytes("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";
    const auto map = OVSVGMap::mapWithSVGData(plan);
    const double peak = residentBytes("VmHWM") - resident;
    ASSERT_FALSE(map->groups().empty());
    EXPECT_LT(peak, 7.0 * static_cast<double>(plan.length()))
        << "the read peaked at " << peak / static_cast<double>(plan.length()) << " times the plan's size";
}

// Drawing a tile hands a group's paths to Cairo as they are, without a
// copy: a layer of 100,000 seats in one path, whose box meets every tile,
// drawn into a tile of one corner holds little more than Cairo's own path
// (a copy of the seats held their bytes again, or twice that while it
// grew).
TEST(OVSVGMap, DrawingATileHoldsNoCopyOfItsPaths) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer holds freed memory back";
#endif
    constexpr int kSeats = 100000;
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="2000" height="2000">)"
                      R"(<g id="Seats"><path fill="#808080" d=")";
    for (int seat = 0; seat < kSeats; ++seat)
        svg += "M" + std::to_string(seat % 400 * 5) + " " + std::to_string(seat / 400 * 8) + " h4 v3 h-4 z ";
    svg += R"("/></g></svg>)";
    const auto map = OVSVGMap::mapWithSVGData(bytes(svg));
    map->setMapScale(10);
    map->setViewport({390, 844});
    ASSERT_EQ(map->groups().size(), 1u);
    const double pathBytes = double(map->groups()[0]->paths().at(0).elements().size()) * sizeof(graphics::PathElement);
    EXPECT_EQ(pathBytes, 5.0 * kSeats * sizeof(graphics::PathElement));

    graphics::ImageContext canvas({256, 256}, false, 1);
    malloc_trim(0);
    const double resident = residentBytes("VmRSS");
    std::ofstream("/proc/self/clear_refs") << "5";
    map->drawToContext(canvas.context(), {0, 0, 256, 256});
    const double peak = residentBytes("VmHWM") - resident;
    EXPECT_EQ(canvas.image()->pixelAt(2, 1), (Pixel{128, 128, 128, 255})) << "the first seat";
    EXPECT_LT(peak, 0.5 * pathBytes) << "the drawing peaked at " << peak / pathBytes
                                     << " times the bytes of the seats' path";
}

// ---- Fetching

class OVSVGMapFetching : public ::testing::Test, protected testsupport::EditorServiceFixture {
protected:
    void fetch(const std::string& url) {
        bool done = false;
        OVSVGMap::requestForMapWithURL(url, [&](const OVSVGMapPtr& m, const foundation::ErrorPtr& e) {
            EXPECT_TRUE(foundation::RunLoop::isMainThread());
            map = m;
            error = e;
            done = true;
        });
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return done; }));
    }

    OVSVGMapPtr map;
    foundation::ErrorPtr error;
};

TEST_F(OVSVGMapFetching, TheSampleFloorPlanArrivesFromTheEditorService) {
    const auto floor = samples::SampleFloor::standard();
    samples::SampleEditorService service(floor);
    fetch(service.baseURL() + service.floorPlan().floorPlanPath());
    ASSERT_TRUE(map) << (error ? error->description() : "");
    EXPECT_EQ(map->size(), (graphics::Size{400, 200}));
    EXPECT_GE(map->groups().size(), 5u);
}

TEST_F(OVSVGMapFetching, FailuresReachTheCompletionWithoutAMap) {
    struct Case {
        const char* name;
        testsupport::Reply reply;
        long code; // 0: any error
    };
    const std::string plan = kPlan;
    const std::vector<Case> cases{
        {"HTTP error", {.status = 404, .body = "oops", .contentType = "image/svg+xml"}, 404},
        {"not SVG", {.body = "<html>hello</html>", .contentType = "image/svg+xml"}, 3840},
        {"truncated SVG", {.body = plan.substr(0, 200), .contentType = "image/svg+xml"}, 3840},
        {"not an image type", {.body = plan, .contentType = "text/html"}, 0},
        {"dropped connection", {.dropConnection = true}, 0},
    };
    for (const Case& c : cases) {
        server.reply("GET", "/plan.svg", c.reply);
        fetch(server.baseURL() + "plan.svg");
        EXPECT_FALSE(map) << c.name;
        ASSERT_TRUE(error) << c.name;
        if (c.code) {
            EXPECT_EQ(error->code(), c.code) << c.name;
        }
    }
}
