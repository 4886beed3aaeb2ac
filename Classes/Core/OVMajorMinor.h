#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A beacon is named by one number that packs its 16-bit major (high half)
// and minor (low half).
std::uint32_t OVPackMajorMinor(std::uint16_t major, std::uint16_t minor);

// "<major>/<minor>" in decimal; an absent number reads as 0/0.
std::string OVMajorMinorString(std::optional<std::uint32_t> packed);
