#pragma once

#include "Classes/Core/Helpers/PointerArrayOVHelpers.h"
#include "Classes/Core/Model/OVMovingAnnotation.h"
#include "Classes/Directions/OVDirections.h"
#include "Classes/Directions/OVRoute.h"
#include "Classes/Directions/OVRouteControllerObserver.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/Location/OVLocationController.h"
#include "Classes/Location/OVLocationControllerObserver.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Graphics/Point.h"
#include "Platform/Network/Reachability.h"

#include <memory>
#include <optional>

// Metres within which the user's dot is drawn on the route; a diagnostics
// page may change it while the kit runs.
extern double OVSnapToRouteDistance;
// The standard user-defaults key of the accessible-routes preference.
extern const char* const OVUseAccessiblePathsKey; // "OVUseAccessiblePathsKey"

// (value - minimum) reduced to one period of (maximum - minimum), plus
// minimum.
double normalizeAngle(double value, double minimum, double maximum);
// Degrees in [0, 360).
double normalizeAngle0to360(double value);

// Follows the user along the route shown on a map. It keeps the step the
// user is on (userStepIndex, from every move of the route's source) apart
// from the step shown (routeStepIndex), which follows the user's step except
// for 10 s after a hand scroll of the step cards. Backward progress is held
// back until it has lasted 10 s. When the user stays off the route (or a
// moving destination moves away) for longer than the configured reroute
// delay, a new route is asked for with a copy of the route's request;
// without a connection to the editor service the attempt is retried every
// second. A heading away from the shown step for longer than the configured
// delay raises a wrong-direction warning, checked every 0.5 s while a route
// is set. Route starts and ends go to analytics.
//
// Main thread only.
class OVRouteController : public foundation::Object, public OVLocationControllerObserver {
public:
    static constexpr double OrientationCheckInterval = 0.5;
    static constexpr double BackwardMotionHold = 10.0;
    static constexpr double ManualScrollPause = 10.0;
    static constexpr double OfflineRetryDelay = 1.0;

    // Step cards visible; watches the configured editor host.
    static std::shared_ptr<OVRouteController> create();
    ~OVRouteController() override;
    OVRouteController(const OVRouteController&) = delete;
    OVRouteController& operator=(const OVRouteController&) = delete;

    const OVLocationControllerPtr& locationController() const { return locationController_; }
    // Moves this controller's registration from the old to the new one.
    void setLocationController(const OVLocationControllerPtr& controller);

    const OVRoutePtr& route() const { return route_; }
    // A different route (or none): analytics end the old one and start the
    // new one, progress and the off-route episode start afresh, the source
    // and destination to follow are taken from the route's request, and
    // observers hear of it.
    void setRoute(const OVRoutePtr& route, bool animated = false);

    long routeStepIndex() const { return routeStepIndex_; }
    // Ignored without a route, for the index shown, and for an index that
    // names no step of the route.
    void setRouteStepIndex(long index, bool animated = false);
    // The step shown; null without a route.
    OVRouteStepPtr routeStep() const;

    bool directionsControlVisible() const { return directionsControlVisible_; }
    // Observers hear of every call, also when nothing changed.
    void setDirectionsControlVisible(bool visible);
    // Kept in the standard user defaults.
    bool useAccessiblePaths() const;
    void setUseAccessiblePaths(bool use);

    long userStepIndex() const { return userStepIndex_; }
    double userStepPercentage() const { return userStepPercentage_; }
    graphics::Point closestPoint() const { return closestPoint_; }
    // Whether the editor service's host can be reached now.
    bool hasConnection() const;

    const OVWeakPointerArray<OVRouteControllerObserver>& observers() const { return observers_; }
    void addObserver(const std::shared_ptr<OVRouteControllerObserver>& observer);
    void removeObserver(const OVRouteControllerObserver* observer);

    // The user scrolled the step cards by hand: the shown step stays put,
    // and no new route is asked for, for a while.
    void resetAutoadvanceTimer();
    // Where the user's dot is drawn: the nearest route point while the
    // route is nearer than OVSnapToRouteDistance, else the location's own.
    graphics::Point displayPointForLocation(const OVLocationPtr& location) const;

    // OVLocationControllerObserver: the angle between the user's heading
    // and the shown step's direction.
    void locationControllerDidUpdateHeading(OVLocationController& controller,
                                            const location::HeadingPtr& heading) override;

    // The steps of following, public for the callbacks that drive them.
    void sourceOrDestinationAnnotationDidUpdate();
    void attemptReroute();
    void handleRerouteResponse(const OVDirectionsResponsePtr& response, const foundation::ErrorPtr& error,
                               const OVDirectionsPtr& operation);
    void cancelRerouteAndResetTimer();
    void orientationTimerTicked();

    // State, for diagnostics and tests.
    const OVDirectionsPtr& reroutingOperation() const { return reroutingOperation_; }
    const std::optional<foundation::Date>& rerouteTime() const { return rerouteTime_; }
    bool shouldReorient() const { return shouldReorient_; }
    double headingOffset() const { return headingOffset_; }
    const OVMovingAnnotationPtr& source() const { return source_; }
    const OVMovingAnnotationPtr& destination() const { return destination_; }
    const foundation::TimerPtr& orientationTimer() const { return orientationTimer_; }

private:
    OVRouteController() = default;
    template <class Notify>
    void notifyObservers(Notify&& notify);
    void follow(const OVRoutePtr& route);
    static double secondsSince(const std::optional<foundation::Date>& date);

    OVLocationControllerPtr locationController_;
    OVRoutePtr route_;
    long routeStepIndex_ = 0;
    bool directionsControlVisible_ = true;
    long userStepIndex_ = 0;
    double userStepPercentage_ = 0;
    graphics::Point closestPoint_{};

    OVWeakPointerArray<OVRouteControllerObserver> observers_;
    OVDirectionsPtr reroutingOperation_;
    std::optional<foundation::Date> rerouteTime_;
    std::optional<foundation::Date> lastResetTime_;
    std::optional<foundation::Date> backwardsMotionTime_;
    foundation::TimerPtr orientationTimer_;
    std::optional<foundation::Date> offCourseTime_;
    std::optional<foundation::Date> onCourseTime_;
    double headingOffset_ = 0;
    bool shouldReorient_ = false;
    OVMovingAnnotationPtr source_;
    OVMovingAnnotationPtr destination_;
    foundation::Observation sourceObservation_;
    foundation::Observation destinationObservation_;
    net::ReachabilityPtr reachability_;
};

using OVRouteControllerPtr = std::shared_ptr<OVRouteController>;
