/*
 * Turns motion samples into stored points and passes them on to observers. The observer list
 * drives everything: adding or removing an observer calls setMonitoring, which starts or stops the
 * motion and heading services together. Samples then arrive on the main queue in deliver, which
 * pairs each with the current heading, stores it and notifies. The flag monitoring_ guards both
 * ends, against double starts and late deliveries.
 */
#include "Classes/Location/OVAccelerationRecorder.h"

#include "Classes/Location/OVDeviceMotion.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Motion/AttitudeReferenceFrame.h"

std::shared_ptr<OVAccelerationRecorder> OVAccelerationRecorder::create() {
    foundation::assertMainThread();
    return std::shared_ptr<OVAccelerationRecorder>(new OVAccelerationRecorder());
}

OVAccelerationRecorder::OVAccelerationRecorder()
    : timeSeries_(std::make_shared<OVTimeSeries>()), motionManager_(std::make_shared<motion::MotionManager>()),
      locationManager_(std::make_shared<location::LocationManager>()) {
    motionManager_->setDeviceMotionUpdateInterval(DeviceMotionUpdateInterval);
}

OVAccelerationRecorder::~OVAccelerationRecorder() {
    if (monitoring_) {
        motionManager_->stopDeviceMotionUpdates();
        locationManager_->stopUpdatingHeading();
    }
}

void OVAccelerationRecorder::setMonitoring(bool monitoring) {
    foundation::assertMainThread();
    if (monitoring == monitoring_) return;
    monitoring_ = monitoring;
    if (monitoring) {
        // Headings start before motion, so that even early samples may find one.
        locationManager_->startUpdatingHeading();
        motionManager_->startDeviceMotionUpdates(
            motion::AttitudeReferenceFrame::XTrueNorthZVertical, foundation::OperationQueue::mainQueue(),
            [weakSelf = weakSelf<OVAccelerationRecorder>()](const std::shared_ptr<const motion::DeviceMotion>& sample,
                                                            const foundation::ErrorPtr& error) {
                // The weak pointer lets the recorder be destroyed while updates run; the
                // destructor then stops both services.
                if (const auto self = weakSelf.lock()) self->deliver(sample, error);
            });
    } else {
        motionManager_->stopDeviceMotionUpdates();
        // The heading is read only while samples arrive.
        locationManager_->stopUpdatingHeading();
    }
}

void OVAccelerationRecorder::addObserver(const std::shared_ptr<OVAccelerationRecorderObserver>& observer) {
    foundation::assertMainThread();
    observers_ = ov_arrayByAddingPointer(observers_, observer);
    setMonitoring(!observers_.empty());
}

void OVAccelerationRecorder::removeObserver(const OVAccelerationRecorderObserver* observer) {
    foundation::assertMainThread();
    observers_ = ov_arrayByRemovingPointer(observers_, observer);
    // An observer added twice must be removed twice before recording stops. Released observers
    // leave the list only when it is rebuilt, so a release alone does not stop the updates.
    setMonitoring(!observers_.empty());
}

void OVAccelerationRecorder::deliver(const std::shared_ptr<const motion::DeviceMotion>& sample,
                                     const foundation::ErrorPtr& error) {
    // A sample already queued when monitoring stopped may still arrive, and must not enter the
    // series.
    if (!monitoring_) return;
    if (error) {
        // The loop runs over a copy, because an observer may add or remove observers while it is
        // being called. Such a change takes effect from the next delivery.
        const auto observers = observers_;
        for (const auto& entry : observers)
            if (const auto observer = entry.lock()) observer->accelerationRecorder(*this, error);
        return;
    }
    if (!sample) return;
    // At one sample each 0.05 s, the 60 s window holds about 1200 points.
    timeSeries_->addDataPoint(std::make_shared<OVDeviceMotion>(*sample, locationManager_->heading()));
    const auto observers = observers_;
    for (const auto& entry : observers)
        if (const auto observer = entry.lock()) observer->accelerationRecorder(*this, timeSeries_);
}
