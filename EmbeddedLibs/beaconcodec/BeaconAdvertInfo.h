#pragma once

#include <array>
#include <cstdint>

// What one advertisement of the service's own beacons tells: the record of
// versions 1, 2, 4 and 5, decoded. Fields a version does not carry stay 0,
// except tx_power and battery_level, which read 255 when unknown.
struct BeaconAdvertInfo {
    std::uint8_t protocol_version = 0;
    std::uint8_t tx_power = 0;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint8_t battery_level = 0;
    std::array<std::uint8_t, 6> mac{}; // least significant byte first, as sent
    std::uint32_t clock = 0;
    std::uint8_t hw_ver = 0;
    std::uint8_t hw_type = 0;
    std::uint8_t fw_ver_minor = 0;
    std::uint8_t fw_ver_major = 0;
    std::uint8_t fw_ver_buildnr = 0;
    std::uint8_t flags = 0;
    std::uint8_t flags_H = 0; // bit 0: the beacon has a console
    std::uint8_t image_type = 0;

    bool operator==(const BeaconAdvertInfo&) const = default;
};
