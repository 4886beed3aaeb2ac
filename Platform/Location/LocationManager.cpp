/*
 * Keeps each manager's ranging, heading and location state, passes its requests to the installed
 * environment and hands deliveries to its delegate. Calls that start something first enroll the
 * manager in a process-wide weak list, because forEachManager reaches enrolled managers only, and
 * then record the request. What a manager reports in response to its own calls goes through
 * notifyDelegate and the main queue, while the receive methods call the delegate directly.
 * Monitored regions are kept by the environment, not here. The fields have no lock, so managers
 * must stay on the main thread.
 */
#include "Platform/Location/LocationManager.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/WeakList.h"
#include "Platform/Location/Environment.h"
#include "Platform/Location/LocationError.h"

#include <algorithm>

namespace location {

namespace {

// Every manager that was set up, process-wide: the device reaches the
// application's managers through it, whichever environment is installed.
foundation::WeakList<LocationManager>& managers() {
    // Allocated once and never deleted, so the list stays usable while other static objects are
    // destroyed at exit.
    static auto* list = new foundation::WeakList<LocationManager>();
    return *list;
}

bool regionHasBeacon(const BeaconRegion& region, const Beacon& beacon) {
    // A major or minor the region leaves unset matches any value: a region with major 1 and no
    // minor accepts beacon 1/7 but not 2/7.
    return beacon.proximityUUID() == region.proximityUUID() && (!region.major() || *region.major() == beacon.major()) &&
           (!region.minor() || *region.minor() == beacon.minor());
}

} // namespace

LocationManager::LocationManager() = default;

LocationManager::~LocationManager() = default;

AuthorizationStatus LocationManager::authorizationStatus() { return Environment::shared()->authorizationStatus(); }

bool LocationManager::headingAvailable() { return Environment::shared()->headingAvailable(); }

void LocationManager::setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) {
    delegate_ = std::move(delegate);
    // Forgetting the last report lets the new delegate hear the status even when its predecessor
    // was already told the same one.
    reportedStatus_.reset();
    enroll();
    if (delegate_.expired()) return;
    // The status is read when the block runs, not now, so a change made in between is reported
    // with its newest value.
    notifyDelegate([](LocationManager& manager, LocationManagerDelegate&) {
        manager.reportAuthorizationStatus(authorizationStatus());
    });
}

void LocationManager::requestWhenInUseAuthorization() {
    enroll();
    auto environment = Environment::shared();
    environment->record({Environment::RequestKind::RequestWhenInUseAuthorization, this});
    // Recorded before it is answered; false means that only when-in-use access was asked for.
    environment->answerAuthorizationRequest(false);
}

void LocationManager::requestAlwaysAuthorization() {
    enroll();
    auto environment = Environment::shared();
    environment->record({Environment::RequestKind::RequestAlwaysAuthorization, this});
    environment->answerAuthorizationRequest(true);
}

void LocationManager::startRangingBeaconsInRegion(const BeaconRegionPtr& region) {
    if (!region) return;
    enroll();
    Environment::shared()->record({Environment::RequestKind::StartRangingBeacons, this, region->identifier()});
    // The copy shields the ranged list from later changes to the caller's region. The cast relies
    // on copy() returning the same kind of region.
    auto copy = std::static_pointer_cast<BeaconRegion>(region->copy());
    auto same =
        std::ranges::find_if(rangedRegions_, [&](const auto& r) { return r->identifier() == copy->identifier(); });
    // A region with a known identifier is replaced in place and keeps its position in the delivery
    // order; a new one goes last.
    if (same != rangedRegions_.end()) {
        *same = std::move(copy);
    } else {
        rangedRegions_.push_back(std::move(copy));
    }
}

void LocationManager::stopRangingBeaconsInRegion(const BeaconRegionPtr& region) {
    if (!region) return;
    // The request is recorded even when no such region is ranged; the erase then removes nothing.
    Environment::shared()->record({Environment::RequestKind::StopRangingBeacons, this, region->identifier()});
    std::erase_if(rangedRegions_, [&](const auto& r) { return r->identifier() == region->identifier(); });
}

std::vector<BeaconRegionPtr> LocationManager::rangedRegions() const {
    std::vector<BeaconRegionPtr> copies;
    for (const auto& region : rangedRegions_) copies.push_back(std::static_pointer_cast<BeaconRegion>(region->copy()));
    return copies;
}

void LocationManager::startMonitoringForRegion(const RegionPtr& region) {
    if (!region) return;
    enroll();
    auto environment = Environment::shared();
    environment->record({Environment::RequestKind::StartMonitoring, this, region->identifier()});
    auto copy = region->copy();
    // Monitoring is refused when the environment's limit is reached. Only this manager's delegate
    // is told, after this call has returned.
    if (!environment->startMonitoring(copy)) {
        notifyDelegate([copy](LocationManager& manager, LocationManagerDelegate& delegate) {
            delegate.locationManagerMonitoringDidFailForRegion(manager, copy, makeError(ErrorRegionMonitoringFailure));
        });
    }
}

void LocationManager::stopMonitoringForRegion(const RegionPtr& region) {
    if (!region) return;
    auto environment = Environment::shared();
    environment->record({Environment::RequestKind::StopMonitoring, this, region->identifier()});
    // Removes the region for the whole application, whichever manager started it.
    environment->stopMonitoring(region->identifier());
}

void LocationManager::requestStateForRegion(const RegionPtr& region) {
    if (!region) return;
    enroll();
    Environment::shared()->record({Environment::RequestKind::RequestState, this, region->identifier()});
    // The region is copied now but its state is looked up when the block runs, so a crossing
    // recorded in between shows in the answer.
    notifyDelegate([copy = region->copy()](LocationManager& manager, LocationManagerDelegate& delegate) {
        delegate.locationManagerDidDetermineState(manager, Environment::shared()->stateForRegion(copy->identifier()),
                                                  copy);
    });
}

