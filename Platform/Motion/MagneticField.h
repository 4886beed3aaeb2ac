#pragma once

namespace motion {

// A magnetic field along the device's three axes, in microtesla.
struct MagneticField {
    double x = 0;
    double y = 0;
    double z = 0;

    constexpr bool operator==(const MagneticField&) const = default;
};

} // namespace motion
