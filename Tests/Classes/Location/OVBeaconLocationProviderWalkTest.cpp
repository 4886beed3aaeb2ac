// End to end: the client location data of the sample floor comes from the
// loopback editor service, the simulated walker's beacon readings and device
// motion reach the platform stand-ins, and the beacon location provider
// turns them into fixes in map units on the manual clock.
#include "Classes/Core/REST/OVEditorRequestManager.h"
#include "Classes/Location/OVAccelerationRecorder.h"
#include "Classes/Location/OVBeaconRecorder.h"
#include "EmbeddedLibs/DuzadoveZev/LKRandom.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Container.h"
#include "Platform/Location/Environment.h"
#include "Platform/Motion/Environment.h"
#include "Samples/EditorService/SampleEditorService.h"
#include "Samples/ProviderWalk/ProviderWalk.h"
#include "Samples/WalkSimulator/SampleFloor.h"
#include "Samples/WalkSimulator/WalkSimulator.h"
#include "Tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(BeaconLocationProviderWalk, FollowsASimulatedWalkWithinAFewMetres) {
    foundation::ManualClock::Scope time;
    location::Environment::Scope device;
    motion::Environment::Scope motionDevice;
    OVAccelerationRecorder::Scope accelerationRecorder;
    OVBeaconRecorder::Registry::Scope beaconRecorders;
    testsupport::TemporaryDirectory container;
    foundation::Container::Scope root(std::make_shared<foundation::Container>(container.file("container")));
    device->setAuthorizationStatus(location::AuthorizationStatus::AuthorizedAlways);
    LKRandomSeed(20261212); // the particle filter's process-wide generator

    const auto floor = samples::SampleFloor::standard();
    const samples::WalkSimulator simulator(floor);
    const samples::SimulatedWalk walk = simulator.simulate(floor.route());
    samples::SampleEditorService service(floor);
    OVEditorRequestManager::Scope client(OVEditorRequestManager::create(service.baseURL()));

    const samples::ProviderWalk providerWalk(walk, service.beaconUUID(), samples::SampleEditorService::BeaconMajor);
    const samples::ProviderWalkResult result = providerWalk.run(service.appIdentifier(), time.clock());

    // Fixes come once every 1.05 s; score those after the first ten seconds.
    ASSERT_GE(result.fixes.size(), static_cast<std::size_t>((walk.end - walk.start) / 1.05 * 0.9));
    std::size_t otherMapFixes = 0;
    std::vector<double> errors = providerWalk.errors(result.fixes, service.mapIdentifier(),
                                                     samples::SampleEditorService::UnitsPerMeter, 10, &otherMapFixes);
    EXPECT_EQ(otherMapFixes, 0u);
    ASSERT_FALSE(errors.empty());
    std::sort(errors.begin(), errors.end());
    const double median = errors[errors.size() / 2];
    const double p90 = errors[errors.size() * 9 / 10];
    RecordProperty("median_error_m", std::to_string(median));
    RecordProperty("p90_error_m", std::to_string(p90));
    // The engine's own replay of such a walk (Samples/WalkSimulator) gives
    // about 2.5 m median and 5 m at the 95th percentile.
    EXPECT_LT(median, 3.5) << "metres";
    EXPECT_LT(p90, 7.0) << "metres";
    EXPECT_EQ(result.graphsLoaded, 1u) << "the floor's route graph was loaded";
}

} // namespace
