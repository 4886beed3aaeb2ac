#pragma once

#include <optional>
#include <string>

// The discovered peripheral that a Bluetooth scan reports with an
// advertisement: its identifier and the name the system knows it by.
struct OVBTPeripheral {
    std::string identifier;
    std::optional<std::string> name;
};
