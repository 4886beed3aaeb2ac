#pragma once

#include "Classes/Core/Model/OVAnnotation.h"
#include "Classes/Core/Model/OVEditorKey.h"

#include <memory>

// An annotation that can change map as well as point: the user's location
// controller, a friend, an asset tag. Whoever needs its place (a directions
// query, the route follower) reads mapKey() and point() at the moment of use
// and never keeps an earlier answer. An adopter whose point moves makes the
// change observable through observePoint(), on the main thread.
class OVMovingAnnotation : public OVAnnotation {
public:
    // The map the object is on now; nullptr when it is on no map.
    virtual OVEditorKeyPtr mapKey() const = 0;

protected:
    OVMovingAnnotation() = default;
    OVMovingAnnotation(const OVMovingAnnotation&) = default;
    OVMovingAnnotation& operator=(const OVMovingAnnotation&) = default;
};

using OVMovingAnnotationPtr = std::shared_ptr<OVMovingAnnotation>;
