#pragma once

namespace bluetooth {

// The state of the device's Bluetooth, with the platform's values.
enum class ManagerState : int {
    Unknown = 0,
    Resetting = 1,
    Unsupported = 2,
    Unauthorized = 3,
    PoweredOff = 4,
    PoweredOn = 5,
};

} // namespace bluetooth
