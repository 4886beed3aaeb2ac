// A walk through the kit in the sample location: up the stairs from the
// ground floor to the first, heard by the beacons of both floors.

#include "Samples/Building/SampleBuilding.h"
#include "Samples/ProviderWalk/ProviderWalk.h"
#include "Samples/WalkSimulator/WalkSimulator.h"
#include "Tests/Samples/SampleWalkFixture.h"

#include <gtest/gtest.h>

namespace {

class StairsWalk : public samplestests::SampleWalkFixture {
protected:
    StairsWalk() : SampleWalkFixture(samples::SampleBuilding::standard()) {}
};

// The share of the fixes made between two walk times that lie on the map.
double shareOn(const std::vector<samples::ProviderFix>& fixes, const std::string& map, double from, double to,
               std::size_t* count) {
    std::size_t on = 0, all = 0;
    for (const auto& fix : fixes) {
        if (fix.walkTime < from || fix.walkTime > to) continue;
        ++all;
        on += fix.location->mapKey() && fix.location->mapKey()->identifier() == map;
    }
    *count = all;
    return all ? static_cast<double>(on) / static_cast<double>(all) : 0;
}

TEST_F(StairsWalk, TheProvidersFixesChangeFloorWithTheWalker) {
    const samples::SampleBuilding& building = samples::SampleBuilding::standard();
    const samples::WalkSimulator simulator(building.floorsOf("main"));
    const samples::SimulatedWalk walk = simulator.simulate(building.stairsWalk());
    // When the walker is on the stairs, by the true path.
    double climbStart = walk.end, climbEnd = walk.start;
    for (std::size_t i = 1; i < walk.path.size(); ++i)
        if (walk.path[i].map != walk.path[i - 1].map) climbStart = climbEnd = walk.path[i].timestamp;
    ASSERT_LT(climbStart, walk.end) << "the walk changes floor";
    const double floorChange = climbStart;
    climbStart -= 8, climbEnd += 8; // the stairs take about 13 s; the floor changes half-way

    const samples::ProviderWalk providerWalk(walk, service.beaconUUID(), samples::SampleEditorService::BeaconMajor);
    const samples::ProviderWalkResult result = providerWalk.run(service.appIdentifier(), time.clock());
    ASSERT_FALSE(result.fixes.empty());

    std::size_t before = 0, after = 0;
    const double downstairs = shareOn(result.fixes, "floor-1", walk.start + 5, climbStart, &before);
    const double upstairs = shareOn(result.fixes, "floor-2", climbEnd + 10, walk.end, &after);
    RecordProperty("fixesBefore", std::to_string(before));
    RecordProperty("fixesAfter", std::to_string(after));
    // How long after the walker the fixes change floor: from the true change
    // to the first fix upstairs after which every fix is upstairs.
    double followed = walk.end;
    for (auto fix = result.fixes.rbegin(); fix != result.fixes.rend(); ++fix) {
        if (fix->location->mapKey()->identifier() != "floor-2") break;
        followed = fix->walkTime;
    }
    RecordProperty("secondsToFollow", std::to_string(followed - floorChange));
    EXPECT_GE(before, 5u);
    EXPECT_GE(after, 20u);
    EXPECT_GE(downstairs, 0.9) << before << " fixes before the stairs";
    EXPECT_GE(upstairs, 0.9) << after << " fixes after the stairs";
    EXPECT_EQ(result.fixes.back().location->mapKey()->identifier(), "floor-2");
    EXPECT_EQ(result.graphsLoaded, 2u) << "the route graphs of both floors";
}

} // namespace
