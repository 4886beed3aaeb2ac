/*
 * Packs two 16-bit numbers into one 32-bit number and takes them apart again; the string and
 * out-pointer forms rest on the two single-part readers.
 */
#include "Classes/Core/Model/OVMajorMinor.h"

#include <cmath>
#include <limits>

std::uint32_t OVPackMajorMinor(std::uint16_t major, std::uint16_t minor) {
    // Widening comes first because a major of 32768 or more would overflow a signed int when
    // shifted. Major 1 and minor 2 give 65538.
    return (static_cast<std::uint32_t>(major) << 16) | minor;
}

void OVUnpackMajorMinor(std::optional<std::uint32_t> packed, std::uint16_t* major, std::uint16_t* minor) {
    if (major) *major = OVUnpackMajor(packed);
    if (minor) *minor = OVUnpackMinor(packed);
}

std::uint16_t OVUnpackMajor(std::optional<std::uint32_t> packed) {
    return static_cast<std::uint16_t>(packed.value_or(0) >> 16);
}

std::uint16_t OVUnpackMinor(std::optional<std::uint32_t> packed) {
    return static_cast<std::uint16_t>(packed.value_or(0) & 0xFFFFu);
}

std::string OVMajorMinorString(std::optional<std::uint32_t> packed) {
    return std::to_string(OVUnpackMajor(packed)) + "/" + std::to_string(OVUnpackMinor(packed));
}

std::uint16_t OVMajorMinorPart(double number) {
    if (!std::isfinite(number)) return 0;
    constexpr double lowest = static_cast<double>(std::numeric_limits<std::int64_t>::min());
    constexpr double highest = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    // As a double, `highest` rounds up to 2^63, which no longer fits the integer, hence the
    // inclusive test.
    if (number <= lowest || number >= highest) return 0;
    // 65537.9 is cut to 65537 and wraps to 1; -1 wraps to 65535.
    return static_cast<std::uint16_t>(static_cast<std::int64_t>(number));
}
