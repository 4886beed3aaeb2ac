/*
 * Turns the platform's region crossings into timestamped points in a series. Both delegate
 * callbacks lead to record(), which drops regions that are not beacon regions, appends the point
 * and then notifies the observers, so an observer finds the new event already in the series.
 */
#include "Classes/Location/OVBeaconEventRecorder.h"

#include "Classes/Location/OVBeaconRegionEvent.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Location/BeaconRegion.h"

std::shared_ptr<OVBeaconEventRecorder> OVBeaconEventRecorder::create() {
    foundation::assertMainThread();
    std::shared_ptr<OVBeaconEventRecorder> recorder(new OVBeaconEventRecorder());
    // Done here and not in the constructor, because a weak reference to the recorder needs a
    // shared_ptr that already owns it.
    recorder->locationManager_->setDelegate(recorder->weakSelf<OVBeaconEventRecorder>());
    return recorder;
}

OVBeaconEventRecorder::OVBeaconEventRecorder()
    : timeSeries_(std::make_shared<OVTimeSeries>()), locationManager_(std::make_shared<location::LocationManager>()) {}

// locationManager() hands out shared ownership, so the manager can outlive the recorder and must
// not keep it as delegate.
OVBeaconEventRecorder::~OVBeaconEventRecorder() { locationManager_->setDelegate({}); }

void OVBeaconEventRecorder::addObserver(const std::shared_ptr<OVBeaconEventRecorderObserver>& observer) {
    foundation::assertMainThread();
    observers_ = ov_arrayByAddingPointer(observers_, observer);
}

void OVBeaconEventRecorder::removeObserver(const OVBeaconEventRecorderObserver* observer) {
    foundation::assertMainThread();
    observers_ = ov_arrayByRemovingPointer(observers_, observer);
}

void OVBeaconEventRecorder::locationManagerDidEnterRegion(location::LocationManager& /*manager*/,
                                                          const location::RegionPtr& region) {
    foundation::assertMainThread();
    record(region, true);
}

void OVBeaconEventRecorder::locationManagerDidExitRegion(location::LocationManager& /*manager*/,
                                                         const location::RegionPtr& region) {
    foundation::assertMainThread();
    record(region, false);
}

void OVBeaconEventRecorder::record(const location::RegionPtr& region, bool enter) {
    auto beaconRegion = std::dynamic_pointer_cast<location::BeaconRegion>(region);
    // A null region ends here too, since casting a null pointer gives null.
    if (!beaconRegion) return;
    timeSeries_->addDataPoint(
        std::make_shared<OVBeaconRegionEvent>(foundation::Clock::current()->uptime(), std::move(beaconRegion), enter));
    // Iterates over a copy, so an observer may add or remove observers during its callback. Such
    // changes count from the next event on; one removed midway is still told of this event if it
    // is alive.
    const auto observers = observers_;
    for (const auto& entry : observers)
        if (const auto observer = entry.lock()) observer->beaconEventRecorder(*this, timeSeries_);
}
