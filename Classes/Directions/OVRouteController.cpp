/*
 * Turns moves and headings into progress along a route, reroute requests and wrong-direction
 * warnings. Setting a route resets progress and subscribes to the points of its two ends; a move
 * of either runs one update, which places the source on a step, moves the shown step and then
 * continues or ends an off-route episode. A heading only stores an angle, which a repeating timer
 * judges. Apart from the offline retry, delays are measured by comparing stored dates when an
 * update or tick arrives. The location controller has to be set before the route, because the ends
 * to follow are picked at that moment.
 */
#include "Classes/Directions/OVRouteController.h"

#include "Classes/Analytics/Base/OVDAnalyticsDirectionsEvent.h"
#include "Classes/Analytics/OVDAnalyticsManager.h"
#include "Classes/Core/Config/OVConfig.h"
#include "Classes/Core/Config/OVDomainConfig.h"
#include "Classes/Core/Config/Orvane.h"
#include "Classes/Core/Logging/OVLog.h"
#include "Platform/Foundation/DelayedPerform.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UserDefaults.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

double OVSnapToRouteDistance = 10.0;
const char* const OVUseAccessiblePathsKey = "OVUseAccessiblePathsKey";

namespace {

constexpr const char* kRetrySelector = "attemptReroute";

// The configuration's values, or their defaults before the kit is configured.
double rerouteDelay() {
    const auto config = Orvane::sharedConfig();
    return config ? config->rerouteDelay() : 10.0;
}
double orientationWarningThreshold() {
    const auto config = Orvane::sharedConfig();
    return static_cast<double>(config ? config->orientationWarningThreshold() : 90);
}
double orientationWarningDelay() {
    const auto config = Orvane::sharedConfig();
    return config ? config->orientationWarningDelay() : 5.0;
}

// An end at the current location is followed through the location controller, which is itself a
// moving annotation. The result may be null, and that end is then not observed.
OVMovingAnnotationPtr followed(bool isCurrentLocation, const OVMovingAnnotationPtr& moving,
                               const OVLocationControllerPtr& locationController) {
    return isCurrentLocation ? locationController : moving;
}

} // namespace

double normalizeAngle(double value, double minimum, double maximum) {
    const double span = maximum - minimum;
    // Floor rounds towards minus infinity, so negative values wrap upwards: in 0 to 360, -90
    // becomes 270, 450 becomes 90 and 360 becomes 0. The two bounds must differ, or the span
    // divides by zero.
    return (value - minimum) - std::floor((value - minimum) / span) * span + minimum;
}

double normalizeAngle0to360(double value) { return normalizeAngle(value, 0, 360); }

std::shared_ptr<OVRouteController> OVRouteController::create() {
    foundation::assertMainThread();
    std::shared_ptr<OVRouteController> controller(new OVRouteController());
    const auto config = Orvane::sharedConfig();
    const auto domain = config && config->domainConfig() ? config->domainConfig()->editorDomainName() : std::string();
    controller->reachability_ = net::Reachability::reachabilityWithHostName(domain);
    controller->reachability_->startNotifier();
    return controller;
}

OVRouteController::~OVRouteController() {
    if (reachability_) reachability_->stopNotifier();
    sourceObservation_.invalidate();
    destinationObservation_.invalidate();
    if (orientationTimer_) orientationTimer_->invalidate();
    if (reroutingOperation_) reroutingOperation_->cancel();
    // The retry is registered under this object's address, so it is withdrawn before that address
    // can belong to another object.
    foundation::DelayedPerform::cancelPreviousPerformRequests(this);
}

template <class Notify>
void OVRouteController::notifyObservers(Notify&& notify) {
    const auto list = observers_; // observers may register or leave meanwhile
    for (const auto& entry : list)
        if (const auto observer = entry.lock()) notify(*observer);
}

void OVRouteController::addObserver(const std::shared_ptr<OVRouteControllerObserver>& observer) {
    observers_ = ov_arrayByAddingPointer(observers_, observer);
}

void OVRouteController::removeObserver(const OVRouteControllerObserver* observer) {
    observers_ = ov_arrayByRemovingPointer(observers_, observer);
}

void OVRouteController::setLocationController(const OVLocationControllerPtr& controller) {
    if (controller == locationController_) return;
    if (locationController_) locationController_->removeObserver(this);
    locationController_ = controller;
    if (locationController_) locationController_->addObserver(sharedSelf<OVRouteController>());
}

