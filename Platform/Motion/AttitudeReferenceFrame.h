#pragma once

namespace motion {

// The frame that attitudes are given in, with the platform's values.
enum class AttitudeReferenceFrame : unsigned {
    XArbitraryZVertical = 1,
    XArbitraryCorrectedZVertical = 2,
    XMagneticNorthZVertical = 4,
    XTrueNorthZVertical = 8,
};

} // namespace motion
