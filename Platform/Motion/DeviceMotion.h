#pragma once

#include "Platform/Motion/Acceleration.h"
#include "Platform/Motion/Attitude.h"
#include "Platform/Motion/CalibratedMagneticField.h"
#include "Platform/Motion/RotationRate.h"

namespace motion {

// One sample of the device's fused motion sensors.
struct DeviceMotion {
    // Seconds of uptime (foundation::Clock::uptime) when it was taken.
    double timestamp = 0;
    Attitude attitude;
    RotationRate rotationRate;
    Acceleration gravity;
    // Acceleration that the user gives the device, gravity removed.
    Acceleration userAcceleration;
    CalibratedMagneticField magneticField;

    constexpr bool operator==(const DeviceMotion&) const = default;
};

} // namespace motion
