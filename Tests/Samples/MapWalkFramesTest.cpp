// The kit's map riding along a short simulated walk from the entrance: the
// floor plan loads into the content view, the route to the kitchen comes
// from the editor service, the provider's fixes move the user's dot, and a
// frame is drawn every ten seconds of walk and at the end.
#include "Samples/MapWalk/MapWalkFrames.h"
#include "Classes/Location/OVLocationDataManager.h"
#include "Classes/Location/OVLocationManager.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Animation/DefaultAnimationEngine.h"
#include "Platform/UI/Layers/Layer.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Samples/ProviderWalk/ProviderWalk.h"
#include "Samples/WalkSimulator/SampleFloor.h"
#include "Samples/WalkSimulator/WalkSimulator.h"
#include "Tests/Samples/SampleWalkFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace samples;

namespace {

// The first stretch of the sample route: from the entrance into the
// meeting room, about 15 s.
std::vector<Waypoint> firstStretch(const SampleFloor& floor) {
    const auto& route = floor.route();
    return {route.begin(), route.begin() + 3};
}

// A room's bounds, in metres.
graphics::Rect boundsOf(const Room& room) {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const LKPoint& point : room.outline) {
        minX = std::min(minX, point.x);
        minY = std::min(minY, point.y);
        maxX = std::max(maxX, point.x);
        maxY = std::max(maxY, point.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

graphics::ImagePtr readPNG(const std::filesystem::path& path) {
    const auto data = foundation::Data::contentsOfFile(path.string());
    return data ? graphics::Image::fromData(*data) : nullptr;
}

class MapWalkFramesTest : public samplestests::SampleWalkFixture {
protected:
    MapWalkFramesTest() {
        OVLocationDataManager::clearCachedClientLocationData();
        OVLocationManager::cachedLastLocations().clear();
    }
    ~MapWalkFramesTest() override { OVLocationManager::cachedLastLocations().clear(); }

    std::shared_ptr<ui::DefaultAnimationEngine> engine = std::make_shared<ui::DefaultAnimationEngine>();
    ui::Layer::EngineScope installedEngine{engine};
    const SimulatedWalk walk = WalkSimulator(floor).simulate(firstStretch(floor));
    const ProviderWalk providerWalk{walk, service.beaconUUID(), SampleEditorService::BeaconMajor};
};

} // namespace

TEST_F(MapWalkFramesTest, DrawsTheMapWithRouteAndUserEveryTenSecondsOfWalk) {
    const std::filesystem::path directory = container.file("map");
    MapWalkSummary summary;
    {
        MapWalkFrames frames(floor, service, directory, walk.start);
        frames.prepare();
        const ProviderWalkResult result = providerWalk.run(service.appIdentifier(), time.clock(), &frames);
        summary = frames.finish();
        EXPECT_EQ(summary.fixesShown, result.fixes.size());
    }
    EXPECT_EQ(summary.firstRouteSteps, 2u) << "along the corridor, then into the kitchen";
    EXPECT_NEAR(summary.firstRouteMetres, 39, 1);
    EXPECT_EQ(summary.routes, 1u) << "the walker never strays past the reroute distance";
    EXPECT_EQ(summary.placemarks, 8u);
    EXPECT_GT(summary.fixesShown, 10u);
    EXPECT_GE(summary.markers, 2u) << "placemarks near the walker and the user's dot";
    EXPECT_GT(summary.beaconCircles, 0u);
    EXPECT_TRUE(summary.signalShown) << "one beacon's circle, not every one over the plan";

    const double seconds = walk.end - walk.start;
    std::vector<std::string> names;
    for (const auto& frame : summary.frames) names.push_back(frame.path.filename().string());
    std::vector<std::string> expected;
    for (int t = 10; t <= seconds; t += 10) expected.push_back("map-0" + std::to_string(t) + "s.png");
    expected.push_back("map-end.png");
    EXPECT_EQ(names, expected);
    for (const auto& frame : summary.frames) {
        const auto image = readPNG(frame.path);
        ASSERT_NE(image, nullptr) << frame.path;
        EXPECT_EQ(image->pixelWidth(), 960);
        EXPECT_EQ(image->pixelHeight(), 720);
    }
}

// Each frame of the whole walk shows the plan north up, the user's dot
// well inside the frame, the room the walker is in (the corridor aside)
// whole, and the plan reaching to within a tenth of the frame of every
// edge, so that no side stands empty; the room names the dot meets are
// drawn over it.
TEST_F(MapWalkFramesTest, EveryFrameShowsTheWalkerWithThePlanAroundIt) {
    constexpr double kDotMargin = 8;
    const SimulatedWalk wholeWalk = WalkSimulator(floor).simulate(floor.route());
    const ProviderWalk wholeProviderWalk{wholeWalk, service.beaconUUID(), SampleEditorService::BeaconMajor};
    MapWalkSummary summary;
    {
        MapWalkFrames frames(floor, service, container.file("map"), wholeWalk.start);
        frames.prepare();
        wholeProviderWalk.run(service.appIdentifier(), time.clock(), &frames);
        summary = frames.finish();
    }
    ASSERT_GE(summary.frames.size(), 10u);
    const graphics::Rect window{0, 0, 480, 360};
    for (const MapWalkFrame& frame : summary.frames) {
        SCOPED_TRACE(frame.path.filename().string());
        ASSERT_TRUE(frame.dot) << "the user's dot is shown";
        EXPECT_NEAR(frame.plan.size.width / frame.plan.size.height, floor.width() / floor.height(), 0.01)
            << "the plan north up";
        EXPECT_TRUE(window.insetBy(kDotMargin, kDotMargin).containsRect(*frame.dot))
            << "dot at " << frame.dot->origin.x << ", " << frame.dot->origin.y;
        const double gaps[] = {frame.plan.minX() - window.minX(), window.maxX() - frame.plan.maxX(),
                               frame.plan.minY() - window.minY(), window.maxY() - frame.plan.maxY()};
        const double allowed[] = {window.size.width / 10, window.size.width / 10, window.size.height / 10,
                                  window.size.height / 10};
        for (int side = 0; side < 4; ++side)
            EXPECT_LE(gaps[side], allowed[side]) << "empty band on side " << side << " (left, right, top, bottom)";
        EXPECT_EQ(frame.namesUnderDot, std::vector<std::string>{}) << "names hidden by the dot";

        const double pointsPerMetre = frame.plan.size.width / floor.width();
        const graphics::Point dot = frame.dot->center();
        const graphics::Point metres{(dot.x - frame.plan.minX()) / pointsPerMetre,
                                     (dot.y - frame.plan.minY()) / pointsPerMetre};
        for (const Room& room : floor.rooms()) {
            const graphics::Rect bounds = boundsOf(room);
            if (room.name == "Corridor" || !bounds.containsPoint(metres)) continue;
            const graphics::Rect shown{frame.plan.minX() + bounds.minX() * pointsPerMetre,
                                       frame.plan.minY() + bounds.minY() * pointsPerMetre,
                                       bounds.size.width * pointsPerMetre, bounds.size.height * pointsPerMetre};
            EXPECT_TRUE(window.insetBy(-1, -1).containsRect(shown)) << room.name << " is cut";
        }
    }
}
