#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A beacon is named by one number that packs its 16-bit major (high half)
// and minor (low half). Where the number may be missing (std::nullopt), it
// reads as 0: major 0, minor 0.
std::uint32_t OVPackMajorMinor(std::uint16_t major, std::uint16_t minor);

// Writes the major and the minor of `packed` to the out-pointers that are
// given (either may be nullptr).
void OVUnpackMajorMinor(std::optional<std::uint32_t> packed, std::uint16_t* major, std::uint16_t* minor);
// The top 16 bits.
std::uint16_t OVUnpackMajor(std::optional<std::uint32_t> packed);
// The low 16 bits.
std::uint16_t OVUnpackMinor(std::optional<std::uint32_t> packed);

// "<major>/<minor>" in decimal.
std::string OVMajorMinorString(std::optional<std::uint32_t> packed);

// A major or a minor as the editor service's JSON gives it, a number: its
// integer part wrapped to 16 bits, as an integer conversion does; a number
// that is not finite or lies beyond 64-bit integers reads 0.
std::uint16_t OVMajorMinorPart(double number);
