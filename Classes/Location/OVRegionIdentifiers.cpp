/*
 * Builds region identifiers by joining a prefix, a blank and the UUID text, where the beacon kind
 * picks the prefix of the two monitoring forms and does not enter into the ranging one.
 */
#include "Classes/Location/OVRegionIdentifiers.h"

namespace {

constexpr std::int64_t ProximityKind = 1;

std::string identifier(std::string_view prefix, const foundation::UUID& uuid) {
    return std::string(prefix) + " " + uuid.uuidString();
}

} // namespace

std::string OVRangingIdForBeacon(const foundation::UUID& uuid) { return identifier(OVRangingRegionPrefix, uuid); }

std::string OVGlobalMonitoringIdForBeacon(const foundation::UUID& uuid, std::int64_t kind) {
    return identifier(
        kind == ProximityKind ? OVProximityGlobalMonitoringRegionPrefix : OVLocationGlobalMonitoringRegionPrefix, uuid);
}

std::string OVMonitoringIdForBeacon(const foundation::UUID& uuid, std::uint16_t major, std::uint16_t minor,
                                    std::int64_t kind) {
    // The numbers are written without padding, so major 7 and minor 65535 end the identifier in
    // "/7/65535".
    return identifier(kind == ProximityKind ? OVProximityMonitoringRegionPrefix : OVLocationMonitoringRegionPrefix,
                      uuid) +
           "/" + std::to_string(major) + "/" + std::to_string(minor);
}
