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
    for (const auto& frame : summary.frames) names.push_back(frame.filename().string());
    std::vector<std::string> expected;
    for (int t = 10; t <= seconds; t += 10) expected.push_back("map-0" + std::to_string(t) + "s.png");
    expected.push_back("map-end.png");
    EXPECT_EQ(names, expected);
    for (const auto& frame : summary.frames) {
        const auto image = readPNG(frame);
        ASSERT_NE(image, nullptr) << frame;
        EXPECT_EQ(image->pixelWidth(), 960);
        EXPECT_EQ(image->pixelHeight(), 720);
    }
}
