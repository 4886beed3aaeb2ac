#include "Classes/MapSurface/OVSVGPathGroup.h"

#include "Classes/MapSurface/OVSVGMap.h"
#include "Classes/MapSurface/OVSVGTileWork.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Graphics/Context.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageContext.h"
#include "Samples/FloorPlans/SampleFloorPlan.h"
#include "Samples/FloorPlans/SyntheticBuilding.h"
#include "Tests/Support/KitResources.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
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

// The whole plan drawn into a picture `width` pixels wide, group by group
// as the map draws it, within `bound` work a tile; what it left out.
std::size_t drawWhole(OVSVGMap& map, int width, std::uint64_t bound, graphics::ImageContext& canvas) {
    const graphics::Size size = map.size();
    const double scale = width / size.width;
    canvas.context().scaleCTM(scale, scale);
    const graphics::Rect rect{0, 0, size.width, size.height};
    canvas.context().clipToRect(rect);
    OVSVGTileWork work(canvas.context(), bound);
    for (const auto& group : map.groups())
        group->drawGroupInContext(canvas.context(), rect, map.zoomLevelForContextScale(scale), work);
    return work.elementsLeftOut();
}

std::size_t elementsOf(const OVSVGPathGroup& group) {
    std::size_t elements = 0;
    for (const auto& path : group.paths()) elements += path.elements().size();
    return elements;
}

} // namespace

// A group drawn straight onto the picture is painted in batches of its
// elements; on plans whose groups hold more elements than a batch, the
// picture is the one their single paths give (the bound lifted a
// thousandfold makes one batch of each), read back from PNG files. Batches
// end between the plan's elements: holes stay holes, and shapes apart from
// one another, translucent ones too, are drawn pixel for pixel alike. Where
// elements of two batches share a pixel, its two coverages are painted one
// over the other rather than summed: in the building of 20,160 rooms drawn
// 512 pixels wide, whose walls lie on one another, a row of wall pixels
// where two batches meet, and channels a few 255ths apart elsewhere.
TEST(OVSVGPathGroup, AGroupDrawnInBatchesGivesThePictureOfItsWholePath) {
    testsupport::useKitResources();
    struct Case {
        const char* name;
        std::function<std::string()> svg;
        int width;
        // The most rows of pixels with a channel more than 8/255 apart where
        // two batches meet, and the most of all channels' mean difference.
        double rowsApartWhereBatchesMeet, meanDifference;
    };
    const std::vector<Case> cases{
        {"20,160 rooms",
         [] {
             return samples::SyntheticBuilding::svg({90, 112});
         },
         512, 1, 0.25},
        {"shapes with holes", [] { return shapes(R"(fill="#ff0000")", true); }, 512, 0, 0},
        {"translucent outlines", [] { return shapes(R"(fill="none" stroke="#00000080")"); }, 512, 0, 0},
    };
    testsupport::TemporaryDirectory directory;
    for (const Case& plan : cases) {
        SCOPED_TRACE(plan.name);
        const auto map = mapOf(plan.svg());
        const graphics::Size size = map->size();
        const int height = int(std::lround(plan.width * size.height / size.width));
        const double tiles = std::clamp(plan.width * double(height) / (512 * 512), 1.0, 16.0);
        const auto limits = OVSVGPathGroup::batchLimits(std::uint64_t(OVSVGTileWork::maximumWork * tiles));
        // Each batch but the last of a group holds more than half a batch's
        // elements: at most this many places where two batches meet.
        std::size_t largest = 0, meetings = 0;
        for (const auto& group : map->groups()) {
            largest = std::max(largest, elementsOf(*group));
            meetings += std::size_t(double(elementsOf(*group)) / (limits.elements / 2));
        }
        ASSERT_GT(double(largest), limits.elements) << "a group is drawn in several batches";

        std::vector<std::string> files;
        for (const std::uint64_t bound : {OVSVGTileWork::maximumWork, 1000 * OVSVGTileWork::maximumWork}) {
            graphics::ImageContext canvas({double(plan.width), double(height)}, false, 1);
            EXPECT_EQ(drawWhole(*map, plan.width, bound, canvas), 0u) << "an ordinary plan is drawn whole";
            files.push_back(directory.file(std::to_string(files.size()) + ".png"));
            ASSERT_TRUE(canvas.pngData()->writeToFile(files.back(), true));
        }
        const auto batched = graphics::Image::contentsOfFile(files[0]);
        const auto whole = graphics::Image::contentsOfFile(files[1]);
        ASSERT_TRUE(batched && whole);
        int apart = 0, painted = 0;
        double difference = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < plan.width; ++x) {
                const auto p = batched->pixelAt(x, y), q = whole->pixelAt(x, y);
                const int channels[4] = {std::abs(p.red - q.red), std::abs(p.green - q.green),
                                         std::abs(p.blue - q.blue), std::abs(p.alpha - q.alpha)};
                apart += *std::max_element(channels, channels + 4) > 8;
                for (const int channel : channels) difference += channel;
                painted += q.alpha > 0;
            }
        }
        const double pixels = double(plan.width) * height;
        EXPECT_GT(painted, pixels / 10);
        EXPECT_LE(apart, plan.rowsApartWhereBatchesMeet * plan.width * double(meetings)) << "pixels far apart";
        EXPECT_LE(difference / (4 * pixels), plan.meanDifference) << "the mean difference of a channel";
    }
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

// Past its time a drawing ends between a group's batches when the group is
// drawn straight onto the picture; one drawn through a shadow's pass is
// painted as one path, its time read before and after it. Each time reading
// here is a second of the thread's: past 2 s, at the first batch's end.
TEST(OVSVGPathGroup, ADrawingEndsForItsTimeBetweenBatchesOrAroundAGroupWithAPassOfItsOwn) {
    foundation::ManualClock::Scope clock;
    clock->setThreadTimePerReading(1);
    struct Case {
        const char* style;
        std::size_t roomsDrawn;
    };
    // 819 shapes of 5 elements fill a batch of a 512-pixel tile (4,096).
    for (const Case& test :
         {Case{R"(fill="#ff0000")", 819}, Case{R"(fill="#ff0000" client_shadow="0,2,6,0.35,#000000")", kShapes}}) {
        SCOPED_TRACE(test.style);
        const auto map = mapOf(shapes(test.style));
        graphics::ImageContext canvas({500, 500}, false, 1);
        canvas.context().scaleCTM(0.5, 0.5);
        const graphics::Rect rect{0, 0, 1000, 1000};
        canvas.context().clipToRect(rect);
        OVSVGTileWork work(canvas.context());
        for (const auto& group : map->groups())
            group->drawGroupInContext(canvas.context(), rect, map->zoomLevelForContextScale(0.5), work);
        EXPECT_TRUE(work.endedForTime());
        EXPECT_EQ(work.elementsLeftOut(), (kShapes - test.roomsDrawn) * 5 + 5) << "the rooms left and the door";
        const auto image = canvas.image();
        const int last = int(test.roomsDrawn) - 1;
        EXPECT_EQ(image->pixelAt(int(last % 80 * 6.25) + 1, last / 80 * 10 + 3).red, 255) << "the last room drawn";
        if (test.roomsDrawn < kShapes) {
            EXPECT_EQ(image->pixelAt(int((last + 1) % 80 * 6.25) + 1, (last + 1) / 80 * 10 + 3).alpha, 0)
                << "the next is left out";
        }
        EXPECT_EQ(image->pixelAt(2, 499).blue, 0) << "the door is left out";
    }
}
