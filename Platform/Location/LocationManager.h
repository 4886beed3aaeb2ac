#pragma once

#include "Platform/Foundation/Object.h"
#include "Platform/Location/AuthorizationStatus.h"
#include "Platform/Location/Beacon.h"
#include "Platform/Location/BeaconRegion.h"
#include "Platform/Location/Heading.h"
#include "Platform/Location/Location.h"
#include "Platform/Location/LocationManagerDelegate.h"
#include "Platform/Location/Region.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace location {

// Desired accuracies of location updates, in metres; the two negative
// values ask for the best the device can do.
inline constexpr double LocationAccuracyBestForNavigation = -2;
inline constexpr double LocationAccuracyBest = -1;
inline constexpr double LocationAccuracyNearestTenMeters = 10;
inline constexpr double LocationAccuracyHundredMeters = 100;
inline constexpr double LocationAccuracyKilometer = 1000;
inline constexpr double LocationAccuracyThreeKilometers = 3000;

// The application's access to the device's location services: beacon
// ranging, region monitoring, compass headings and position fixes.
//
// The device is the installed location::Environment: it answers for the
// authorization status and the heading hardware, keeps the application's
// monitored regions, hears beacons, crossings, headings and fixes, and
// records every request made here. A manager is used on the main thread and
// reports to its delegate (held weakly) on the main queue. Ranging, headings
// and location updates run per manager and end when it is destroyed; region
// monitoring belongs to the application and outlives the manager that
// started it. Create managers with std::make_shared.
class LocationManager : public foundation::Object {
public:
    LocationManager();
    ~LocationManager() override;

    // The application's authorization, the same for every manager.
    static AuthorizationStatus authorizationStatus();
    // Whether the device has a compass.
    static bool headingAvailable();

    std::shared_ptr<LocationManagerDelegate> delegate() const { return delegate_.lock(); }
    // Setting a delegate makes the manager report the current authorization
    // status to it, as the platform does; an empty pointer ({}) clears it.
    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate);

    // Ask the user, when the status is not determined yet; the answer comes
    // as an authorization change.
    void requestWhenInUseAuthorization();
    void requestAlwaysAuthorization();

    // Ranging: about once a second, the beacons of the region heard in that
    // second, while the application is authorized. Regions are told apart
    // by identifier.
    void startRangingBeaconsInRegion(const BeaconRegionPtr& region);
    void stopRangingBeaconsInRegion(const BeaconRegionPtr& region);
    std::vector<BeaconRegionPtr> rangedRegions() const;

    // Region monitoring of the application (at most 20 regions; a region
    // beyond that fails with ErrorRegionMonitoringFailure). A region with the
    // identifier of a monitored one replaces it.
    void startMonitoringForRegion(const RegionPtr& region);
    void stopMonitoringForRegion(const RegionPtr& region);
    // Reports the region's state to the delegate.
    void requestStateForRegion(const RegionPtr& region);
    // Copies of the application's monitored regions, whoever started them,
    // in the order they were started.
    std::vector<RegionPtr> monitoredRegions() const;

    void startUpdatingHeading();
    void stopUpdatingHeading();
    // The latest heading delivered to this manager, or nullptr.
    HeadingPtr heading() const { return heading_; }

    double desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    // While authorized, each fix; when access is denied or restricted the
    // delegate hears ErrorDenied instead.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    // The latest fix delivered to this manager, or nullptr.
    LocationPtr location() const { return location_; }

private:
    friend class Environment;

    // Calls fn(LocationManager&) for every live manager that was ever set
    // up (delegate set or updates started). Main thread.
    static void forEachManager(const std::function<void(LocationManager&)>& fn);
    void enroll();
    // Queues fn(delegate) on the main queue for as long as this manager and
    // its delegate live.
    void notifyDelegate(std::function<void(LocationManager&, LocationManagerDelegate&)> fn);

    // Deliveries from the environment, on the main thread.
    void receiveRangedBeacons(const std::vector<BeaconPtr>& beacons);
    void receiveHeading(const HeadingPtr& heading);
    void receiveLocation(const LocationPtr& location);
    void receiveAuthorizationStatus(AuthorizationStatus status);
    // Tells the delegate a status it has not been told yet.
    void reportAuthorizationStatus(AuthorizationStatus status);
    void receiveRegionCrossing(const RegionPtr& region, bool entered);
    void receiveMonitoringFailure(const RegionPtr& region, const foundation::ErrorPtr& error);

    std::weak_ptr<LocationManagerDelegate> delegate_;
    // The status the current delegate was last told (main thread only): a
    // change made just before the delegate was set is reported once.
    std::optional<AuthorizationStatus> reportedStatus_;
    std::vector<BeaconRegionPtr> rangedRegions_;
    bool updatingHeading_ = false;
    bool updatingLocation_ = false;
    double desiredAccuracy_ = LocationAccuracyBest;
    HeadingPtr heading_;
    LocationPtr location_;
};

using LocationManagerPtr = std::shared_ptr<LocationManager>;

} // namespace location
