#pragma once

#include "Classes/Location/OVTimeSeries.h"
#include "Platform/Foundation/Error.h"

class OVAccelerationRecorder;

// What the motion recorder tells its observers, on the main thread.
class OVAccelerationRecorderObserver {
public:
    virtual ~OVAccelerationRecorderObserver() = default;

    // After every new sample, with the recorder's series.
    virtual void accelerationRecorder(OVAccelerationRecorder& recorder, const OVTimeSeriesPtr& timeSeries) = 0;
    // The motion service failed; nothing was recorded for this delivery.
    virtual void accelerationRecorder(OVAccelerationRecorder& recorder, const foundation::ErrorPtr& error) = 0;
};