// ---- Route and steps

void OVRouteController::setRoute(const OVRoutePtr& route, bool animated) {
    foundation::assertMainThread();
    if (route == route_) return;
    // The end event needs the old route and the step still shown, so it is sent before the fields
    // below are overwritten.
    const auto analytics = OVDAnalyticsManager::sharedManager();
    if (route_) {
        const long count = static_cast<long>(route_->stepCount());
        const long complete = count < 2 ? 1 : routeStepIndex_ / (count - 1);
        analytics->track(OVDAnalyticsDirectionsEvent::endRoute(route_, complete));
    }
    if (route) analytics->track(OVDAnalyticsDirectionsEvent::startRoute(route));

    route_ = route;
    routeStepIndex_ = 0;
    userStepIndex_ = 0;
    userStepPercentage_ = 0;
    closestPoint_ = {};
    // A calculation still running was started for the old route; dropping it keeps its answer from
    // replacing the new one.
    cancelRerouteAndResetTimer();
    follow(route);

    if (orientationTimer_) orientationTimer_->invalidate();
    orientationTimer_.reset();
    if (route_) {
        // Weak, so the timer does not keep the controller alive; a tick that finds it gone stops
        // the timer.
        const std::weak_ptr<OVRouteController> weak = weakSelf<OVRouteController>();
        orientationTimer_ =
            foundation::Timer::scheduledTimer(OrientationCheckInterval, true, [weak](foundation::Timer& timer) {
                if (const auto self = weak.lock()) self->orientationTimerTicked();
                else timer.invalidate();
            });
    }
    notifyObservers(
        [&](OVRouteControllerObserver& observer) { observer.routeControllerRouteDidChange(*this, animated); });
}

void OVRouteController::follow(const OVRoutePtr& route) {
    // The old observations end first, so a move of a former source or destination no longer starts
    // an update.
    sourceObservation_.invalidate();
    destinationObservation_.invalidate();
    source_.reset();
    destination_.reset();
    const auto request = route ? route->request() : nullptr;
    if (request && request->source())
        source_ = followed(request->source()->isCurrentLocation(), request->source()->movingAnnotation(),
                           locationController_);
    if (request && request->destination())
        destination_ = followed(request->destination()->isCurrentLocation(), request->destination()->movingAnnotation(),
                                locationController_);
    const std::weak_ptr<OVRouteController> weak = weakSelf<OVRouteController>();
    // Both ends share one callback that ignores the points passed in; the update reads the
    // annotations again, so a move of either end rechecks both.
    auto moved = [weak](const graphics::Point&, const graphics::Point&) {
        if (const auto self = weak.lock()) self->sourceOrDestinationAnnotationDidUpdate();
    };
    if (source_) sourceObservation_ = source_->observePoint(moved);
    if (destination_) destinationObservation_ = destination_->observePoint(moved);
}

void OVRouteController::setRouteStepIndex(long index, bool animated) {
    if (!route_ || index == routeStepIndex_) return;
    if (index < 0 || index >= static_cast<long>(route_->stepCount())) return;
    routeStepIndex_ = index;
    notifyObservers(
        [&](OVRouteControllerObserver& observer) { observer.routeControllerRouteStepIndexDidChange(*this, animated); });
}

OVRouteStepPtr OVRouteController::routeStep() const {
    // The step count is 0 without a step list, so the optional below is dereferenced only when it
    // holds one.
    if (!route_ || routeStepIndex_ < 0 || routeStepIndex_ >= static_cast<long>(route_->stepCount())) return nullptr;
    return (*route_->steps())[static_cast<std::size_t>(routeStepIndex_)];
}

void OVRouteController::setDirectionsControlVisible(bool visible) {
    directionsControlVisible_ = visible;
    notifyObservers([&](OVRouteControllerObserver& observer) {
        observer.routeControllerDirectionsControlVisibilityDidChange(*this);
    });
}

bool OVRouteController::useAccessiblePaths() const {
    return foundation::UserDefaults::standardUserDefaults()->boolForKey(OVUseAccessiblePathsKey);
}

void OVRouteController::setUseAccessiblePaths(bool use) {
    if (use == useAccessiblePaths()) return;
    foundation::UserDefaults::standardUserDefaults()->setBool(use, OVUseAccessiblePathsKey);
    notifyObservers(
        [&](OVRouteControllerObserver& observer) { observer.routeControllerUseAccessiblePathsDidChange(*this); });
}

