#pragma once

#include "Platform/Foundation/UUID.h"

#include <cstdint>
#include <string>
#include <string_view>

// Identifiers of the regions the kit hands to the platform's location
// manager: one of five prefixes (the kit's reverse-DNS domain, a dot and a
// word), a blank, then the beacon UUID (upper-case canonical form) and, for
// a single beacon, "/<major>/<minor>" in decimal. No prefix is a prefix of
// another, so a region is classified by a plain prefix test
// (Classes/Location/RegionOrvane.h).
//
// Beacon kind: 1 proximity beacons (campaigns); any other value, 0 in
// practice, location beacons.

inline constexpr std::string_view OVRegionIdentifierDomain = "example.orvane";
inline constexpr std::string_view OVRangingRegionPrefix = "example.orvane.ranging";
inline constexpr std::string_view OVProximityMonitoringRegionPrefix = "example.orvane.monitoring";
inline constexpr std::string_view OVProximityGlobalMonitoringRegionPrefix = "example.orvane.globalmonitoring";
inline constexpr std::string_view OVLocationMonitoringRegionPrefix = "example.orvane.locationmonitoring";
inline constexpr std::string_view OVLocationGlobalMonitoringRegionPrefix = "example.orvane.locationglobalmonitoring";

// "example.orvane.ranging <UUID>", for beacons of any kind.
std::string OVRangingIdForBeacon(const foundation::UUID& uuid);
// "example.orvane.globalmonitoring <UUID>" for kind 1, else
// "example.orvane.locationglobalmonitoring <UUID>".
std::string OVGlobalMonitoringIdForBeacon(const foundation::UUID& uuid, std::int64_t kind);
// "example.orvane.monitoring <UUID>/<major>/<minor>" for kind 1, else
// "example.orvane.locationmonitoring <UUID>/<major>/<minor>".
std::string OVMonitoringIdForBeacon(const foundation::UUID& uuid, std::uint16_t major, std::uint16_t minor,
                                    std::int64_t kind);
