#pragma once

#include "Classes/Location/OVTimeSeries.h"

class OVAppStateRecorder;

// What the app-state recorder tells its observers, on the main thread.
class OVAppStateRecorderObserver {
public:
    virtual ~OVAppStateRecorderObserver() = default;

    // After every awake tick, with the recorder's series.
    virtual void appStateRecorder(OVAppStateRecorder& recorder, const OVTimeSeriesPtr& timeSeries) = 0;
};
