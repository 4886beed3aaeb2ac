#pragma once

#include "Classes/Core/Helpers/OVEngineRecordPtr.h"
#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVAccelerationRecorder.h"
#include "Classes/Location/OVAccelerationRecorderObserver.h"
#include "Classes/Location/OVBeaconEngineConfiguration.h"
#include "Classes/Location/OVBeaconRecorder.h"
#include "Classes/Location/OVBeaconRecorderObserver.h"
#include "Classes/Location/OVClientLocationData.h"
#include "Classes/Location/OVLocationProvider.h"
#include "Classes/Location/OVRouteGraph.h"
#include "EmbeddedLibs/OVSessionOperation/OVSessionOperation.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/Graphics/Point.h"

#include <cstdint>
#include <memory>

struct LKMap;
struct LKPoint;

// Number of diagnostic overlays that want the beacons notification; the
// provider posts it only while this is above 0. Main thread.
extern std::int64_t OVBeaconLocationProviderShouldPostNotification;
// "OVBeaconLocationProviderDidUpdateBeacons". Object: the provider. User
// info: "beacons" (std::vector<OVBeaconReadingPtr>, the readings of the last
// second below -20 dBm of the data's location beacons, in series order),
// "clientLocationData" (OVClientLocationDataPtr), "appkey" (OVEditorKeyPtr).
extern const char* const kOVBeaconLocationProviderDidUpdateBeacons;

// The indoor positioning provider: about once a second it turns the shared
// ranging recorder's readings (the data's location-beacon UUID) and the
// shared motion recorder's samples into engine logs, runs the engine on its
// own context and delivers fixes in map units. Engine statuses 3 and 2 are
// the warning states "insideOutdoorArea" and "lowsignal". Each map's route
// graph is fetched once a fix lands there (particle filter with graph
// weighting). A cycle runs at most once per 0.95 s (uptime of the installed
// foundation::Clock) and otherwise 1.05 s after the last one, by a timer.
//
// Without a location-beacon UUID there is no ranging recorder: cycles still
// run (status 4, nothing delivered). Main thread only.
class OVBeaconLocationProvider : public OVLocationProvider,
                                 public OVBeaconRecorderObserver,
                                 public OVAccelerationRecorderObserver {
public:
    static constexpr double MinimumCycleInterval = 0.95;
    static constexpr double CycleTimerInterval = 1.05;

    // Builds the provider, observes the recorders (the ranging recorder gets
    // the data as its RSSI offset provider first) and runs one cycle.
    static std::shared_ptr<OVBeaconLocationProvider> create(std::shared_ptr<OVClientLocationData> data,
                                                            std::weak_ptr<OVLocationProviderDelegate> delegate);
    // Releases the context, then shuts down.
    ~OVBeaconLocationProvider() override;
    OVBeaconLocationProvider(const OVBeaconLocationProvider&) = delete;
    OVBeaconLocationProvider& operator=(const OVBeaconLocationProvider&) = delete;

    // Whether the platform offers beacon regions (always, here).
    static bool deviceSupportsBeacons();
    // The installed engine configuration (OVBeaconEngineConfiguration::shared());
    // edits take effect at the next cycle of every provider.
    static std::shared_ptr<OVBeaconEngineConfiguration> config();

    OVLocationProviderType type() const override { return OVLocationProviderTypeBeacon; }
    // The ranging recorder's error.
    foundation::ErrorPtr locationError() const override;
    // Only the first call acts: invalidates the timer and stops observing.
    void shutdown() override;

    // One positioning cycle; also the timer's action.
    void updateLocation();
    void loadGraphForMapIfNeeded(const std::shared_ptr<const OVEditorKey>& mapKey);
    // operation:didLoadGraph:withError: of the current graph request. A graph
    // reaches the engine map of its map key; a failure is logged at error
    // level with the error, and the next fix on that map asks again.
    void operation(const OVSessionOperationPtr& operation, const OVRouteGraphPtr& graph,
                   const foundation::ErrorPtr& error);

    const std::shared_ptr<foundation::Timer>& timer() const { return timer_; }
    LKContext* context() const { return context_.get(); }
    bool hasShutdown() const { return hasShutdown_; }
    const OVAccelerationRecorderPtr& accelerationRecorder() const { return accelerationRecorder_; }
    const OVBeaconRecorderPtr& beaconRecorder() const { return beaconRecorder_; }
    const OVEditorKeyMap<OVRouteGraphPtr>& graphs() const { return graphs_; }
    const OVSessionOperationPtr& graphOperation() const { return graphOperation_; }
    double lastUpdateTime() const { return lastUpdateTime_; }

    // OVBeaconRecorderObserver
    void beaconRecorder(OVBeaconRecorder& recorder, const OVTimeSeriesPtr& timeSeries) override;
    void beaconRecorder(OVBeaconRecorder& recorder, const foundation::ErrorPtr& error) override;
    // OVAccelerationRecorderObserver: nothing to do.
    void accelerationRecorder(OVAccelerationRecorder& recorder, const OVTimeSeriesPtr& timeSeries) override;
    void accelerationRecorder(OVAccelerationRecorder& recorder, const foundation::ErrorPtr& error) override;

    // Use create().
    OVBeaconLocationProvider(std::shared_ptr<OVClientLocationData> data,
                             std::weak_ptr<OVLocationProviderDelegate> delegate);

private:
    void start();
    void timerFired(foundation::Timer& timer);
    void postBeaconsNotification(const OVTimeSeriesPtr& timeSeries);

    std::shared_ptr<foundation::Timer> timer_;
    OVLKContextPtr context_;
    bool hasShutdown_ = false;
    OVAccelerationRecorderPtr accelerationRecorder_;
    OVBeaconRecorderPtr beaconRecorder_;
    OVEditorKeyMap<OVRouteGraphPtr> graphs_;
    OVSessionOperationPtr graphOperation_;
    double lastUpdateTime_ = 0;
};

using OVBeaconLocationProviderPtr = std::shared_ptr<OVBeaconLocationProvider>;

// A one-shot fix from the recorder's readings alone (fresh context, quick
// configuration, no motion); kind 0 location beacons, otherwise proximity
// beacons. nullptr without a fix.
OVLocationPtr OVFastLocation(const std::shared_ptr<OVClientLocationData>& data, const OVBeaconRecorderPtr& recorder,
                             long long kind);
// The context's first map whose key text is OVEngineMapKey of the map key's
// identifier, or nullptr.
LKMap* OVGetMapForMapKey(const std::shared_ptr<const OVEditorKey>& mapKey, const LKContext* context);
// Metres to map units.
graphics::Point CGPointFromLKPoint(const LKPoint& point, double unitsPerMeter);
// Map units to metres.
LKPoint LKPointFromCGPoint(graphics::Point point, double unitsPerMeter);
double distanceBetweenCGPoints(graphics::Point a, graphics::Point b);
