/*
 * Turns a coordinate into text; even a long result such as "-1.23456789012345e-308" fits the
 * 32-byte buffer.
 */
#include "Platform/Graphics/Point.h"

#include <cmath>
#include <cstdio>

namespace graphics {

std::string formatCoordinate(double value) {
    if (value == 0) value = 0; // no "-0"
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

} // namespace graphics
