#pragma once

#include "Classes/Core/Model/OVMap.h"

#include <vector>

class OVLevelsControl;

// What the floor list control tells its host, on the main thread. Both
// members are optional.
class OVLevelsControlDelegate {
public:
    virtual ~OVLevelsControlDelegate() = default;

    // The group's maps arrived, sorted by level.
    virtual void levelsControlDidLoadLevels(OVLevelsControl& /*control*/, const std::vector<OVMapPtr>& /*levels*/) {}
    // The user chose the row of `level`.
    virtual void levelsControlDidSelectLevel(OVLevelsControl& /*control*/, const OVMapPtr& /*level*/) {}
};
