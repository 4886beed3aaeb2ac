#pragma once

namespace location {

// How near a ranged beacon is, with the platform's values.
enum class Proximity : int {
    Unknown = 0,
    Immediate = 1,
    Near = 2,
    Far = 3,
};

} // namespace location
