#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVWalkthrough.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/UUID.h"
#include "Samples/WalkSimulator/WalkSimulator.h"

namespace samples {

// The simulated walk as the kit's recorders keep a walkthrough: the
// walker's readings under `beaconUUID` (major and minor from the walk's
// beacon numbers), its device motion, one ground-truth point a second on
// `mapKey` in map units, and the application's client location data.
OVWalkthroughPtr recordWalkthrough(const SimulatedWalk& walk, const foundation::UUID& beaconUUID,
                                   const OVEditorKeyPtr& mapKey, const foundation::JSON& clientLocationData,
                                   double unitsPerMeter);

} // namespace samples
