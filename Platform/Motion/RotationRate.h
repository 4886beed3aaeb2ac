#pragma once

namespace motion {

// Angular speed about the device's three axes, in radians per second.
struct RotationRate {
    double x = 0;
    double y = 0;
    double z = 0;

    constexpr bool operator==(const RotationRate&) const = default;
};

} // namespace motion
