#pragma once

#include "Platform/Motion/MagneticField.h"

#include <cstdint>

namespace motion {

// How well the magnetometer is calibrated, with the platform's values.
enum class MagneticFieldCalibrationAccuracy : std::int32_t {
    Uncalibrated = -1,
    Low = 0,
    Medium = 1,
    High = 2,
};

// The earth's field with the device's own bias removed, and how far to trust it.
struct CalibratedMagneticField {
    MagneticField field;
    MagneticFieldCalibrationAccuracy accuracy = MagneticFieldCalibrationAccuracy::Uncalibrated;

    constexpr bool operator==(const CalibratedMagneticField&) const = default;
};

} // namespace motion
