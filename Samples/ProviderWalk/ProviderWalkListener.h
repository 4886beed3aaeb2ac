#pragma once

#include "Classes/Location/OVLocation.h"
#include "Platform/Location/Beacon.h"

#include <vector>

namespace samples {

// Rides along a ProviderWalk, to add what else the device meets on the way.
// Times are the walk's own (SimulatedWalk timestamps). Main thread.
class ProviderWalkListener {
public:
    virtual ~ProviderWalkListener() = default;

    // One ranging of the walk's beacons, heard at `walkTime`, is about to
    // reach the location stand-in; beacons appended to `heard` go with it.
    virtual void walkWillDeliverRanging(double walkTime, std::vector<location::BeaconPtr>& heard) = 0;
    // The clock has reached `walkTime` and the step's readings were handled;
    // called once per motion sample.
    virtual void walkDidReach(double walkTime) = 0;
    // The beacon location provider made `location` at `walkTime`.
    virtual void walkDidMakeFix(double /*walkTime*/, const OVLocationPtr& /*location*/) {}
};

} // namespace samples
