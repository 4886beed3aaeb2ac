#pragma once

#include "Classes/Location/OVTimeSeries.h"
#include "Platform/Foundation/Error.h"

class OVBeaconEventRecorder;

// What the region-event recorder tells its observers, on the main thread.
class OVBeaconEventRecorderObserver {
public:
    virtual ~OVBeaconEventRecorderObserver() = default;

    // After every recorded entry or exit, with the recorder's series.
    virtual void beaconEventRecorder(OVBeaconEventRecorder& recorder, const OVTimeSeriesPtr& timeSeries) = 0;
    // Part of the observer interface; the recorder never sends it.
    virtual void beaconEventRecorder(OVBeaconEventRecorder& recorder, const foundation::ErrorPtr& error) = 0;
};
