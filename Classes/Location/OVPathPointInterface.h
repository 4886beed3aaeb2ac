#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Platform/Graphics/Point.h"

// What the path-log builders read of a ground-truth point of a recorded walk
// besides its timestamp: the point is an OVDataPoint of a path series that
// also implements this interface (the walkthrough's path point does).
class OVPathPointInterface {
public:
    virtual ~OVPathPointInterface() = default;
    // The map of the point; its parent is the application key.
    virtual OVEditorKeyPtr mapKey() const = 0;
    // Map units.
    virtual graphics::Point point() const = 0;
};
