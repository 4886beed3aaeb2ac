#pragma once

namespace location {

// Whether the device is in a monitored region, with the platform's values.
enum class RegionState : int {
    Unknown = 0,
    Inside = 1,
    Outside = 2,
};

} // namespace location
