#pragma once

#include "Classes/Core/Helpers/PointerArrayOVHelpers.h"
#include "Classes/Location/OVAppStateRecorderObserver.h"
#include "Classes/Location/OVTimeSeries.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Installable.h"
#include "Platform/Foundation/Object.h"

#include <memory>

// Records a tick every half second while the application runs, into a
// rolling 60 s series of OVAppState points (awake), and tells its observers
// after every tick. A second with a tick is a second in which the
// application was awake: a beacon missing from the readings of that second
// was not heard, rather than not listened for.
//
// Ticks come from a dispatch timer on the main queue, so they stop whenever
// the process does not run its main queue; the host's foreground and
// background transitions by themselves do not stop them. The first observer
// starts ticking (the first tick 0.5 s later) and the removal of the last
// one stops it and drops the series: each monitoring period starts with an
// empty one. Main thread only.
//
// One recorder is installed for the process (made by create() until a host
// installs another); a test installs a fresh one with OVAppStateRecorder::Scope.
class OVAppStateRecorder : public foundation::Object, public foundation::Installable<OVAppStateRecorder> {
public:
    static constexpr double TickInterval = 0.5;
    static constexpr double TickLeeway = 0.1;

    // The installed recorder.
    static std::shared_ptr<OVAppStateRecorder> sharedRecorder() { return shared(); }
    // A recorder of its own, not monitoring.
    static std::shared_ptr<OVAppStateRecorder> create();
    // What Installable makes: create().
    static std::shared_ptr<OVAppStateRecorder> makeInstalledDefault() { return create(); }
    ~OVAppStateRecorder() override;
    OVAppStateRecorder(const OVAppStateRecorder&) = delete;
    OVAppStateRecorder& operator=(const OVAppStateRecorder&) = delete;

    // Whether the awake timer runs. Setting the value the recorder already
    // has does nothing.
    bool monitoring() const { return monitoring_; }
    void setMonitoring(bool monitoring);

    // The ticks of the current monitoring period; nullptr while not monitoring.
    const OVTimeSeriesPtr& timeSeries() const { return timeSeries_; }
    // The awake timer; nullptr while not monitoring.
    const std::shared_ptr<foundation::DispatchTimerSource>& awakeTimer() const { return awakeTimer_; }

    // The observers, held weakly, in the order added (an observer added twice
    // appears twice). The list is replaced, never changed in place.
    const OVWeakPointerArray<OVAppStateRecorderObserver>& observers() const { return observers_; }
    void addObserver(const std::shared_ptr<OVAppStateRecorderObserver>& observer);
    // Removes the first occurrence; released observers are dropped too.
    void removeObserver(const OVAppStateRecorderObserver* observer);

private:
    OVAppStateRecorder() = default;

    void tick();

    bool monitoring_ = false;
    OVTimeSeriesPtr timeSeries_;
    std::shared_ptr<foundation::DispatchTimerSource> awakeTimer_;
    OVWeakPointerArray<OVAppStateRecorderObserver> observers_;
};

using OVAppStateRecorderPtr = std::shared_ptr<OVAppStateRecorder>;