bool OVRouteController::hasConnection() const { return reachability_ && reachability_->isReachable(); }

// Two delays start from this time: the pause before the shown step follows the user again, and the
// wait before a new route may be requested.
void OVRouteController::resetAutoadvanceTimer() { lastResetTime_ = foundation::Date::now(); }

graphics::Point OVRouteController::displayPointForLocation(const OVLocationPtr& location) const {
    if (!location) return {};
    // A route with no step on the location's map reports the largest double and so does not snap.
    // With the initial distance of 10, a location 4 m away snaps and one 12 m away keeps its own
    // point.
    const bool snapped =
        route_ && route_->distanceToLocation(location->mapKey(), location->point()) < OVSnapToRouteDistance;
    // The origin means that no route point is stored yet, as right after a route is set. The
    // stored point comes from the last accepted move, not from this location.
    if (snapped && !(closestPoint_.x == 0 && closestPoint_.y == 0)) return closestPoint_;
    return location->point();
}

double OVRouteController::secondsSince(const std::optional<foundation::Date>& date) {
    // An unset date counts as 0 seconds and so does not exceed a positive delay; callers that must
    // go ahead without a date test for that first.
    return date ? foundation::Date::now().timeIntervalSince(*date) : 0;
}

// ---- Following the user

void OVRouteController::sourceOrDestinationAnnotationDidUpdate() {
    if (!route_) return;
    bool sourceWantsReroute = false;
    if (source_) {
        double percentage = 0;
        graphics::Point closest{};
        const long index =
            static_cast<long>(route_->autoAdvanceIndexForSource(*source_, &percentage, &closest, &sourceWantsReroute));
        // An earlier step, or a smaller share of the same one: from step 2 at 0.6, step 2 at 0.4
        // is backward and step 3 at 0.1 is not.
        const bool backward = index < userStepIndex_ || (index == userStepIndex_ && userStepPercentage_ > percentage);
        bool heldBack = false;
        if (backward) {
            // The clock runs from the first backward move until one that is not backward. From
            // 0.60, moves to 0.50 at 0 s and 0.45 at 6 s are held back; 0.40 at 11 s is taken, and
            // further backward moves then pass at once.
            if (!backwardsMotionTime_) backwardsMotionTime_ = foundation::Date::now();
            heldBack = secondsSince(backwardsMotionTime_) < BackwardMotionHold;
        } else {
            backwardsMotionTime_.reset();
        }
        // Index, fraction and closest point change together, so while a move is held back they
        // still describe the last accepted position.
        if (!heldBack && (index != userStepIndex_ || percentage != userStepPercentage_)) {
            userStepIndex_ = index;
            userStepPercentage_ = percentage;
            closestPoint_ = closest;
            notifyObservers([&](OVRouteControllerObserver& observer) {
                observer.routeControllerUserStepIndexAndPercentageDidChange(*this);
            });
        }
        // Checked on each source move and not just on new progress, so the shown step catches up
        // on the first move after the pause.
        if (!lastResetTime_ || secondsSince(lastResetTime_) > ManualScrollPause)
            setRouteStepIndex(userStepIndex_, true);
    }
    const bool destinationWantsReroute = destination_ && route_->shouldRerouteForDestination(*destination_);
    if (sourceWantsReroute || destinationWantsReroute) attemptReroute();
    else cancelRerouteAndResetTimer();
}

void OVRouteController::attemptReroute() {
    if (reroutingOperation_ || !route_) return;
    // Tested before the clock below, so an episode that begins offline starts its delay only once
    // there is a connection.
    if (!hasConnection()) {
        OVLogWarn("Attempted to reroute and we currently do not have a connection. Will wait 1 second and attempt to "
                  "reroute again.");
        // Off-route moves can come faster than the retry delay; cancelling first leaves one retry
        // pending instead of one for each move.
        foundation::DelayedPerform::cancelPreviousPerformRequests(this, kRetrySelector);
        const std::weak_ptr<OVRouteController> weak = weakSelf<OVRouteController>();
        foundation::DelayedPerform::perform(this, kRetrySelector, OfflineRetryDelay, [weak] {
            if (const auto self = weak.lock()) self->attemptReroute();
        });
        return;
    }
    // The first call only notes the time, and later calls return until the delay is over. With a
    // delay of 10 s, calls at 0 s and 7 s return and one at 10.5 s can ask for a route.
    if (!rerouteTime_) {
        rerouteTime_ = foundation::Date::now();
        return;
    }
    const double delay = rerouteDelay();
    if (!(secondsSince(rerouteTime_) > delay)) return;
    if (lastResetTime_ && !(secondsSince(lastResetTime_) > delay)) return;
    if (!route_->request()) return;

    const auto directions = OVDirections::create(route_->request()->copy(), nullptr);
    reroutingOperation_ = directions;
    const std::weak_ptr<OVRouteController> weak = weakSelf<OVRouteController>();
    // Weak, so the handler does not itself keep the calculation alive; if it has been released by
    // the time the response arrives, the response is dropped.
    const std::weak_ptr<OVDirections> weakOperation = directions;
    directions->calculateDirectionsWithCompletionHandler(
        [weak, weakOperation](const OVDirectionsResponsePtr& response, const foundation::ErrorPtr& error) {
            foundation::DispatchQueue::main()->async([weak, weakOperation, response, error] {
                const auto self = weak.lock();
                const auto operation = weakOperation.lock();
                if (self && operation) self->handleRerouteResponse(response, error, operation);
            });
        });
}

