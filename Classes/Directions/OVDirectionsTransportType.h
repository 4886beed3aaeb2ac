#pragma once

#include <cstdint>

// How the user travels. Only "accessible" reaches the directions endpoint;
// "walking" is what the endpoint names its ordinary routes, and "any" is
// what a host sets when the user does not ask for accessible paths.
using OVDirectionsTransportType = std::uint64_t;
inline constexpr OVDirectionsTransportType OVDirectionsTransportTypeNotSet = 0;
inline constexpr OVDirectionsTransportType OVDirectionsTransportTypeWalking = 1;
inline constexpr OVDirectionsTransportType OVDirectionsTransportTypeAccessible = 2;
inline constexpr OVDirectionsTransportType OVDirectionsTransportTypeAny = 0x0FFFFFFF;
