#pragma once

#include "Classes/Core/Helpers/PointerArrayOVHelpers.h"
#include "Classes/Location/OVBeaconRSSIOffsetProvider.h"
#include "Classes/Location/OVBeaconRecorderObserver.h"
#include "Classes/Location/OVTimeSeries.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Location/LocationManagerDelegate.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

// Turns the platform's beacon ranging of one region into a rolling 60 s
// series of OVBeaconReading points that several consumers share. There is
// one shared recorder per region identifier (the ranging identifier of a
// beacon UUID, OVRangingIdForBeacon); it ranges only while somebody
// observes it: the first observer switches ranging on, the removal of the
// last one switches it off. The series is kept while idle.
//
// Each ranged beacon becomes a reading stamped with the uptime of the
// callback, carrying the RSSI offset that the recorder's offset provider
// (the ranged application's beacon data) gives for it, truncated toward
// zero; without a provider or without an answer the offset is 0.
//
// While ranging, the recorder watches the location authorization. Denied or
// restricted access (3001, 3002) is stored as error(), reported to every
// observer and again to each observer added later, and suppresses update
// notifications (readings that still arrive are stored) until a later
// change clears it. The Bluetooth state is not read.
// Main thread only.
class OVBeaconRecorder : public foundation::Object, public location::LocationManagerDelegate {
public:
    // The shared recorders by region identifier: one registry installed for
    // the process, which keeps its recorders for good; a test starts from an
    // empty one with Registry::Scope. Any thread.
    class Registry : public foundation::Installable<Registry> {
    public:
        // The recorder of the region's identifier, created on first request.
        // nullptr for a null region.
        std::shared_ptr<OVBeaconRecorder> recorderWithRegion(const location::BeaconRegionPtr& region);

    private:
        foundation::Mutex mutex_;
        std::map<std::string, std::shared_ptr<OVBeaconRecorder>> recorders_ GUARDED_BY(mutex_);
    };

    // The installed registry's recorder of the region's identifier, created
    // on first request: regions with equal identifiers share one recorder.
    // nullptr for a null region.
    static std::shared_ptr<OVBeaconRecorder> sharedRecorderWithRegion(const location::BeaconRegionPtr& region);
    // A recorder of its own for `region`: empty series, no observers, idle.
    // nullptr for a null region.
    static std::shared_ptr<OVBeaconRecorder> create(location::BeaconRegionPtr region);
    // Stops ranging first.
    ~OVBeaconRecorder() override;
    OVBeaconRecorder(const OVBeaconRecorder&) = delete;
    OVBeaconRecorder& operator=(const OVBeaconRecorder&) = delete;

    const location::BeaconRegionPtr& region() const { return region_; }
    const OVTimeSeriesPtr& timeSeries() const { return timeSeries_; }

    // The observers, held weakly, in the order added (an observer added twice
    // appears twice). The list is replaced, never changed in place.
    const OVWeakPointerArray<OVBeaconRecorderObserver>& observers() const { return observers_; }
    // Appends the observer, switches ranging on, and tells the observer at
    // once of a standing error.
    void addObserver(const std::shared_ptr<OVBeaconRecorderObserver>& observer);
    // Removes the first occurrence (released observers are dropped too);
    // ranging stops with the last one.
    void removeObserver(const OVBeaconRecorderObserver* observer);

    // Whether the region is ranged. Acts only on a change: on, a new
    // location manager (whose delegate the recorder is) ranges the region;
    // off, it goes.
    bool monitoring() const { return monitoring_; }
    void setMonitoring(bool monitoring);
    // Exists only while monitoring.
    const location::LocationManagerPtr& locationManager() const { return locationManager_; }

    // The last result of the authorization check; nullptr when authorized.
    const foundation::ErrorPtr& authorizationError() const { return authorizationError_; }
    // The standing error, or nullptr.
    const foundation::ErrorPtr& error() const { return authorizationError_; }

    // The RSSI offsets of the application whose beacons the region holds.
    // Held weakly, so that a recorder, which lives for the rest of the
    // process, never keeps an application's data alive: the application's
    // side sets it before it observes the recorder. Two applications that
    // range the same UUID share the recorder and the last provider set.
    // {} clears it.
    std::shared_ptr<OVBeaconRSSIOffsetProvider> rssiOffsetProvider() const { return rssiOffsetProvider_.lock(); }
    void setRSSIOffsetProvider(std::weak_ptr<OVBeaconRSSIOffsetProvider> provider);

    // location::LocationManagerDelegate
    void locationManagerDidRangeBeacons(location::LocationManager& manager,
                                        const std::vector<location::BeaconPtr>& beacons,
                                        const location::BeaconRegionPtr& region) override;
    void locationManagerDidChangeAuthorizationStatus(location::LocationManager& manager,
                                                     location::AuthorizationStatus status) override;

private:
    explicit OVBeaconRecorder(location::BeaconRegionPtr region);

    void notifyUpdate();
    void notifyError(const foundation::ErrorPtr& error);

    location::BeaconRegionPtr region_;
    OVTimeSeriesPtr timeSeries_;
    OVWeakPointerArray<OVBeaconRecorderObserver> observers_;
    bool monitoring_ = false;
    location::LocationManagerPtr locationManager_;
    foundation::ErrorPtr authorizationError_;
    std::weak_ptr<OVBeaconRSSIOffsetProvider> rssiOffsetProvider_;
};

using OVBeaconRecorderPtr = std::shared_ptr<OVBeaconRecorder>;
