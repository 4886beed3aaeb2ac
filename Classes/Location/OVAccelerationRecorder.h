#pragma once

#include "Classes/Core/Helpers/PointerArrayOVHelpers.h"
#include "Classes/Location/OVAccelerationRecorderObserver.h"
#include "Classes/Location/OVTimeSeries.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Motion/DeviceMotion.h"
#include "Platform/Motion/MotionManager.h"

#include <memory>

// Records device motion at 20 samples a second, each sample with the latest
// compass heading, into one rolling 60 s series of OVDeviceMotion points,
// and tells its observers after every sample.
//
// The first observer starts recording and the removal of the last one
// stops it. The series is kept across stops and starts, so the last window
// can still be read after a stop. Main thread only.
//
// One recorder is installed for the process (made by create() until a host
// installs another); a test installs a fresh one with OVAccelerationRecorder::Scope.
class OVAccelerationRecorder : public foundation::Object, public foundation::Installable<OVAccelerationRecorder> {
public:
    static constexpr double DeviceMotionUpdateInterval = 0.05;

    // The installed recorder.
    static std::shared_ptr<OVAccelerationRecorder> sharedRecorder() { return shared(); }
    // A recorder of its own, not monitoring, with an empty series.
    static std::shared_ptr<OVAccelerationRecorder> create();
    // What Installable makes: create().
    static std::shared_ptr<OVAccelerationRecorder> makeInstalledDefault() { return create(); }
    ~OVAccelerationRecorder() override;
    OVAccelerationRecorder(const OVAccelerationRecorder&) = delete;
    OVAccelerationRecorder& operator=(const OVAccelerationRecorder&) = delete;

    // Whether motion updates run. Setting the value the recorder already
    // has does nothing; observers normally leave it to addObserver and
    // removeObserver.
    bool monitoring() const { return monitoring_; }
    void setMonitoring(bool monitoring);

    // The recorded samples (60 s window), the same series for the recorder's
    // whole life.
    const OVTimeSeriesPtr& timeSeries() const { return timeSeries_; }
    // Device-motion updates every 0.05 s in the true-north frame.
    const motion::MotionManagerPtr& motionManager() const { return motionManager_; }
    // Used only for compass headings; it has no delegate.
    const location::LocationManagerPtr& locationManager() const { return locationManager_; }

    // The observers, held weakly, in the order added (an observer added twice
    // appears twice). The list is replaced, never changed in place.
    const OVWeakPointerArray<OVAccelerationRecorderObserver>& observers() const { return observers_; }
    void addObserver(const std::shared_ptr<OVAccelerationRecorderObserver>& observer);
    // Removes the first occurrence; released observers are dropped too.
    void removeObserver(const OVAccelerationRecorderObserver* observer);

private:
    OVAccelerationRecorder();

    void deliver(const std::shared_ptr<const motion::DeviceMotion>& sample, const foundation::ErrorPtr& error);

    bool monitoring_ = false;
    OVTimeSeriesPtr timeSeries_;
    motion::MotionManagerPtr motionManager_;
    location::LocationManagerPtr locationManager_;
    OVWeakPointerArray<OVAccelerationRecorderObserver> observers_;
};

using OVAccelerationRecorderPtr = std::shared_ptr<OVAccelerationRecorder>;
