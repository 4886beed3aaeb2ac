/*
 * Ranges one beacon region through a location manager and hands the resulting series to weakly
 * held observers. Adding or removing an observer drives setMonitoring(), which creates or drops
 * the manager. Ranging callbacks append readings to the series and end in notifyUpdate();
 * authorization callbacks store or clear the error that blocks those updates. A mutex guards the
 * registry's map, while a recorder's own state relies on the main thread.
 */
#include "Classes/Location/OVBeaconRecorder.h"

#include "Classes/Core/Helpers/ErrorHelpers.h"
#include "Classes/Location/OVAuthorization.h"
#include "Classes/Location/OVBeaconReading.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/MainThread.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

namespace {

// A placemark's offset as the reading's whole decibels, truncated toward
// zero; values that are not finite count as none, huge ones are bounded.
std::int64_t wholeDecibels(double offset) {
    // Checked first, since converting NaN to an integer is undefined. Finite values lose their
    // fraction: 2.9 becomes 2 and -2.9 becomes -2.
    if (!std::isfinite(offset)) return 0;
    constexpr double bound = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(std::trunc(std::clamp(offset, -bound, bound)));
}

} // namespace

std::shared_ptr<OVBeaconRecorder> OVBeaconRecorder::sharedRecorderWithRegion(const location::BeaconRegionPtr& region) {
    if (!region) return nullptr;
    return Registry::shared()->recorderWithRegion(region);
}

std::shared_ptr<OVBeaconRecorder>
OVBeaconRecorder::Registry::recorderWithRegion(const location::BeaconRegionPtr& region) {
    if (!region) return nullptr;
    foundation::MutexLock lock(mutex_);
    // For a new identifier operator[] inserts a null entry, which is filled under the same lock.
    // The recorder keeps the region of that first request, also for later regions with an equal
    // identifier.
    auto& recorder = recorders_[region->identifier()];
    if (!recorder) recorder = create(region);
    return recorder;
}

std::shared_ptr<OVBeaconRecorder> OVBeaconRecorder::create(location::BeaconRegionPtr region) {
    foundation::assertMainThread();
    if (!region) return nullptr;
    // Uses plain new because std::make_shared cannot reach the private constructor.
    return std::shared_ptr<OVBeaconRecorder>(new OVBeaconRecorder(std::move(region)));
}

OVBeaconRecorder::OVBeaconRecorder(location::BeaconRegionPtr region)
    : region_(std::move(region)), timeSeries_(std::make_shared<OVTimeSeries>()) {}

OVBeaconRecorder::~OVBeaconRecorder() {
    if (locationManager_) {
        locationManager_->stopRangingBeaconsInRegion(region_);
        locationManager_->setDelegate({});
    }
}

void OVBeaconRecorder::setRSSIOffsetProvider(std::weak_ptr<OVBeaconRSSIOffsetProvider> provider) {
    foundation::assertMainThread();
    rssiOffsetProvider_ = std::move(provider);
}

void OVBeaconRecorder::addObserver(const std::shared_ptr<OVBeaconRecorderObserver>& observer) {
    foundation::assertMainThread();
    // The observer is listed before ranging starts, so the first callback already finds it.
    observers_ = ov_arrayByAddingPointer(observers_, observer);
    setMonitoring(!observers_.empty());
    if (const auto standing = error(); standing && observer) observer->beaconRecorder(*this, standing);
}

void OVBeaconRecorder::removeObserver(const OVBeaconRecorderObserver* observer) {
    foundation::assertMainThread();
    observers_ = ov_arrayByRemovingPointer(observers_, observer);
    setMonitoring(!observers_.empty());
}

void OVBeaconRecorder::setMonitoring(bool monitoring) {
    foundation::assertMainThread();
    if (monitoring == monitoring_) return;
    monitoring_ = monitoring;
    if (monitoring) {
        // The manager is stored before its delegate is set, since the authorization callback
        // ignores a manager other than locationManager_. The delegate is passed weakly, so
        // recorder and manager do not keep each other alive.
        locationManager_ = std::make_shared<location::LocationManager>();
        locationManager_->setDelegate(weakSelf<OVBeaconRecorder>());
        locationManager_->startRangingBeaconsInRegion(region_);
    } else {
        // The series and authorizationError_ stay as they are, so an observer added later still
        // hears a standing error.
        locationManager_->stopRangingBeaconsInRegion(region_);
        locationManager_->setDelegate({});
        locationManager_ = nullptr;
    }
}

void OVBeaconRecorder::locationManagerDidRangeBeacons(location::LocationManager& /*manager*/,
                                                      const std::vector<location::BeaconPtr>& beacons,
                                                      const location::BeaconRegionPtr& region) {
    foundation::assertMainThread();
    if (!monitoring_ || !region || region->identifier() != region_->identifier()) return;
    // Locked once, which keeps the provider alive for the whole batch. All readings of the batch
    // also share one timestamp.
    const auto offsets = rssiOffsetProvider_.lock();
    const double now = foundation::Clock::current()->uptime();
    for (const auto& beacon : beacons) {
        if (!beacon) continue;
        auto reading = std::make_shared<OVBeaconReading>();
        reading->setMajor(beacon->major());
        reading->setMinor(beacon->minor());
        reading->setProximityUUID(beacon->proximityUUID());
        reading->setRssi(beacon->rssi());
        reading->setTimestamp(now);
        if (offsets) {
            // Major and minor must already be set here, because majorMinorNumber() packs them from
            // the reading.
            if (const auto offset = offsets->rssiOffsetForBeacon(beacon->proximityUUID(), reading->majorMinorNumber()))
                reading->setRssiOffset(wholeDecibels(*offset));
        }
        timeSeries_->addDataPoint(reading);
    }
    notifyUpdate();
}

void OVBeaconRecorder::locationManagerDidChangeAuthorizationStatus(location::LocationManager& manager,
                                                                   location::AuthorizationStatus status) {
    foundation::assertMainThread();
    // Drops a late report from a manager that has been replaced by switching ranging off and on.
    if (!monitoring_ || &manager != locationManager_.get()) return;
    // Throws out of the callback when the host declares no usage description.
    OVHandleAuthorizationStatus(locationManager_, status, &authorizationError_);
    // A cleared error is not announced; updates simply resume with the next ranging callback.
    if (authorizationError_) notifyError(authorizationError_);
}

void OVBeaconRecorder::notifyUpdate() {
    if (!monitoring_ || error()) return;
    // Iterates over a copy, because an observer may add or remove observers in its callback, which
    // replaces observers_. One removed during the pass is still called if it is alive.
    const auto observers = observers_;
    for (const auto& entry : observers)
        if (const auto observer = entry.lock()) observer->beaconRecorder(*this, timeSeries_);
}

void OVBeaconRecorder::notifyError(const foundation::ErrorPtr& error) {
    const auto observers = observers_;
    for (const auto& entry : observers)
        if (const auto observer = entry.lock()) observer->beaconRecorder(*this, error);
}
