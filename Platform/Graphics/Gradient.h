#pragma once

#include "Platform/Graphics/Color.h"

#include <vector>

namespace graphics {

// Colours at locations from 0 (the start) to 1 (the end) of a gradient.
class Gradient {
public:
    struct Stop {
        Color color;
        double location = 0;

        bool operator==(const Stop&) const = default;
    };

    explicit Gradient(std::vector<Stop> stops);
    // Colours spread evenly from 0 to 1 when `locations` is empty; otherwise
    // one location per colour (extra entries of the longer list are ignored).
    Gradient(const std::vector<Color>& colors, const std::vector<double>& locations = {});

    // Sorted by location, locations clamped to 0…1.
    const std::vector<Stop>& stops() const { return stops_; }

private:
    std::vector<Stop> stops_;
};

} // namespace graphics
