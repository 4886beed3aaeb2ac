#pragma once

class OVDirectionsControl;

// What the step-card control tells its delegate; every member is optional.
class OVDirectionsControlDelegate {
public:
    virtual ~OVDirectionsControlDelegate() = default;

    // Every scroll of the strip; `userInitiated` while a finger drives it.
    virtual void directionsControlDidScroll(OVDirectionsControl& /*control*/, bool /*userInitiated*/) {}
    // The strip came to rest (a drag ended without deceleration, or the
    // deceleration ended): routeStepIndex names the card it rests on.
    virtual void directionsControlRouteStepIndexDidChange(OVDirectionsControl& /*control*/) {}
    // After every route change, and whenever the band took a new height.
    virtual void directionsControlBannerHeightDidChange(OVDirectionsControl& /*control*/) {}
};
