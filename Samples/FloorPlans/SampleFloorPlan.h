#pragma once

#include "Samples/WalkSimulator/SampleFloor.h"

#include <string>

namespace samples {

// The walk simulator's floor as the editor service serves its SVG floor
// plan, in map units of `unitsPerMeter` per metre: the floor outline with a
// drop shadow, the rooms (carpet, or tiles in the kitchen and the lab), the
// corridor, the walls, the beacons, and a label per room, each kind a named
// group styled by a CSS class. Samples/FloorPlans/sample-floor.svg holds it
// at 10 units per metre.
class SampleFloorPlan {
public:
    static std::string svg(const SampleFloor& floor, double unitsPerMeter);
};

} // namespace samples
