#include "Classes/MapSurface/OVSVGPathGroup.h"

#include "Classes/MapSurface/OVSVGGroupPieces.h"
#include "Classes/MapSurface/OVSVGMap.h"
#include "Classes/MapSurface/OVSVGTileWork.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageContext.h"
#include "Samples/FloorPlans/CurvedPlans.h"
#include "Samples/FloorPlans/SampleFloorPlan.h"
#include "Samples/FloorPlans/SyntheticBuilding.h"
#include "Tests/Classes/MapSurface/FailingAllocations.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

namespace {

// 4,000 shapes of 6 by 10 units in 50 rows of 80 on a plan of 1,000 units
// (20,000 path elements, past a batch of a 512-pixel tile, with 3 or more
// pixels between them), in one group, each with `style` (its attributes),
// and a door after them; with `holes` each has a hole, a subpath of its own.
constexpr int kShapes = 4000;

std::string shapes(const std::string& style, bool holes = false) {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000"><g id="rooms">)";
    for (int shape = 0; shape < kShapes; ++shape) {
        const std::string x = std::to_string(shape % 80 * 12.5), y = std::to_string(shape / 80 * 20);
        svg += "<path " + style + " d=\"M" + x + " " + y + " h6 v10 h-6 Z" + (holes ? " m1.5 2.5 v5 h3 v-5 Z" : "") +
               "\"/>";
    }
    return svg + R"(</g><g id="door"><rect x="0" y="996" width="10" height="4" fill="#0000ff"/></g></svg>)";
}

OVSVGMapPtr mapOf(const std::string& svg) {
    auto map = OVSVGMap::mapWithSVGData(foundation::Data::fromString(svg));
    map->setMapScale(10);
    map->setViewport({390, 844});
    return map;
}

// A square of 1,000 units, 1,000 squares of 2 units on its top, and last a
// square of 500 units in its middle wound the other way, which cuts a hole
// in the first: each a path of 5 elements, 5,010 in one group.
std::string squareWithAHoleCutLast() {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000"><g id="floor">)"
                      R"(<path fill="#000000" d="M0 0 H1000 V1000 H0 Z"/>)";
    for (int square = 0; square < 1000; ++square)
        svg += "<path d=\"M" + std::to_string(10 + square % 40 * 24) + " " + std::to_string(10 + square / 40 * 8) +
               " h2 v2 h-2 Z\"/>";
    return svg + R"(<path d="M250 250 V750 H750 V250 Z"/></g></svg>)";
}

// Hatching across the plan: 500 lines one way, then 500 the other, 4 units
// apart, each of 4 segments (5,000 path elements in one group), each
// crossing those of the other way; stroked with `style`.
std::string hatching(const std::string& style) {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000"><g id="hatching">)";
    for (int line = 0; line < 1000; ++line) {
        const bool back = line >= 500;
        const std::string step = back ? " l-250 250" : " l250 250";
        svg += "<path fill=\"none\" " + style + " d=\"M" + std::to_string((back ? 0 : -1000) + line % 500 * 4) + " 0" +
               step + step + step + step + "\"/>";
    }
    return svg + "</g></svg>";
}

// One subpath stroked across the plan: 50 rows of 800 teeth, each row
// running back under the one before (40,050 path elements).
std::string sawtooth() {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000"><g id="saw">)"
                      R"(<path fill="none" stroke="#000000" d="M0 5)";
    for (int row = 0; row < 50; ++row) {
        const std::string step = row % 2 ? "-1.25" : "1.25";
        for (int tooth = 0; tooth < 400; ++tooth) svg += " l" + step + " 8 l" + step + " -8";
        if (row < 49) svg += " l0 20";
    }
    return svg + R"("/></g><g id="door"><rect x="0" y="996" width="10" height="4" fill="#0000ff"/></g></svg>)";
}

