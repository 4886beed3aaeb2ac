/*
 * Packs and prints beacon numbers: major 2 and minor 5 give 2 * 65536 + 5 = 131077, printed as
 * "2/5".
 */
#include "Classes/Core/OVMajorMinor.h"

std::uint32_t OVPackMajorMinor(std::uint16_t major, std::uint16_t minor) {
    // Widened first, because a major of 32768 or more would overflow a 32-bit signed int when
    // shifted.
    return (static_cast<std::uint32_t>(major) << 16) | minor;
}

std::string OVMajorMinorString(std::optional<std::uint32_t> packed) {
    std::uint32_t value = packed.value_or(0);
    return std::to_string(value >> 16) + "/" + std::to_string(value & 0xFFFFu);
}
