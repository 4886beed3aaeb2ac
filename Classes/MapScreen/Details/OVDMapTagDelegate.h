#pragma once

#include "Classes/Live/OVTag.h"

// The receiver of a tag sheet's Directions button, normally the map screen.
class OVDMapTagDelegate {
public:
    virtual ~OVDMapTagDelegate() = default;

    // The user asked for directions to `tag`.
    virtual void directionsStartedForTag(const OVTagPtr& tag) = 0;
};
