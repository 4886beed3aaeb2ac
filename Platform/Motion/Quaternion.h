#pragma once

namespace motion {

// A rotation as a unit quaternion.
struct Quaternion {
    double x = 0;
    double y = 0;
    double z = 0;
    double w = 1;

    constexpr bool operator==(const Quaternion&) const = default;
};

} // namespace motion
