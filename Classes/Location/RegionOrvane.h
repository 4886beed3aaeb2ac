#pragma once

#include "Platform/Location/Region.h"

#include <cstdint>

// Tests of a platform region's identifier against the kit's prefixes
// (Classes/Location/OVRegionIdentifiers.h).
bool OVIsRanging(const location::Region& region);
bool OVIsProximityMonitoring(const location::Region& region);
bool OVIsProximityGlobalMonitoring(const location::Region& region);
bool OVIsLocationMonitoring(const location::Region& region);
bool OVIsLocationGlobalMonitoring(const location::Region& region);

// A beacon region whose identifier is exactly its own "<major>/<minor>" in
// decimal (a missing number written "(null)", as the platform formats it).
// Never true of other regions.
bool OVIsLegacyMonitoring(const location::Region& region);

// The packed major/minor of a beacon region (a missing major or minor reads
// 0). Any other region is a programming error: throws
// "NSInternalInconsistencyException", "majorMinorNumber only works with
// CLBeaconRegion".
std::uint32_t majorMinorNumber(const location::Region& region);
