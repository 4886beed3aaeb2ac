#pragma once

#include "Platform/Foundation/UUID.h"

#include <cstdint>
#include <optional>

// The RSSI calibration offsets of one application's beacons: what a beacon
// ranging recorder adds to the readings of the beacons it ranges. The
// application whose beacons are ranged supplies it (its client location
// data knows each beacon placemark's offset), so a recorder never takes the
// offsets of another application.
class OVBeaconRSSIOffsetProvider {
public:
    virtual ~OVBeaconRSSIOffsetProvider() = default;

    // The offset in dB of the beacon with this proximity UUID and packed
    // major/minor (OVPackMajorMinor), or nullopt when the application has no
    // such beacon.
    virtual std::optional<double> rssiOffsetForBeacon(const foundation::UUID& proximityUUID,
                                                      std::uint32_t majorMinor) const = 0;
};
