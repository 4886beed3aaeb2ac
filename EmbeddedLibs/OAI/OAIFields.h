#pragma once

#include <cstdint>
#include <string>

// The parameter name of the screen name in a screen-view hit.
extern const char* const kOAIScreenName; // "cd"

// Names of measurement-protocol parameters.
class OAIFields {
public:
    // "cd" followed by the index in decimal: the custom dimension `index`.
    static std::string customDimensionForIndex(std::uint64_t index);
};
