#pragma once

#include "Platform/Motion/Quaternion.h"

namespace motion {

// The device's orientation relative to the reference frame of the updates.
struct Attitude {
    Quaternion quaternion;

    constexpr bool operator==(const Attitude&) const = default;
};

} // namespace motion
