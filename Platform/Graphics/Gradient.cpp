/*
 * Turns colours and locations into an ordered list of stops. The constructor taking two lists
 * pairs them in stopsFor and delegates to the other one, so both clamp and sort alike.
 */
#include "Platform/Graphics/Gradient.h"

#include <algorithm>

namespace graphics {

Gradient::Gradient(std::vector<Stop> stops) : stops_(std::move(stops)) {
    for (Stop& stop : stops_) stop.location = std::clamp(stop.location, 0.0, 1.0);
    // Stable, so stops at one location keep their given order, which decides the sides of a hard
    // edge. Clamping comes first because it can create such ties: 1.2 and 1.5 both become 1.
    std::stable_sort(stops_.begin(), stops_.end(),
                     [](const Stop& a, const Stop& b) { return a.location < b.location; });
}

namespace {

std::vector<Gradient::Stop> stopsFor(const std::vector<Color>& colors, const std::vector<double>& locations) {
    std::vector<Gradient::Stop> stops;
    if (locations.empty()) {
        // Three colours land at 0, 0.5 and 1. A single colour is put at 0, which avoids dividing 0
        // by 0.
        for (std::size_t i = 0; i < colors.size(); ++i)
            stops.push_back({colors[i], colors.size() == 1 ? 0.0 : double(i) / double(colors.size() - 1)});
    } else {
        for (std::size_t i = 0; i < std::min(colors.size(), locations.size()); ++i)
            stops.push_back({colors[i], locations[i]});
    }
    return stops;
}

} // namespace

Gradient::Gradient(const std::vector<Color>& colors, const std::vector<double>& locations)
    : Gradient(stopsFor(colors, locations)) {}

} // namespace graphics
