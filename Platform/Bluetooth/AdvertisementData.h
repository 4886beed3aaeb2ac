#pragma once

#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/UUID.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bluetooth {

// What a Bluetooth LE peripheral put in its advertisement; a field is empty
// when the advertisement did not carry it. Service UUIDs are in their full
// 128-bit form (a 16-bit UUID xxxx is 0000xxxx-0000-1000-8000-00805F9B34FB).
struct AdvertisementData {
    std::optional<std::string> localName;
    // Manufacturer-specific data, beginning with the little-endian company identifier.
    std::optional<foundation::Data> manufacturerData;
    std::map<foundation::UUID, foundation::Data> serviceData;
    std::vector<foundation::UUID> serviceUUIDs;

    bool operator==(const AdvertisementData&) const = default;
};

} // namespace bluetooth
