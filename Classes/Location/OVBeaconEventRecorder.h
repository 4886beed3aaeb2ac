#pragma once

#include "Classes/Core/Helpers/PointerArrayOVHelpers.h"
#include "Classes/Location/OVBeaconEventRecorderObserver.h"
#include "Classes/Location/OVTimeSeries.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Object.h"
#include "Platform/Location/LocationManager.h"
#include "Platform/Location/LocationManagerDelegate.h"

#include <memory>

// Records every entry into and exit from a beacon region that the platform
// reports to the application, into a rolling 60 s series of
// OVBeaconRegionEvent points, and tells its observers after every event.
//
// Region monitoring belongs to the application, so the recorder's own
// location manager, whose delegate it is from creation on, hears the
// crossings of every region that anyone monitors; the recorder starts no
// monitoring itself and records from creation on, with or without
// observers. Crossings of other (circular) regions, monitoring failures and
// authorization changes are ignored. Main thread only.
//
// One recorder is installed for the process (made by create() until a host
// installs another); a test installs a fresh one with OVBeaconEventRecorder::Scope.
class OVBeaconEventRecorder : public foundation::Object,
                              public location::LocationManagerDelegate,
                              public foundation::Installable<OVBeaconEventRecorder> {
public:
    // The installed recorder.
    static std::shared_ptr<OVBeaconEventRecorder> sharedRecorder() { return shared(); }
    // A recorder of its own, recording from now on.
    static std::shared_ptr<OVBeaconEventRecorder> create();
    // What Installable makes: create().
    static std::shared_ptr<OVBeaconEventRecorder> makeInstalledDefault() { return create(); }
    ~OVBeaconEventRecorder() override;
    OVBeaconEventRecorder(const OVBeaconEventRecorder&) = delete;
    OVBeaconEventRecorder& operator=(const OVBeaconEventRecorder&) = delete;

    const OVTimeSeriesPtr& timeSeries() const { return timeSeries_; }
    const location::LocationManagerPtr& locationManager() const { return locationManager_; }

    // The observers, held weakly, in the order added (an observer added twice
    // appears twice). The list is replaced, never changed in place.
    const OVWeakPointerArray<OVBeaconEventRecorderObserver>& observers() const { return observers_; }
    void addObserver(const std::shared_ptr<OVBeaconEventRecorderObserver>& observer);
    // Removes the first occurrence; released observers are dropped too.
    void removeObserver(const OVBeaconEventRecorderObserver* observer);

    // location::LocationManagerDelegate
    void locationManagerDidEnterRegion(location::LocationManager& manager, const location::RegionPtr& region) override;
    void locationManagerDidExitRegion(location::LocationManager& manager, const location::RegionPtr& region) override;

private:
    OVBeaconEventRecorder();

    void record(const location::RegionPtr& region, bool enter);

    OVTimeSeriesPtr timeSeries_;
    location::LocationManagerPtr locationManager_;
    OVWeakPointerArray<OVBeaconEventRecorderObserver> observers_;
};

using OVBeaconEventRecorderPtr = std::shared_ptr<OVBeaconEventRecorder>;