// 1,000 circles about the plan's middle, 0.45 units apart, each a subpath
// of four cubic curves (6,000 path elements in one group), drawn one way
// and the other by turns (filled, rings), with `style`.
std::string circles(const std::string& style) {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000"><g id="rings">)";
    constexpr double k = 0.5522847498;
    for (int circle = 0; circle < 1000; ++circle) {
        const double r = 40 + 0.45 * circle, c = r * k, turn = circle % 2 ? -1 : 1;
        const auto at = [](double x, double y) { return std::to_string(500 + x) + " " + std::to_string(500 + y); };
        svg += "<path " + style + " d=\"M" + at(r, 0) + " C" + at(r, turn * c) + " " + at(c, turn * r) + " " +
               at(0, turn * r) + " C" + at(-c, turn * r) + " " + at(-r, turn * c) + " " + at(-r, 0) + " C" +
               at(-r, -turn * c) + " " + at(-c, -turn * r) + " " + at(0, -turn * r) + " C" + at(c, -turn * r) + " " +
               at(r, -turn * c) + " " + at(r, 0) + " Z\"/>";
    }
    return svg + "</g></svg>";
}

// 60 squares one inside the other, 7 units apart, each a closed subpath
// from its top left corner along a top edge of 100 teeth (12,360 path
// elements in one group), stroked 4 wide with miter joins: a corner where
// a subpath closes lies in a piece its far side does not reach.
std::string closedTeeth() {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000"><g id="teeth">)";
    for (int square = 0; square < 60; ++square) {
        const double corner = 10 + 7 * square, side = 980 - 14 * square, step = side / 200;
        svg += "<path fill=\"none\" stroke=\"#800000\" stroke-width=\"4\" d=\"M" + std::to_string(corner) + " " +
               std::to_string(corner);
        for (int tooth = 0; tooth < 100; ++tooth)
            svg += " l" + std::to_string(step) + " -2 l" + std::to_string(step) + " 2";
        svg += " V" + std::to_string(corner + side) + " H" + std::to_string(corner) + " Z\"/>";
    }
    return svg + "</g></svg>";
}

// The whole plan drawn into a picture `width` pixels wide, group by group
// as the map draws it, within `bound` work a tile.
struct Drawn {
    std::size_t leftOut = 0;
    bool endedForTime = false;
};

Drawn drawWhole(OVSVGMap& map, int width, std::uint64_t bound, graphics::ImageContext& canvas) {
    const graphics::Size size = map.size();
    const double scale = width / size.width;
    canvas.context().scaleCTM(scale, scale);
    const graphics::Rect rect{0, 0, size.width, size.height};
    canvas.context().clipToRect(rect);
    OVSVGTileWork work(canvas.context(), bound);
    for (const auto& group : map.groups())
        group->drawGroupInContext(canvas.context(), rect, map.zoomLevelForContextScale(scale), work);
    return {work.elementsLeftOut(), work.endedForTime()};
}

// The rows of the picture with anything drawn in them.
int paintedRows(const graphics::Image& image) {
    int rows = 0;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        bool painted = false;
        for (int x = 0; x < image.pixelWidth() && !painted; ++x) painted = image.pixelAt(x, y).alpha > 0;
        rows += painted;
    }
    return rows;
}

std::size_t elementsOf(const OVSVGPathGroup& group) {
    std::size_t elements = 0;
    for (const auto& path : group.paths()) elements += path.elements().size();
    return elements;
}

} // namespace

