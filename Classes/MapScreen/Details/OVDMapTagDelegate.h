#pragma once

#include <memory>

class OVTag;
using OVTagPtr = std::shared_ptr<OVTag>;

// The receiver of a tag sheet's Directions button, normally the map screen.
class OVDMapTagDelegate {
public:
    virtual ~OVDMapTagDelegate() = default;

    // The user asked for directions to `tag`.
    virtual void directionsStartedForTag(const OVTagPtr& tag) = 0;
};
