/*
 * Sorts platform regions into the kit's kinds by the text of their identifiers, and packs a beacon
 * region's numbers. The five prefix tests go through hasPrefix and look at nothing but the
 * identifier, so the region's type plays no part in them. The legacy test and majorMinorNumber
 * need a real BeaconRegion and find out by dynamic_cast.
 */
#include "Classes/Location/RegionOrvane.h"

#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Location/OVRegionIdentifiers.h"
#include "Platform/Foundation/Exception.h"
#include "Platform/Location/BeaconRegion.h"

namespace {

bool hasPrefix(const location::Region& region, std::string_view prefix) {
    return region.identifier().starts_with(prefix);
}

} // namespace

bool OVIsRanging(const location::Region& region) { return hasPrefix(region, OVRangingRegionPrefix); }

bool OVIsProximityMonitoring(const location::Region& region) {
    return hasPrefix(region, OVProximityMonitoringRegionPrefix);
}

bool OVIsProximityGlobalMonitoring(const location::Region& region) {
    return hasPrefix(region, OVProximityGlobalMonitoringRegionPrefix);
}

bool OVIsLocationMonitoring(const location::Region& region) {
    return hasPrefix(region, OVLocationMonitoringRegionPrefix);
}

bool OVIsLocationGlobalMonitoring(const location::Region& region) {
    return hasPrefix(region, OVLocationGlobalMonitoringRegionPrefix);
}

bool OVIsLegacyMonitoring(const location::Region& region) {
    const auto* beaconRegion = dynamic_cast<const location::BeaconRegion*>(&region);
    if (!beaconRegion) return false;
    const auto text = [](const std::optional<std::uint16_t>& number) {
        return number ? std::to_string(*number) : std::string("(null)");
    };
    // Major 5 and minor 12 must read "5/12"; without a minor, "5/(null)". The whole text is
    // compared, so "05/12" does not match.
    return region.identifier() == text(beaconRegion->major()) + "/" + text(beaconRegion->minor());
}

std::uint32_t majorMinorNumber(const location::Region& region) {
    const auto* beaconRegion = dynamic_cast<const location::BeaconRegion*>(&region);
    if (!beaconRegion) {
        throw foundation::Exception(foundation::InternalInconsistencyException,
                                    "majorMinorNumber only works with CLBeaconRegion");
    }
    // A missing number and a real 0 pack to the same value, so callers cannot tell them apart from
    // the result.
    return OVPackMajorMinor(beaconRegion->major().value_or(0), beaconRegion->minor().value_or(0));
}
