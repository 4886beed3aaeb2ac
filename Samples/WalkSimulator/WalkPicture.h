// A PNG of a walk on the sample floor: rooms and walls, numbered beacons, the
// true path and an estimated path, with a legend and the median error.
#pragma once

#include "EmbeddedLibs/DuzadoveZev/LKGeometry.h"
#include "Samples/WalkSimulator/SampleFloor.h"

#include <string>
#include <vector>

namespace samples {

struct WalkPicture {
    std::string title;
    std::vector<LKPoint> truePath;
    std::vector<LKPoint> estimatedPath;
    std::string estimateName; // the configuration that estimated the path
    double medianError = 0;   // metres
    double pixelsPerMetre = 22;

    // Draws onto the floor's plan and writes a PNG file; false with a
    // message in error when the file cannot be written.
    bool write(const SampleFloor& floor, const std::string& path, std::string* error = nullptr) const;
};

} // namespace samples