std::vector<RegionPtr> LocationManager::monitoredRegions() const { return Environment::shared()->monitoredRegions(); }

void LocationManager::startUpdatingHeading() {
    enroll();
    Environment::shared()->record({Environment::RequestKind::StartUpdatingHeading, this});
    updatingHeading_ = true;
}

void LocationManager::stopUpdatingHeading() {
    Environment::shared()->record({Environment::RequestKind::StopUpdatingHeading, this});
    // The last heading is kept, so heading() still returns it after the stop.
    updatingHeading_ = false;
}

void LocationManager::startUpdatingLocation() {
    enroll();
    // Logs the accuracy set at this moment; a later setDesiredAccuracy adds no request of its own.
    Environment::shared()->record({Environment::RequestKind::StartUpdatingLocation, this, {}, desiredAccuracy_});
    // Stays set even when access is denied below, so fixes can arrive after a later grant without
    // another start.
    updatingLocation_ = true;
    const auto status = authorizationStatus();
    if (status == AuthorizationStatus::Denied || status == AuthorizationStatus::Restricted) {
        notifyDelegate([](LocationManager& manager, LocationManagerDelegate& delegate) {
            delegate.locationManagerDidFailWithError(manager, makeError(ErrorDenied));
        });
    }
}

void LocationManager::stopUpdatingLocation() {
    Environment::shared()->record({Environment::RequestKind::StopUpdatingLocation, this});
    updatingLocation_ = false;
}

// MARK: - Deliveries

void LocationManager::forEachManager(const std::function<void(LocationManager&)>& fn) {
    managers().forEach([&](const std::shared_ptr<LocationManager>& manager) { fn(*manager); });
}

// sharedSelf needs a manager already owned by a shared_ptr, so this cannot be called from the
// constructor.
void LocationManager::enroll() { managers().add(sharedSelf<LocationManager>()); }

void LocationManager::notifyDelegate(std::function<void(LocationManager&, LocationManagerDelegate&)> fn) {
    // The weak capture keeps a queued report from prolonging the manager's life. The delegate is
    // looked up when the block runs, so one set in the meantime receives the report.
    foundation::DispatchQueue::main()->async([weakSelf = weakSelf<LocationManager>(), fn = std::move(fn)] {
        const auto self = weakSelf.lock();
        if (!self) return;
        if (const auto delegate = self->delegate()) fn(*self, *delegate);
    });
}

void LocationManager::receiveRangedBeacons(const std::vector<BeaconPtr>& beacons) {
    // Iterates over a copy because a delegate may start or stop ranging in its callback, which
    // would invalidate iterators into rangedRegions_.
    const auto regions = rangedRegions_;
    for (const auto& region : regions) {
        // Compares pointers, not identifiers: a region stopped or replaced by an earlier callback
        // in this loop is skipped, and its replacement waits for the next delivery.
        const bool stillRanged = std::ranges::any_of(rangedRegions_, [&](const auto& r) { return r == region; });
        const auto delegate = this->delegate();
        if (!stillRanged || !delegate) continue;
        std::vector<BeaconPtr> heard;
        std::ranges::copy_if(beacons, std::back_inserter(heard),
                             [&](const BeaconPtr& beacon) { return beacon && regionHasBeacon(*region, *beacon); });
        // Called even when no beacon matched, so the delegate learns that the region is empty.
        delegate->locationManagerDidRangeBeacons(*this, heard, region);
    }
}

void LocationManager::receiveHeading(const HeadingPtr& heading) {
    if (!updatingHeading_) return;
    // Stored before the callback, and without a delegate too, so heading() already returns the new
    // reading inside the callback.
    heading_ = heading;
    if (const auto delegate = this->delegate()) delegate->locationManagerDidUpdateHeading(*this, heading);
}

void LocationManager::receiveLocation(const LocationPtr& location) {
    if (!updatingLocation_) return;
    location_ = location;
    if (const auto delegate = this->delegate()) delegate->locationManagerDidUpdateLocations(*this, {location});
}

void LocationManager::receiveAuthorizationStatus(AuthorizationStatus status) { reportAuthorizationStatus(status); }

void LocationManager::reportAuthorizationStatus(AuthorizationStatus status) {
    const auto delegate = this->delegate();
    // An empty reportedStatus_ equals no status, so the first report to a delegate passes. When a
    // status change and the report queued by setDelegate carry the same value, the second is
    // dropped.
    if (!delegate || reportedStatus_ == status) return;
    // Set before the callback, so that a delegate calling setDelegate there does not have its
    // reset overwritten.
    reportedStatus_ = status;
    delegate->locationManagerDidChangeAuthorizationStatus(*this, status);
}

void LocationManager::receiveRegionCrossing(const RegionPtr& region, bool entered) {
    const auto delegate = this->delegate();
    if (!delegate) return;
    // The state comes first and ignores the notify flags, which gate only the entry and exit
    // calls. With notifyOnExit false, leaving reports Outside and nothing more.
    delegate->locationManagerDidDetermineState(*this, entered ? RegionState::Inside : RegionState::Outside, region);
    if (entered && region->notifyOnEntry()) delegate->locationManagerDidEnterRegion(*this, region);
    if (!entered && region->notifyOnExit()) delegate->locationManagerDidExitRegion(*this, region);
}

void LocationManager::receiveMonitoringFailure(const RegionPtr& region, const foundation::ErrorPtr& error) {
    if (const auto delegate = this->delegate())
        delegate->locationManagerMonitoringDidFailForRegion(*this, region, error);
}

} // namespace location
