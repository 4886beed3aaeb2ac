#pragma once

#include "Classes/Location/OVLocation.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Location/Heading.h"

class OVLocationController;

// What a location controller tells its observers, on the main thread. Every
// member is optional: the defaults do nothing.
class OVLocationControllerObserver {
public:
    virtual ~OVLocationControllerObserver() = default;

    // locationController:didChangeUpdating: after the owner switched updates
    // on or off.
    virtual void locationControllerDidChangeUpdating(OVLocationController& /*controller*/, bool /*updating*/) {}
    // locationController:didUpdateLocation: a new best location; the
    // controller's mapKey() and point() already are its own.
    virtual void locationControllerDidUpdateLocation(OVLocationController& /*controller*/,
                                                     const OVLocationPtr& /*location*/) {}
    // locationController:didUpdateHeading: a new compass heading.
    virtual void locationControllerDidUpdateHeading(OVLocationController& /*controller*/,
                                                    const location::HeadingPtr& /*heading*/) {}
    // locationController:didFailWithError: an error of the location manager,
    // unchanged (some carry OVErrorForDebuggingKey).
    virtual void locationControllerDidFailWithError(OVLocationController& /*controller*/,
                                                    const foundation::ErrorPtr& /*error*/) {}
};
