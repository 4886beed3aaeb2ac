#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Location/AuthorizationStatus.h"
#include "Platform/Location/Beacon.h"
#include "Platform/Location/BeaconRegion.h"
#include "Platform/Location/Heading.h"
#include "Platform/Location/Location.h"
#include "Platform/Location/Region.h"
#include "Platform/Location/RegionState.h"

#include <memory>
#include <vector>

namespace location {

class LocationManager;

// What a location manager reports, on the main queue. Every member is
// optional: the defaults do nothing.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;

    // The status when the delegate is set, then each change.
    virtual void locationManagerDidChangeAuthorizationStatus(LocationManager& /*manager*/,
                                                             AuthorizationStatus /*status*/) {}

    // About once a second per ranged region: the region's beacons heard in
    // that second, possibly none.
    virtual void locationManagerDidRangeBeacons(LocationManager& /*manager*/, const std::vector<BeaconPtr>& /*beacons*/,
                                                const BeaconRegionPtr& /*region*/) {}

    // Region monitoring belongs to the application: every manager with a
    // delegate hears the events of every monitored region.
    virtual void locationManagerDidEnterRegion(LocationManager& /*manager*/, const RegionPtr& /*region*/) {}
    virtual void locationManagerDidExitRegion(LocationManager& /*manager*/, const RegionPtr& /*region*/) {}
    // After each crossing and in answer to requestStateForRegion.
    virtual void locationManagerDidDetermineState(LocationManager& /*manager*/, RegionState /*state*/,
                                                  const RegionPtr& /*region*/) {}
    virtual void locationManagerMonitoringDidFailForRegion(LocationManager& /*manager*/, const RegionPtr& /*region*/,
                                                           const foundation::ErrorPtr& /*error*/) {}

    virtual void locationManagerDidUpdateHeading(LocationManager& /*manager*/, const HeadingPtr& /*heading*/) {}
    // The newest fix last.
    virtual void locationManagerDidUpdateLocations(LocationManager& /*manager*/,
                                                   const std::vector<LocationPtr>& /*locations*/) {}
    // Location updates failed (ErrorDomain).
    virtual void locationManagerDidFailWithError(LocationManager& /*manager*/, const foundation::ErrorPtr& /*error*/) {}
};

} // namespace location
