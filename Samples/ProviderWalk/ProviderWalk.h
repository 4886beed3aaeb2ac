#pragma once

#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/UUID.h"
#include "Samples/ProviderWalk/ProviderWalkListener.h"
#include "Samples/WalkSimulator/WalkSimulator.h"

#include <cstddef>
#include <string>
#include <vector>

namespace samples {

// A fix of the beacon location provider, stamped with the walk's own time.
struct ProviderFix {
    double walkTime = 0;
    OVLocationPtr location;
};

struct ProviderWalkResult {
    std::vector<ProviderFix> fixes;
    std::size_t graphsLoaded = 0; // route graphs the provider had at the end
};

// Walks the simulated walker through the kit's positioning road: the
// walker's beacon readings and device motion reach the platform's location
// and motion stand-ins at their own times on a manual clock, and the beacon
// location provider of the application turns them into OVLocation fixes.
//
// The caller installs the manual clock and the location and motion
// environments (authorized), and points the shared request manager at an
// editor service that serves the application's client location data and
// route graphs. Runs on the main thread.
class ProviderWalk {
public:
    // `beaconUUID` and `major` are those of the walk's beacons in the client
    // location data; each beacon's minor is its number on the floor.
    ProviderWalk(const SimulatedWalk& walk, foundation::UUID beaconUUID, int major);

    const SimulatedWalk& walk() const { return walk_; }

    // Empties the shared ranging series of the beacons of `uuid`: it
    // outlives a walk, and every walk restarts the manual clock.
    static void clearRangingSeries(const foundation::UUID& uuid);

    // Fetches the application's client location data, runs its beacon
    // location provider over the whole walk and shuts it down. A listener
    // (may be null) hears each ranging before it is delivered and each step
    // after it was handled. Throws std::runtime_error when the client
    // location data cannot be fetched.
    ProviderWalkResult run(const std::string& appIdentifier, foundation::ManualClock& clock,
                           ProviderWalkListener* listener = nullptr) const;

    // Distances in metres between the fixes on `mapIdentifier` made at least
    // `settleTime` seconds into the walk and the true position at their time;
    // fixes on another map are counted in `otherMapFixes`.
    std::vector<double> errors(const std::vector<ProviderFix>& fixes, const std::string& mapIdentifier,
                               double unitsPerMeter, double settleTime, std::size_t* otherMapFixes = nullptr) const;

private:
    const SimulatedWalk& walk_;
    foundation::UUID beaconUUID_;
    int major_;
};

} // namespace samples
