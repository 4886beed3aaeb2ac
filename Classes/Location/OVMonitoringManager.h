#pragma once

#include "Classes/Core/Helpers/PointerArrayOVHelpers.h"
#include "Classes/Core/Model/OVPlacemark.h"
#include "Classes/Location/OVAppStateRecorder.h"
#include "Classes/Location/OVAppStateRecorderObserver.h"
#include "Classes/Location/OVBeaconEventRecorder.h"
#include "Classes/Location/OVBeaconEventRecorderObserver.h"
#include "Classes/Location/OVBeaconRecorder.h"
#include "Classes/Location/OVBeaconRecorderObserver.h"
#include "Classes/Location/OVClientLocationData.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/Location/OVMonitoringManagerObserver.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Location/BeaconRegion.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Location/LocationManagerDelegate.h"
#include "Platform/Location/RegionState.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Keeps the platform's region monitoring pointed at the beacons that matter
// now for one application and one beacon kind (1 proximity beacons, any
// other value location beacons), so that the system wakes the host when the
// user comes near them, and gathers the three recordings a beacon's region
// state is computed from: the ranging of the kind's UUID, region crossings
// and app-awake ticks.
//
// The first observer switches it on, the removal of the last one off. While
// on, every 5 s (the first update 5 s after switching on) the application's
// monitored regions of the kind are brought to the kind's global region plus
// the regions of at most eight beacons: those inside first, then the ones
// nearest a quick position. Regions of the old "<major>/<minor>" naming are
// stopped on the way; regions the host named otherwise are left alone.
//
// One manager per kind holds the monitoring role: a second one switched on
// while the first holds it reports error 8003 to its observers (again to
// each one added later) and never touches the platform's regions, though it
// still ranges and records. In the background each crossing and the move to
// the background ask for up to 160 s of running time. Main thread only.
class OVMonitoringManager : public foundation::Object,
                            public location::LocationManagerDelegate,
                            public OVBeaconRecorderObserver,
                            public OVAppStateRecorderObserver,
                            public OVBeaconEventRecorderObserver {
public:
    static constexpr double UpdateRegionsInterval = 5.0;
    static constexpr double UpdateRegionsLeeway = 1.0;
    static constexpr std::size_t MaximumMonitoredBeaconCount = 8;
    static constexpr double BackgroundTaskDuration = 160.0;
    static constexpr const char* BackgroundTaskName = "OVMonitoringManager";

    // The shared managers by application key and kind: one registry
    // installed for the process, which keeps its managers for good; a test
    // starts from an empty one with Registry::Scope (the managers it made go
    // with it, switching off).
    class Registry : public foundation::Installable<Registry> {
    public:
        // The manager of the data's application key and this kind, created
        // on first request. An existing manager keeps the data it was made
        // with. nullptr for null data.
        std::shared_ptr<OVMonitoringManager> managerWithClientLocationData(const OVClientLocationDataPtr& data,
                                                                           std::int64_t kind);
        // Every manager made, in the order made.
        std::vector<std::shared_ptr<OVMonitoringManager>> managers() const;

    private:
        mutable foundation::Mutex mutex_;
        std::vector<std::shared_ptr<OVMonitoringManager>> managers_ GUARDED_BY(mutex_);
    };

    // The installed registry's manager of the data's application key and
    // this kind, created on first request.
    static std::shared_ptr<OVMonitoringManager>
    sharedManagerWithClientLocationData(const OVClientLocationDataPtr& clientLocationData, std::int64_t kind);
    // Every manager the installed registry made, in the order made.
    static std::vector<std::shared_ptr<OVMonitoringManager>> sharedManagers();

    // A manager of its own, not monitoring.
    static std::shared_ptr<OVMonitoringManager> create(OVClientLocationDataPtr clientLocationData, std::int64_t kind);
    // Switches off first.
    ~OVMonitoringManager() override;
    OVMonitoringManager(const OVMonitoringManager&) = delete;
    OVMonitoringManager& operator=(const OVMonitoringManager&) = delete;

    const OVClientLocationDataPtr& clientLocationData() const { return clientLocationData_; }
    std::int64_t kind() const { return kind_; }

    // The observers, held weakly, in the order added (an observer added twice
    // appears twice). The list is replaced, never changed in place.
    const OVWeakPointerArray<OVMonitoringManagerObserver>& observers() const { return observers_; }
    // Appends the observer and switches on; a standing 8003 error is told
    // to the new observer at once.
    void addObserver(const std::shared_ptr<OVMonitoringManagerObserver>& observer);
    // Removes the first occurrence (released observers are dropped too);
    // the last one switches off.
    void removeObserver(const OVMonitoringManagerObserver* observer);

    // Acts only on a change.
    bool monitoring() const { return monitoring_; }
    void setMonitoring(bool monitoring);

    // These exist only while monitoring; the ranging recorder also needs a
    // UUID of the kind.
    const location::LocationManagerPtr& locationManager() const { return locationManager_; }
    const OVBeaconRecorderPtr& beaconRecorder() const { return beaconRecorder_; }
    const OVBeaconEventRecorderPtr& beaconEventRecorder() const { return beaconEventRecorder_; }
    const OVAppStateRecorderPtr& appStateRecorder() const { return appStateRecorder_; }
    const std::shared_ptr<foundation::DispatchTimerSource>& updateRegionsTimer() const { return updateRegionsTimer_; }

    // The beacons chosen at the last region update, best first.
    const std::vector<OVPlacemarkPtr>& monitoredBeacons() const { return monitoredBeacons_; }
    // Set while another manager of the kind holds the monitoring role.
    const foundation::ErrorPtr& multipleManagersError() const { return multipleManagersError_; }
    // The 8003 error, else the ranging recorder's error, else nullptr.
    foundation::ErrorPtr error() const;

    // The beacon's region state (OVRegionStateForMajorMinor) from the
    // recordings since `startTime` (uptime seconds; at most the last 30 s).
    // Unknown while not monitoring.
    location::RegionState stateForMajorMinor(std::uint32_t majorMinor, double startTime = 0) const;
    // The packed numbers heard, at any age of the ranging series, whose
    // major is one of `majors`; in no fixed order.
    std::vector<std::uint32_t> majorMinorsMatchingMajorArray(const std::vector<std::uint16_t>& majors) const;

    // A candidate beacon's rank in the region choice, lower is better: 0
    // inside, 100000 otherwise; with a quick location, plus 20000 on another
    // map, or plus the distance in map units (at most 10000) on its map.
    static std::int64_t scoreForBeacon(location::RegionState state, const OVPlacemark& beacon,
                                       const OVLocation* quickLocation);

    // location::LocationManagerDelegate
    void locationManagerMonitoringDidFailForRegion(location::LocationManager& manager,
                                                   const location::RegionPtr& region,
                                                   const foundation::ErrorPtr& error) override;
    // OVBeaconRecorderObserver: failures are passed on, updates ignored.
    void beaconRecorder(OVBeaconRecorder& recorder, const OVTimeSeriesPtr& timeSeries) override;
    void beaconRecorder(OVBeaconRecorder& recorder, const foundation::ErrorPtr& error) override;
    // OVAppStateRecorderObserver: ignored.
    void appStateRecorder(OVAppStateRecorder& recorder, const OVTimeSeriesPtr& timeSeries) override;
    // OVBeaconEventRecorderObserver: a crossing extends the background
    // running time; failures are ignored.
    void beaconEventRecorder(OVBeaconEventRecorder& recorder, const OVTimeSeriesPtr& timeSeries) override;
    void beaconEventRecorder(OVBeaconEventRecorder& recorder, const foundation::ErrorPtr& error) override;

private:
    OVMonitoringManager(OVClientLocationDataPtr clientLocationData, std::int64_t kind);

    void switchOn();
    void switchOff();
    void notifyError(const foundation::ErrorPtr& error);
    bool holdsMonitoringRole() const;
    void updateMonitoredRegions();
    std::vector<location::BeaconRegionPtr> chooseRegions();
    void extendBackgroundRunningTime();

    OVClientLocationDataPtr clientLocationData_;
    std::int64_t kind_;
    OVWeakPointerArray<OVMonitoringManagerObserver> observers_;
    bool monitoring_ = false;
    location::LocationManagerPtr locationManager_;
    OVBeaconRecorderPtr beaconRecorder_;
    OVBeaconEventRecorderPtr beaconEventRecorder_;
    OVAppStateRecorderPtr appStateRecorder_;
    std::shared_ptr<foundation::DispatchTimerSource> updateRegionsTimer_;
    std::vector<OVPlacemarkPtr> monitoredBeacons_;
    foundation::ErrorPtr multipleManagersError_;
};

using OVMonitoringManagerPtr = std::shared_ptr<OVMonitoringManager>;
