#pragma once

#include "Classes/Location/OVTimeSeries.h"
#include "Platform/Foundation/Error.h"

class OVBeaconRecorder;

// What a beacon ranging recorder tells its observers, on the main thread.
class OVBeaconRecorderObserver {
public:
    virtual ~OVBeaconRecorderObserver() = default;

    // After every ranging callback of the recorder's region (also one with
    // no beacons), while no error stands.
    virtual void beaconRecorder(OVBeaconRecorder& recorder, const OVTimeSeriesPtr& timeSeries) = 0;
    // Location access was denied or restricted (3001, 3002), or Bluetooth
    // was switched off (7001).
    virtual void beaconRecorder(OVBeaconRecorder& recorder, const foundation::ErrorPtr& error) = 0;
};
