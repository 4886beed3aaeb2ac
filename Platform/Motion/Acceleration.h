#pragma once

namespace motion {

// An acceleration along the device's three axes, in g (9.81 m/s²).
struct Acceleration {
    double x = 0;
    double y = 0;
    double z = 0;

    constexpr bool operator==(const Acceleration&) const = default;
};

} // namespace motion
