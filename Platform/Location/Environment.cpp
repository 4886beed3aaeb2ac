/*
 * Keeps the process's simulated location state and passes inputs on to the location managers. An
 * input is queued on the main queue, where a block offers it to each manager that
 * LocationManager::forEachManager visits. Authorization or heading availability is checked when
 * that block runs, not when the input arrives. The state is guarded by mutex_, which is released
 * before anything is queued, so managers can call back into the environment.
 */
#include "Platform/Location/Environment.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Location/LocationManager.h"

#include <algorithm>

namespace location {

Environment::Environment() = default;

Environment::~Environment() = default;

// MARK: - Authorization and hardware

AuthorizationStatus Environment::authorizationStatus() const {
    foundation::MutexLock lock(mutex_);
    return authorizationStatus_;
}

void Environment::setAuthorizationStatus(AuthorizationStatus status) {
    {
        foundation::MutexLock lock(mutex_);
        // Setting the current status again notifies no one.
        if (authorizationStatus_ == status) return;
        authorizationStatus_ = status;
    }
    // The block carries the status by value, so managers hear of each change even if another
    // follows before it runs.
    onMain([status](Environment&) {
        LocationManager::forEachManager(
            [status](LocationManager& manager) { manager.receiveAuthorizationStatus(status); });
    });
}

void Environment::setAuthorizationPromptAnswer(PromptAnswer answer) {
    foundation::MutexLock lock(mutex_);
    promptAnswer_ = answer;
}

void Environment::answerAuthorizationRequest(bool always) {
    AuthorizationStatus answer;
    {
        foundation::MutexLock lock(mutex_);
        // A request counts only while the status is undetermined and an answer has been chosen;
        // otherwise it changes nothing.
        if (authorizationStatus_ != AuthorizationStatus::NotDetermined || promptAnswer_ == PromptAnswer::None) return;
        // A denial wins whatever was asked for; any other answer grants the kind of access
        // requested.
        answer = promptAnswer_ == PromptAnswer::Deny ? AuthorizationStatus::Denied
                 : always                            ? AuthorizationStatus::AuthorizedAlways
                                                     : AuthorizationStatus::AuthorizedWhenInUse;
    }
    // Takes mutex_ itself, so the lock above has to be released first.
    setAuthorizationStatus(answer);
}

bool Environment::headingAvailable() const {
    foundation::MutexLock lock(mutex_);
    return headingAvailable_;
}

void Environment::setHeadingAvailable(bool available) {
    foundation::MutexLock lock(mutex_);
    headingAvailable_ = available;
}

// MARK: - Inputs

void Environment::deliverRangedBeacons(std::vector<BeaconPtr> beacons) {
    onMain([beacons = std::move(beacons)](Environment& environment) {
        // Beacons queued while authorized are dropped if the status has been withdrawn by the time
        // this runs.
        if (!isAuthorized(environment.authorizationStatus())) return;
        LocationManager::forEachManager([&](LocationManager& manager) { manager.receiveRangedBeacons(beacons); });
    });
}

void Environment::enterRegion(const std::string& identifier) { crossRegion(identifier, true); }

void Environment::exitRegion(const std::string& identifier) { crossRegion(identifier, false); }

void Environment::crossRegion(const std::string& identifier, bool entered) {
    {
        foundation::MutexLock lock(mutex_);
        // Recorded even when the region is not monitored or access is denied, so stateForRegion
        // reports the latest crossing regardless.
        regionStates_[identifier] = entered ? RegionState::Inside : RegionState::Outside;
    }
    // The copy is taken at the time of the call, so stopping or replacing the region later does
    // not alter what the queued block delivers.
    const auto region = monitoredRegion(identifier);
    if (!region) return;
    onMain([region, entered](Environment& environment) {
        if (!isAuthorized(environment.authorizationStatus())) return;
        LocationManager::forEachManager(
            [&](LocationManager& manager) { manager.receiveRegionCrossing(region, entered); });
    });
}

void Environment::failMonitoringForRegion(const std::string& identifier, ErrorCode code) {
    const auto region = monitoredRegion(identifier);
    if (!region) return;
    // Failures are passed on without an authorization check, unlike crossings.
    onMain([region, error = makeError(code)](Environment&) {
        LocationManager::forEachManager(
            [&](LocationManager& manager) { manager.receiveMonitoringFailure(region, error); });
    });
}

RegionState Environment::stateForRegion(const std::string& identifier) const {
    foundation::MutexLock lock(mutex_);
    const auto found = regionStates_.find(identifier);
    // A region that was never crossed is Unknown, even while it is monitored.
    return found == regionStates_.end() ? RegionState::Unknown : found->second;
}

void Environment::deliverHeading(HeadingPtr heading) {
    if (!heading) return;
    onMain([heading = std::move(heading)](Environment& environment) {
        // Headings depend on the hardware setting alone, not on the authorization status.
        if (!environment.headingAvailable()) return;
        LocationManager::forEachManager([&](LocationManager& manager) { manager.receiveHeading(heading); });
    });
}

void Environment::deliverLocation(LocationPtr location) {
    if (!location) return;
    onMain([location = std::move(location)](Environment& environment) {
        if (!isAuthorized(environment.authorizationStatus())) return;
        LocationManager::forEachManager([&](LocationManager& manager) { manager.receiveLocation(location); });
    });
}

void Environment::onMain(std::function<void(Environment&)> fn) {
    // The captured pointer keeps the environment alive until the block has run. Even a caller on
    // the main thread returns before managers are told.
    foundation::DispatchQueue::main()->async([self = sharedSelf<Environment>(), fn = std::move(fn)] { fn(*self); });
}

// MARK: - Monitored regions

bool Environment::startMonitoring(const RegionPtr& region) {
    foundation::MutexLock lock(mutex_);
    // Identifiers stay unique in the list: a region with a known identifier replaces the old one,
    // which works even when the list is full.
    auto same = std::ranges::find_if(monitoredRegions_,
                                     [&](const RegionPtr& r) { return r->identifier() == region->identifier(); });
    if (same != monitoredRegions_.end()) {
        *same = region;
        return true;
    }
    // Only a new identifier counts against the limit; false tells the caller that nothing was
    // added.
    if (monitoredRegions_.size() >= MaximumMonitoredRegionCount) return false;
    monitoredRegions_.push_back(region);
    return true;
}

void Environment::stopMonitoring(const std::string& identifier) {
    foundation::MutexLock lock(mutex_);
    // An unknown identifier changes nothing, and the recorded state of the region is kept.
    std::erase_if(monitoredRegions_, [&](const RegionPtr& r) { return r->identifier() == identifier; });
}

RegionPtr Environment::monitoredRegion(const std::string& identifier) const {
    foundation::MutexLock lock(mutex_);
    for (const auto& region : monitoredRegions_) {
        // Hands out a copy, so changes the receiver makes do not reach the monitored region.
        if (region->identifier() == identifier) return region->copy();
    }
    return nullptr;
}

std::vector<RegionPtr> Environment::monitoredRegions() const {
    foundation::MutexLock lock(mutex_);
    std::vector<RegionPtr> copies;
    for (const auto& region : monitoredRegions_) copies.push_back(region->copy());
    return copies;
}

// MARK: - Records

std::vector<std::string> Environment::rangedRegionIdentifiers() const {
    std::vector<std::string> identifiers;
    // Reads the managers directly instead of keeping a record, so a region ranged by two managers
    // is listed twice.
    LocationManager::forEachManager([&](LocationManager& manager) {
        for (const auto& region : manager.rangedRegions_) identifiers.push_back(region->identifier());
    });
    return identifiers;
}

std::size_t Environment::headingUpdaterCount() const {
    std::size_t count = 0;
    // Counts managers, not requests: one that is updating adds 1 however often it was started.
    LocationManager::forEachManager([&](LocationManager& manager) { count += manager.updatingHeading_ ? 1 : 0; });
    return count;
}

std::size_t Environment::locationUpdaterCount() const {
    std::size_t count = 0;
    LocationManager::forEachManager([&](LocationManager& manager) { count += manager.updatingLocation_ ? 1 : 0; });
    return count;
}

} // namespace location
