#pragma once

class OVRouteController;

// What a route controller tells its observers, in registration order, on
// the main thread. Every member is optional: the defaults do nothing.
class OVRouteControllerObserver {
public:
    virtual ~OVRouteControllerObserver() = default;

    // A different route (or none) was taken.
    virtual void routeControllerRouteDidChange(OVRouteController& /*controller*/, bool /*animated*/) {}
    // The step shown changed.
    virtual void routeControllerRouteStepIndexDidChange(OVRouteController& /*controller*/, bool /*animated*/) {}
    // The user's step, the fraction of it walked and the closest route
    // point changed.
    virtual void routeControllerUserStepIndexAndPercentageDidChange(OVRouteController& /*controller*/) {}
    // The wrong-direction warning starts.
    virtual void routeControllerUserDisorientedFromRoute(OVRouteController& /*controller*/) {}
    // The warning ends.
    virtual void routeControllerUserReorientedToRoute(OVRouteController& /*controller*/) {}
    // After every setDirectionsControlVisible.
    virtual void routeControllerDirectionsControlVisibilityDidChange(OVRouteController& /*controller*/) {}
    // The accessible-routes preference changed.
    virtual void routeControllerUseAccessiblePathsDidChange(OVRouteController& /*controller*/) {}
};