// A group whose subpaths pass a batch is drawn in pieces of the tile, the
// drawing's time read between them, each piece the same path within its
// rectangle of whole pixels: the picture is the one its single fill or
// stroke gives, however the subpaths lie in the group. A hole cut by an
// element far later in the group stays open; translucent lines crossing
// one another are laid once; curves that cross many pieces are drawn as
// one fill or stroke draws them; rooms that abut share their walls' pixels
// as one stroke does; a group with an opacity or a shadow is drawn into one
// layer and faded or shaded once. Each compared with the plan drawn with
// no bound, where every group is one batch, painted at once.
TEST(OVSVGPathGroup, AGroupPastABatchGivesThePictureOfItsSingleFillOrStroke) {
    testsupport::useKitResources();
    struct Case {
        const char* name;
        std::function<std::string()> svg;
        int width;
    };
    const std::vector<Case> cases{
        {"a hole cut by the group's last element", squareWithAHoleCutLast, 1024},
        {"translucent hatching", [] { return hatching(R"(stroke="#0000ff" stroke-opacity="0.5")"); }, 512},
        {"hatching at half opacity", [] { return hatching(R"(stroke="#0000ff" opacity="0.5")"); }, 512},
        {"shadowed rooms", [] { return shapes(R"(fill="#ff0000" client_shadow="0,2,6,0.35,#000000")"); }, 512},
        {"rings, filled", [] { return circles(R"(fill="#000000")"); }, 1024},
        {"one subpath of 40,050 elements running back under itself", sawtooth, 1024},
        {"closed subpaths crossing many pieces", closedTeeth, 1024},
        {"circles stroked with round joins",
         [] { return circles(R"(fill="none" stroke="#008000" stroke-linejoin="round" stroke-opacity="0.6")"); }, 1024},
        {"20,160 rooms that abut",
         [] {
             return samples::SyntheticBuilding::svg({90, 112});
         },
         512},
        {"contour rings, each handed to a piece as what reaches it",
         [] { return samples::CurvedPlans::contourRings(100, 500, false); }, 1024},
        {"contour rings filled", [] { return samples::CurvedPlans::contourRings(100, 500, true); }, 1024},
        {"polylines 40 wide with round joins", [] { return samples::CurvedPlans::polylines(1000, 40, 40, true); },
         1024},
    };
    for (const Case& plan : cases) {
        SCOPED_TRACE(plan.name);
        const auto map = mapOf(plan.svg());
        const graphics::Size size = map->size();
        const graphics::Size picture{double(plan.width), std::round(plan.width * size.height / size.width)};
        const double tiles = std::clamp(picture.width * picture.height / (512 * 512), 1.0, 16.0);
        std::size_t largest = 0;
        for (const auto& group : map->groups()) largest = std::max(largest, elementsOf(*group));
        ASSERT_GT(double(largest),
                  OVSVGPathGroup::batchLimits(std::uint64_t(OVSVGTileWork::maximumWork * tiles)).elements)
            << "a group is drawn in pieces";

        graphics::ImageContext inPieces(picture, false, 1), atOnce(picture, false, 1);
        ASSERT_EQ(drawWhole(*map, plan.width, OVSVGTileWork::maximumWork, inPieces).leftOut, 0u);
        ASSERT_EQ(drawWhole(*map, plan.width, std::numeric_limits<std::uint64_t>::max(), atOnce).leftOut, 0u);
        const auto pieces = inPieces.image(), whole = atOnce.image();
        std::size_t apart = 0, painted = 0;
        for (std::size_t i = 0; i < whole->pixels().size(); ++i) {
            const std::uint32_t p = pieces->pixels()[i], q = whole->pixels()[i];
            int most = 0;
            for (int shift = 0; shift < 32; shift += 8)
                most = std::max(most, std::abs(int(p >> shift & 255) - int(q >> shift & 255)));
            apart += most > 8;
            painted += q >> 24 > 0;
        }
        const double pixels = double(whole->pixels().size());
        EXPECT_GT(double(painted), pixels / 10);
        EXPECT_LE(double(apart), 1e-4 * pixels) << "pixels a channel more than 8/255 apart";
    }
    graphics::ImageContext canvas({1024, 1024}, false, 1);
    drawWhole(*mapOf(squareWithAHoleCutLast()), 1024, OVSVGTileWork::maximumWork, canvas);
    EXPECT_EQ(canvas.image()->pixelAt(512, 512).alpha, 0) << "the hole";
    EXPECT_EQ(canvas.image()->pixelAt(100, 600).alpha, 255) << "the square about it";
}

// A plan's strokes are its own, whatever line dash or miter limit the
// host's context holds when the plan is drawn into it: a caret with a
// miter join is drawn as in a fresh context (a dash would hand Cairo the
// dashes of every stroke, which the tile's count does not see).
TEST(OVSVGPathGroup, APlansStrokesAreSolidWithTheMiterLimitTheCountAssumes) {
    const auto map = mapOf(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><g id="caret">)"
                           R"(<path d="M30 90 L50 10 L70 90" fill="none" stroke="#000000" stroke-width="6"/>)"
                           R"(</g></svg>)");
    const auto draw = [&](const std::function<void(graphics::Context&)>& host) {
        graphics::ImageContext canvas({100, 100}, false, 1);
        host(canvas.context());
        map->drawToContext(canvas.context(), {0, 0, 100, 100});
        return canvas.image();
    };
    const auto fresh = draw([](graphics::Context&) {});
    EXPECT_EQ(fresh->pixelAt(50, 5).alpha, 255) << "the miter's tip";
    const struct {
        const char* name;
        std::function<void(graphics::Context&)> host;
    } cases[] = {
        {"a dash",
         [](graphics::Context& context) {
             context.setLineDash(0, {1, 3});
         }},
        {"a miter limit of 1", [](graphics::Context& context) { context.setMiterLimit(1); }},
    };
    for (const auto& c : cases) {
        const auto image = draw(c.host);
        int differing = 0;
        for (std::size_t pixel = 0; pixel < fresh->pixels().size(); ++pixel)
            differing += image->pixels()[pixel] != fresh->pixels()[pixel];
        EXPECT_EQ(differing, 0) << "pixels apart from the fresh context's, with " << c.name;
    }
}

// Past its time a drawing ends between the pieces of a group, within about
// a batch: here each reading of the thread's time is a second more, past
// the tile's 2 s once read twice. What is left out, every shape of which
// nothing is drawn and every group after, is counted; a shape drawn in part
// is not. A group with an opacity or a shadow is faded or shaded once with
// what was drawn of it.
TEST(OVSVGPathGroup, ADrawingEndsForItsTimeBetweenThePiecesOfAGroupWithOrWithoutAPass) {
    foundation::ManualClock::Scope clock;
    clock->setThreadTimePerReading(1);
    constexpr int kRoomElements = 5, kToothRowElements = 801;
    // Whether anything of `paint` lies in the picture's rectangle of pixels
    // from (x0, y0) to (x1, y1), both included.
    const auto paintedIn = [](const graphics::Image& image, int x0, int y0, int x1, int y1, auto paint) {
        for (int y = std::max(y0, 0); y <= std::min(y1, image.pixelHeight() - 1); ++y)
            for (int x = std::max(x0, 0); x <= std::min(x1, image.pixelWidth() - 1); ++x)
                if (paint(image.pixelAt(x, y))) return true;
        return false;
    };
    const auto red = [](const graphics::Image::Pixel& pixel) { return pixel.red > 0; };
    const auto ink = [](const graphics::Image::Pixel& pixel) { return pixel.alpha > 0; };
    // The elements of the shapes of which nothing is drawn, and of those not
    // drawn whole: the rooms (3 by 5 pixels, their shadow below them), or
    // the rows of the saw's teeth (4 pixels tall, 10 apart).
    struct Left {
        std::size_t nothing = 0, notWhole = 0;
    };
    const auto roomsLeft = [&](const graphics::Image& image) {
        Left left;
        for (int room = 0; room < kShapes; ++room) {
            const int x = int(room % 80 * 6.25), y = room / 80 * 10;
            if (!paintedIn(image, x, y, x + 3, y + 4, red)) left.nothing += kRoomElements;
            if (!(red(image.pixelAt(x + 1, y + 1)) && red(image.pixelAt(x + 2, y + 4)))) left.notWhole += kRoomElements;
        }
        return left;
    };
    const auto teethLeft = [&](const graphics::Image& image) {
        Left left;
        for (int row = 0; row < 50; ++row) {
            const int top = 10 * row + 1, bottom = 10 * row + 8;
            if (!paintedIn(image, 0, top, 499, bottom, ink)) left.nothing += kToothRowElements;
            bool whole = true;
            for (int x = 2; x < 500 && whole; x += 50) whole = paintedIn(image, x, top, x + 1, bottom, ink);
            if (!whole) left.notWhole += kToothRowElements;
        }
        return left;
    };
    using Pixel = graphics::Image::Pixel;
    struct Case {
        const char* name;
        std::string svg;
        // The group's elements.
        double elements;
        // Rooms, each drawn whole as `room` with or without its shadow below
        // it; else the saw.
        bool rooms;
        Pixel room;
        bool shadowed = false;
    };
    const std::vector<Case> cases{
        {"rooms", shapes(R"(fill="#ff0000")"), kShapes * kRoomElements, true, {255, 0, 0, 255}},
        {"rooms at half opacity",
         shapes(R"(fill="#ff0000" opacity="0.5")"),
         kShapes * kRoomElements,
         true,
         {255, 0, 0, 128}},
        {"shadowed rooms",
         shapes(R"(fill="#ff0000" client_shadow="0,2,6,0.35,#000000")"),
         kShapes * kRoomElements,
         true,
         {255, 0, 0, 255},
         true},
        {"one long stroked subpath", sawtooth(), 40050, false, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto map = mapOf(test.svg);
        graphics::ImageContext canvas({500, 500}, false, 1);
        const Drawn drawn = drawWhole(*map, 500, OVSVGTileWork::maximumWork, canvas);
        EXPECT_TRUE(drawn.endedForTime);
        const auto image = canvas.image();
        // Two batches, a row of cells and a row of rooms more.
        const double batch = OVSVGPathGroup::batchLimits(OVSVGTileWork::maximumWork).elements;
        EXPECT_LE(paintedRows(*image), 2 * batch / test.elements * 500 + 8 + 10) << "ended within about a batch";
        const Left left = test.rooms ? roomsLeft(*image) : teethLeft(*image);
        // Of the saw, a stretch of elements that a piece drawn reached is
        // drawn in part.
        const std::size_t stretch = test.rooms ? 0 : OVSVGGroupPieces::stretchElements;
        EXPECT_GE(drawn.leftOut + stretch, left.nothing + kRoomElements) << "what nothing is drawn of, and the door";
        EXPECT_LE(drawn.leftOut, left.notWhole + kRoomElements) << "and nothing drawn whole";
        EXPECT_EQ(image->pixelAt(2, 499).blue, 0) << "the door is left out";
        if (!test.rooms) continue;
        for (int room = 0; room < kShapes; ++room) {
            const int x = int(room % 80 * 6.25), y = room / 80 * 10;
            if (!red(image->pixelAt(x + 1, y + 1)) || !red(image->pixelAt(x + 2, y + 4))) continue;
            ASSERT_EQ(image->pixelAt(x + 2, y + 2), test.room) << "room " << room;
            ASSERT_EQ(image->pixelAt(x + 2, y + 6).alpha > 0, test.shadowed) << "below room " << room;
        }
    }
}

// Every way out of a group's drawing restores the context as the group
// found it: where an allocation fails part way through (in the count, the
// map of its pieces, a piece's steps or the context's own state), the group
// leaves no clip, opacity, shadow or layer behind it, and what is drawn
// next lands on the canvas as it would have. Tried at every allocation of
// the drawing in turn, for a group drawn in pieces as it is, faded and
// shaded.
TEST(OVSVGPathGroup, EveryWayOutOfAGroupsDrawingRestoresTheContext) {
    const struct {
        const char* name;
        std::string style;
    } cases[] = {
        {"rooms", R"(fill="#ff0000")"},
        {"rooms at half opacity", R"(fill="#ff0000" opacity="0.5")"},
        {"shadowed rooms", R"(fill="#ff0000" client_shadow="0,2,6,0.35,#000000")"},
    };
    const graphics::Color blue{0, 0, 1, 1};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto map = mapOf(shapes(test.style));
        const auto group = map->groups().front();
        const graphics::Rect rect{0, 0, 1000, 1000};
        std::size_t failures = 0;
        for (std::size_t after = 0;; after += 1 + after / 16) {
            SCOPED_TRACE(testing::Message() << "allocations before the failure: " << after);
            graphics::ImageContext canvas({500, 500}, false, 1);
            graphics::Context& context = canvas.context();
            context.scaleCTM(0.5, 0.5);
            context.clipToRect(rect);
            OVSVGTileWork work(context);
            bool failed = false;
            {
                testsupport::FailingAllocations failing(after);
                try {
                    group->drawGroupInContext(context, rect, map->zoomLevelForContextScale(0.5), work);
                } catch (const std::bad_alloc&) {
                    failed = true;
                }
            }
            context.setFillColor(blue);
            context.fill(rect);
            const auto image = canvas.image();
            for (const auto& [x, y] : {std::pair{0, 0}, {499, 0}, {250, 250}, {0, 499}, {499, 499}})
                ASSERT_EQ(image->pixelAt(x, y), (graphics::Image::Pixel{0, 0, 255, 255})) << x << ", " << y;
            if (!failed) break;
            ++failures;
        }
        EXPECT_GT(failures, 10u) << "ways out tried";
    }
}

namespace {

// A clock whose thread time a test scripts reading by reading: each reading
// is the step given for it more than the one before.
class ScriptedThreadClock final : public foundation::Clock {
public:
    explicit ScriptedThreadClock(std::function<double(int reading)> step) : step_(std::move(step)) {}
    double uptime() const override { return system_.uptime(); }
    foundation::Date now() const override { return system_.now(); }
    double threadTime() const override {
        time_ += step_(readings_++);
        return time_;
    }
    AlarmId scheduleAlarm(double deadline, std::function<void()> fire) override {
        return system_.scheduleAlarm(deadline, std::move(fire));
    }
    void cancelAlarm(AlarmId id) override { system_.cancelAlarm(id); }
    int readings() const { return readings_; }

private:
    foundation::SystemClock system_;
    std::function<double(int)> step_;
    mutable int readings_ = 0;
    mutable double time_ = 0;
};

// The rooms of shapes() drawn whole in a picture 500 pixels wide.
int roomsDrawnWhole(const graphics::Image& image) {
    int rooms = 0;
    for (int room = 0; room < kShapes; ++room) {
        const int x = int(room % 80 * 6.25), y = room / 80 * 10;
        rooms += image.pixelAt(x + 1, y + 1).alpha > 0 && image.pixelAt(x + 2, y + 4).alpha > 0;
    }
    return rooms;
}

} // namespace

// Each piece of a group holds what Cairo drew of the last in a batch's time,
// timed from a reading taken when the piece begins. Where Cairo takes a
// while for each piece, the next holds less, and the drawing goes on piece
// after piece until its time (a larger piece, at that pace, would end past
// it); where the count took long before the first piece, the pieces after
// it still grow at Cairo's own pace, and the group is drawn in a few. A
// piece is not drawn where it would end past the time at the slowest pace
// of the drawing, however fast Cairo drew the pieces after it.
TEST(OVSVGPathGroup, APiecesSizeFollowsWhatCairoTookForTheLast) {
    const auto map = mapOf(shapes(R"(fill="#ff0000")"));
    const double batchRooms = OVSVGPathGroup::batchLimits(OVSVGTileWork::maximumWork).elements / 5;
    {
        SCOPED_TRACE("Cairo takes 0.6 s for each piece");
        // Readings: the drawing's start, the group's, the first piece's.
        const auto clock = std::make_shared<ScriptedThreadClock>([](int reading) { return reading < 3 ? 0 : 0.6; });
        foundation::Clock::Scope installed(clock);
        graphics::ImageContext canvas({500, 500}, false, 1);
        const Drawn drawn = drawWhole(*map, 500, OVSVGTileWork::maximumWork, canvas);
        EXPECT_TRUE(drawn.endedForTime);
        EXPECT_GT(roomsDrawnWhole(*canvas.image()), OVSVGPathGroup::firstShareOfBatch * batchRooms * 1.25)
            << "pieces after the first";
        EXPECT_LT(roomsDrawnWhole(*canvas.image()), OVSVGPathGroup::firstShareOfBatch * batchRooms * 2.5)
            << "each smaller than the last";
    }
    {
        SCOPED_TRACE("the count takes 1 s");
        const auto clock =
            std::make_shared<ScriptedThreadClock>([](int reading) { return reading == 2 ? 1.0 : 0.001; });
        foundation::Clock::Scope installed(clock);
        graphics::ImageContext canvas({500, 500}, false, 1);
        const Drawn drawn = drawWhole(*map, 500, OVSVGTileWork::maximumWork, canvas);
        EXPECT_EQ(drawn.leftOut, 0u);
        // The drawing's start, the group's and its first piece's, after each
        // piece, and the door's start, before and after its fill: pieces
        // growing fourfold, to a batch of rooms no piece before held.
        const int pieces = 2 + int(std::ceil(kShapes / batchRooms)) + 1;
        EXPECT_LE(clock->readings(), 3 + pieces + 3) << "the group in pieces each up to four times the last";
    }
    {
        SCOPED_TRACE("Cairo takes 0.3 s for the first piece and no time for the next");
        const auto clock = std::make_shared<ScriptedThreadClock>([](int reading) { return reading == 3 ? 0.3 : 0; });
        foundation::Clock::Scope installed(clock);
        graphics::ImageContext canvas({500, 500}, false, 1);
        const Drawn drawn = drawWhole(*map, 500, OVSVGTileWork::maximumWork, canvas);
        EXPECT_TRUE(drawn.endedForTime) << "pieces growing fourfold come to one that would end past the time at the "
                                           "pace of the first";
        EXPECT_GT(drawn.leftOut, 0u);
    }
    {
        SCOPED_TRACE("Cairo takes 0.2 s for the first piece and no time for the next");
        const auto clock = std::make_shared<ScriptedThreadClock>([](int reading) { return reading == 3 ? 0.2 : 0; });
        foundation::Clock::Scope installed(clock);
        graphics::ImageContext canvas({500, 500}, false, 1);
        const Drawn drawn = drawWhole(*map, 500, OVSVGTileWork::maximumWork, canvas);
        EXPECT_TRUE(drawn.endedForTime) << "a piece that would end past 2 s at the first's pace, ending a batch sooner";
        EXPECT_GT(drawn.leftOut, 0u);
    }
}

// A group with a shadow or an opacity drawn in pieces adds no layer as
// large as the picture: the shadow is drawn band by band from the pieces
// about each, the group over it, and a faded group goes into layers of a
// tile's pixels.
TEST(OVSVGPathGroup, AGroupWithAShadowOrAnOpacityHoldsNoLayerAsLargeAsThePicture) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer holds freed memory back";
#endif
    testsupport::useKitResources();
    const auto resident = [](const char* field) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(field, 0) == 0) return 1024.0 * std::stod(line.substr(line.find(':') + 1));
        return 0.0;
    };
    for (const char* style :
         {R"(fill="#ff0000" client_shadow="0,2,6,0.35,#000000")", R"(fill="#ff0000" opacity="0.5")"}) {
        SCOPED_TRACE(style);
        const auto map = mapOf(shapes(style));
        constexpr int kWidth = 2048;
        graphics::ImageContext canvas({kWidth, kWidth}, false, 1);
        // The picture's own pixels, in memory before the drawing is.
        canvas.context().setFillColor(graphics::Color{1, 1, 1, 1});
        canvas.context().fill({0, 0, kWidth, kWidth});
        malloc_trim(0);
        const double before = resident("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";
        ASSERT_EQ(drawWhole(*map, kWidth, OVSVGTileWork::maximumWork, canvas).leftOut, 0u);
        const double peak = resident("VmHWM:") - before, picture = 4.0 * kWidth * kWidth;
        EXPECT_LT(peak, picture / 2) << "the drawing peaked at " << peak / picture << " pictures";
    }
}