void OVRouteController::handleRerouteResponse(const OVDirectionsResponsePtr& response,
                                              const foundation::ErrorPtr& error, const OVDirectionsPtr& operation) {
    // Matching the current operation rejects an answer that was already queued when its
    // calculation was cancelled or replaced.
    if (!operation || operation != reroutingOperation_) return;
    // This unsets the clock as well, so after a failure the next attempt waits through the full
    // delay again.
    cancelRerouteAndResetTimer();
    if (response && response->routes() && !response->routes()->empty()) {
        setRoute(response->routes()->front(), true);
    } else if (response) {
        OVLOG_WITH(OVLogLevelInfo, std::nullopt, nullptr, "Rerouting. No routes found");
    } else {
        OVLOG_WITH(OVLogLevelInfo, std::nullopt, nullptr, "Could not reroute: %@",
                   error ? error->description() : std::string("(null)"));
    }
}

// Also runs on updates that find both ends in place, so a single one of them ends the episode and
// the next starts its delay from zero.
void OVRouteController::cancelRerouteAndResetTimer() {
    // Clears first: cancelling may end the calculation synchronously.
    const auto operation = std::move(reroutingOperation_);
    reroutingOperation_.reset();
    rerouteTime_.reset();
    if (operation) operation->cancel();
}

// ---- Heading

void OVRouteController::locationControllerDidUpdateHeading(OVLocationController& controller,
                                                           const location::HeadingPtr&) {
    const auto step = routeStep();
    if (!step) return;
    const double user = normalizeAngle0to360(controller.adjustedHeading() * 180 / std::numbers::pi);
    const double stepDirection = normalizeAngle0to360(-(step->heading() * 180 / std::numbers::pi));
    double difference = normalizeAngle0to360(user - stepDirection);
    // Takes the shorter way round, so the result lies in 0 to 180: a user at 350 and a step
    // direction of 20 give 330, which becomes 30.
    if (difference >= 180) difference = 360 - difference;
    headingOffset_ = difference;
}

void OVRouteController::orientationTimerTicked() {
    const double threshold = orientationWarningThreshold();
    const double delay = orientationWarningDelay();
    // A warning is raised or withdrawn once its condition has lasted longer than the delay. With
    // the defaults of 90 degrees and 5 s, an offset of 120 is noted on one tick and reported on
    // the first tick more than 5 s later; exactly 90 counts as on course.
    if (headingOffset_ > threshold) {
        // A new deviation voids time already spent on course, so a return has to last the full
        // delay without a break.
        onCourseTime_.reset();
        if (!offCourseTime_) {
            offCourseTime_ = foundation::Date::now();
        } else if (secondsSince(offCourseTime_) > delay && !shouldReorient_) {
            shouldReorient_ = true;
            notifyObservers(
                [&](OVRouteControllerObserver& observer) { observer.routeControllerUserDisorientedFromRoute(*this); });
        }
        return;
    }
    offCourseTime_.reset();
    // Without a standing warning there is nothing to withdraw, so the return is not timed.
    if (!shouldReorient_) return;
    if (!onCourseTime_) {
        onCourseTime_ = foundation::Date::now();
    } else if (secondsSince(onCourseTime_) > delay) {
        shouldReorient_ = false;
        notifyObservers(
            [&](OVRouteControllerObserver& observer) { observer.routeControllerUserReorientedToRoute(*this); });
    }
}
