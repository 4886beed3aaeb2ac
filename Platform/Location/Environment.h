#pragma once

#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Foundation/RequestLog.h"
#include "Platform/Location/AuthorizationStatus.h"
#include "Platform/Location/Beacon.h"
#include "Platform/Location/BeaconRegion.h"
#include "Platform/Location/Heading.h"
#include "Platform/Location/Location.h"
#include "Platform/Location/LocationError.h"
#include "Platform/Location/Region.h"
#include "Platform/Location/RegionState.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace location {

class LocationManager;

// The device's side of the location services, which the host installs: the
// user's authorization, the compass hardware, the application's monitored
// regions and the device's place in them, and what the radio, the compass
// and the positioning hear. Tests and the demo drive it directly (or through
// a ScriptedSource); every request of a LocationManager is recorded here.
//
// Its inputs may come from any thread; what they cause reaches the managers'
// delegates on the main queue. Location data (ranged beacons, crossings,
// fixes) reaches managers only while the application is authorized;
// headings only while the device has a compass.
class Environment : public foundation::Object, public foundation::Installable<Environment> {
public:
    // How the user answers an authorization request made while the status
    // is not determined: not at all, allowing what was asked, or denying.
    enum class PromptAnswer { None, Allow, Deny };

    // What the application asked of the location services, in order.
    enum class RequestKind {
        RequestWhenInUseAuthorization,
        RequestAlwaysAuthorization,
        StartRangingBeacons,
        StopRangingBeacons,
        StartMonitoring,
        StopMonitoring,
        RequestState,
        StartUpdatingHeading,
        StopUpdatingHeading,
        StartUpdatingLocation,
        StopUpdatingLocation,
    };
    struct Request {
        RequestKind kind;
        // The manager that asked (for comparison only; it may be gone).
        const LocationManager* manager = nullptr;
        // The region of ranging, monitoring and state requests.
        std::string regionIdentifier;
        // The manager's desired accuracy, for StartUpdatingLocation.
        double desiredAccuracy = 0;
    };

    // Not determined, with a compass, no prompt answer.
    Environment();
    ~Environment() override;

    AuthorizationStatus authorizationStatus() const;
    // The user's choice in the settings: when it differs, every manager's
    // delegate hears the new status.
    void setAuthorizationStatus(AuthorizationStatus status);
    void setAuthorizationPromptAnswer(PromptAnswer answer);

    bool headingAvailable() const;
    void setHeadingAvailable(bool available);

    // The radio hears `beacons` now: each ranging manager gets, for each of
    // its regions, the beacons of that region (possibly none), in this order.
    void deliverRangedBeacons(std::vector<BeaconPtr> beacons);
    // The device crosses into (out of) the region with this identifier.
    // When the application monitors it, every manager's delegate hears the
    // new state and, where the region asks for it, the entry (exit).
    void enterRegion(const std::string& identifier);
    void exitRegion(const std::string& identifier);
    // Monitoring of the region fails: every manager's delegate is told.
    void failMonitoringForRegion(const std::string& identifier, ErrorCode code);
    // Where the device is relative to the region (Unknown until it crossed).
    RegionState stateForRegion(const std::string& identifier) const;
    // The compass reads `heading` now: every manager updating headings gets it.
    void deliverHeading(HeadingPtr heading);
    // A fix now: every manager updating locations gets it.
    void deliverLocation(LocationPtr location);

    std::vector<Request> requests() const { return requests_.requests(); }
    void clearRequests() { requests_.clear(); }
    // Copies of the application's monitored regions, in the order started.
    std::vector<RegionPtr> monitoredRegions() const;
    // Main thread: the identifiers of the regions that live managers range,
    // one entry per manager and region.
    std::vector<std::string> rangedRegionIdentifiers() const;
    // Main thread: how many live managers update headings (locations).
    std::size_t headingUpdaterCount() const;
    std::size_t locationUpdaterCount() const;

    // The most regions one application may monitor.
    static constexpr std::size_t MaximumMonitoredRegionCount = 20;

private:
    friend class LocationManager;

    void record(Request request) { requests_.record(std::move(request)); }
    // Adds or replaces by identifier; false when the limit is reached.
    bool startMonitoring(const RegionPtr& region);
    void stopMonitoring(const std::string& identifier);
    RegionPtr monitoredRegion(const std::string& identifier) const;
    // The user's answer to a request, when the status is not determined.
    void answerAuthorizationRequest(bool always);
    void crossRegion(const std::string& identifier, bool entered);
    // Runs fn on the main queue, keeping the environment alive.
    void onMain(std::function<void(Environment&)> fn);

    mutable foundation::Mutex mutex_;
    AuthorizationStatus authorizationStatus_ GUARDED_BY(mutex_) = AuthorizationStatus::NotDetermined;
    PromptAnswer promptAnswer_ GUARDED_BY(mutex_) = PromptAnswer::None;
    bool headingAvailable_ GUARDED_BY(mutex_) = true;
    std::vector<RegionPtr> monitoredRegions_ GUARDED_BY(mutex_);
    std::map<std::string, RegionState> regionStates_ GUARDED_BY(mutex_);
    foundation::RequestLog<Request> requests_;
};

using EnvironmentPtr = std::shared_ptr<Environment>;

} // namespace location
