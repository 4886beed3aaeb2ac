#pragma once

#include <cstddef>
#include <string>

namespace samples {

// A large synthetic floor plan for tests and benchmarks: bands of rooms
// along straight corridors, as the editor service would serve them. Each
// band has a row of rooms above its corridor and one below; rooms are
// rectangles, every seventh an L-shaped polygon and every eleventh rounded;
// every room has a label, every fourth a beacon; the walls of a band are one
// long path of relative commands.
class SyntheticBuilding {
public:
    struct Options {
        int corridors = 40;
        int roomsPerSide = 50;
    };

    static constexpr double roomWidth = 60;
    static constexpr double roomDepth = 80;
    static constexpr double corridorWidth = 30;

    static std::string svg(const Options& options);
    // The rooms, and all elements, that svg(options) holds.
    static std::size_t roomCount(const Options& options);
    static std::size_t elementCount(const Options& options);
};

} // namespace samples
