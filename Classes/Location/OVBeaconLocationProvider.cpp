/*
 * Runs the positioning cycle: recorded beacon and motion samples go through the engine, and a
 * resulting fix is published as the provider's location. A cycle is started by new beacon readings
 * or, when none arrive, by a timer that each cycle arms again; both routes meet in
 * updateLocation(), which limits their rate. The engine context lives as long as the provider,
 * while the sample logs are rebuilt each time. A fix also triggers the loading of its map's route
 * graph, which is later placed in that context for the following cycles. The free functions at the
 * end offer a one-off location and conversions between map and engine points.
 */
#include "Classes/Location/OVBeaconLocationProvider.h"

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Location/OVBeaconReading.h"
#include "Classes/Location/OVEngineMapKey.h"
#include "Classes/Location/OVRegionIdentifiers.h"
#include "Classes/Location/OVTimeSeriesLogs.h"
#include "EmbeddedLibs/DuzadoveZev/LKConfig.h"
#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKGeometry.h"
#include "EmbeddedLibs/DuzadoveZev/LKLocationFunc.h"
#include "EmbeddedLibs/DuzadoveZev/LKLog.h"
#include "EmbeddedLibs/DuzadoveZev/LKMap.h"
#include "EmbeddedLibs/DuzadoveZev/LKMemory.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Location/BeaconRegion.h"

#include <any>
#include <cmath>
#include <map>
#include <string>
#include <vector>

// Works as a switch: the beacon notification is posted while this is above 0.
std::int64_t OVBeaconLocationProviderShouldPostNotification = 0;
const char* const kOVBeaconLocationProviderDidUpdateBeacons = "OVBeaconLocationProviderDidUpdateBeacons";

namespace {

double uptimeNow() { return foundation::Clock::current()->uptime(); }

// Allocates the record on first use and overwrites it in place after that, so calling this in
// every cycle does not allocate again. The memory comes from the engine's LKAllocate because the
// record becomes part of an engine context.
void copyConfig(LKContext* context, const LKConfig& config) {
    if (!context) return;
    if (!context->config) context->config = static_cast<LKConfig*>(LKAllocate(sizeof(LKConfig)));
    *context->config = config;
}

} // namespace

bool OVBeaconLocationProvider::deviceSupportsBeacons() { return true; }

std::shared_ptr<OVBeaconEngineConfiguration> OVBeaconLocationProvider::config() {
    return OVBeaconEngineConfiguration::shared();
}

OVBeaconLocationProvider::OVBeaconLocationProvider(std::shared_ptr<OVClientLocationData> data,
                                                   std::weak_ptr<OVLocationProviderDelegate> delegate)
    : OVLocationProvider(std::move(data), std::move(delegate)) {}

std::shared_ptr<OVBeaconLocationProvider>
OVBeaconLocationProvider::create(std::shared_ptr<OVClientLocationData> data,
                                 std::weak_ptr<OVLocationProviderDelegate> delegate) {
    foundation::assertMainThread();
    auto provider = std::make_shared<OVBeaconLocationProvider>(std::move(data), std::move(delegate));
    provider->start();
    return provider;
}

// Kept apart from the constructor because registering as an observer needs a shared pointer to
// this object, which exists only after construction. Without a beacon UUID the provider still
// starts and runs its cycles, with no beacon series to read.
void OVBeaconLocationProvider::start() {
    const auto& data = clientLocationData();
    auto self = sharedSelf<OVBeaconLocationProvider>();
    if (data && data->locationBeaconUUID()) {
        const auto& uuid = *data->locationBeaconUUID();
        auto region = std::make_shared<location::BeaconRegion>(uuid, OVRangingIdForBeacon(uuid));
        beaconRecorder_ = OVBeaconRecorder::sharedRecorderWithRegion(region);
    } else {
        OVLogWarn("OVBeaconLocationProvider: no location beacon UUID; beacon positioning is off");
    }
    if (beaconRecorder_) {
        beaconRecorder_->setRSSIOffsetProvider(data);
        beaconRecorder_->addObserver(self);
    }
    accelerationRecorder_ = OVAccelerationRecorder::sharedRecorder();
    accelerationRecorder_->addObserver(self);
    if (data) context_ = data->createLKContextWithBeaconKind(0);
    copyConfig(context_.get(), config()->current());
    updateLocation();
}

OVBeaconLocationProvider::~OVBeaconLocationProvider() {
    // The cleanup below repeats the steps of shutdown() but not its main-thread assertion, and is
    // skipped when shutdown() has already run.
    context_.reset();
    // Observers are held weakly: the recorders drop this one by identity.
    if (!hasShutdown_) {
        hasShutdown_ = true;
        if (timer_) timer_->invalidate();
        if (accelerationRecorder_) accelerationRecorder_->removeObserver(this);
        if (beaconRecorder_) beaconRecorder_->removeObserver(this);
    }
}

foundation::ErrorPtr OVBeaconLocationProvider::locationError() const {
    return beaconRecorder_ ? beaconRecorder_->error() : nullptr;
}

void OVBeaconLocationProvider::shutdown() {
    foundation::assertMainThread();
    if (hasShutdown_) return;
    // Set before anything is torn down, so that a cycle or beacon update arriving from here on
    // returns at once. It also makes a second shutdown harmless.
    hasShutdown_ = true;
    if (timer_) timer_->invalidate();
    if (accelerationRecorder_) accelerationRecorder_->removeObserver(this);
    if (beaconRecorder_) beaconRecorder_->removeObserver(this);
}

void OVBeaconLocationProvider::timerFired(foundation::Timer&) { updateLocation(); }

void OVBeaconLocationProvider::updateLocation() {
    foundation::assertMainThread();
    if (hasShutdown_) return;
    // Drops a call that comes too soon after the last cycle. Such a call leaves the pending timer
    // alone, so another cycle still follows even if no more readings arrive.
    if (std::fabs(lastUpdateTime_ - uptimeNow()) < MinimumCycleInterval) return;
    lastUpdateTime_ = uptimeNow();

    // Each cycle replaces the pending timer, so a cycle started by beacon readings pushes the
    // timed one back by a full interval and only one timer is pending at a time.
    if (timer_) timer_->invalidate();
    timer_ = foundation::Timer::scheduledTimer(CycleTimerInterval, sharedSelf<OVBeaconLocationProvider>(),
                                               &OVBeaconLocationProvider::timerFired, false);

    const OVLKLogPtr signalLog =
        OVCreateLogForBeaconTimeSeries(beaconRecorder_ ? beaconRecorder_->timeSeries() : nullptr, uptimeNow());
    const OVLKLogPtr motionLog = OVCreateLogForMotionTimeSeries(accelerationRecorder_->timeSeries(), uptimeNow());
    copyConfig(context_.get(), config()->current());
    const LKLocation result = LKLocationFunc(signalLog.get(), motionLog.get(), context_.get(), uptimeNow());
    const auto& data = clientLocationData();
    OVLocationPtr location =
        OVLocation::locationWithLKLocation(result, data ? data->appKey() : nullptr, context_.get(), true);

    // Only a fix that also converts to a location is published. With another status neither call
    // is made, so this cycle publishes no location and requests no graph.
    if (result.status == LKLocationStatusFix && location) {
        updateWithLocation(location);
        loadGraphForMapIfNeeded(location->mapKey());
    }
    // Both warnings are settled in every cycle. A low-signal result clears "insideOutdoorArea" and
    // sets "lowsignal"; a fix clears both, so a warning does not outlast its cause by more than a
    // cycle.
    if (result.status == LKLocationStatusOutdoorArea) {
        setWarningStateMessage("insideOutdoorArea", "Beacon location falls within an outdoor area. Discarding.");
    } else {
        clearWarningStateWithIdentifier("insideOutdoorArea");
    }
    if (result.status == LKLocationStatusLowSignal) {
        setWarningStateMessage("lowsignal", "Low beacon signal.");
    } else {
        clearWarningStateWithIdentifier("lowsignal");
    }
}

void OVBeaconLocationProvider::beaconRecorder(OVBeaconRecorder&, const OVTimeSeriesPtr& timeSeries) {
    foundation::assertMainThread();
    if (hasShutdown_) return;
    updateLocation();
    // Posted even when the rate limit dropped the cycle above, so notifications follow the
    // recorder's updates and not the positioning cycles.
    if (OVBeaconLocationProviderShouldPostNotification > 0) postBeaconsNotification(timeSeries);
}

void OVBeaconLocationProvider::beaconRecorder(OVBeaconRecorder&, const foundation::ErrorPtr& error) {
    foundation::assertMainThread();
    updateWithError(error);
}

// Motion samples start no cycle of their own; updateLocation() reads them from the recorder's
// series when it runs.
void OVBeaconLocationProvider::accelerationRecorder(OVAccelerationRecorder&, const OVTimeSeriesPtr&) {}
void OVBeaconLocationProvider::accelerationRecorder(OVAccelerationRecorder&, const foundation::ErrorPtr&) {}

void OVBeaconLocationProvider::postBeaconsNotification(const OVTimeSeriesPtr& timeSeries) {
    const auto& data = clientLocationData();
    std::vector<OVBeaconReadingPtr> beacons;
    if (timeSeries && data) {
        const double now = uptimeNow();
        // Covers the last second of the series. A beacon heard several times in that second is
        // listed once per reading, as duplicates are not removed.
        const OVIndexRange range = timeSeries->indexesFromTimestamp(now - 1.0, now);
        const auto& points = timeSeries->dataPoints();
        for (std::size_t i = range.location; i < range.end() && i < points.size(); ++i) {
            auto reading = std::dynamic_pointer_cast<OVBeaconReading>(points[i]);
            // Keeps only readings below -20: -21 passes, while -20 and 0 are skipped.
            if (!reading || reading->rssi() >= -20) continue;
            if (data->locationBeacons().count(reading->majorMinorNumber())) beacons.push_back(reading);
        }
    }
    // std::any gives a value back only as the exact type stored, so receivers must ask for
    // "beacons" as a vector of OVBeaconReadingPtr. Changing a type here breaks them at run time,
    // not at compile time.
    std::map<std::string, std::any> userInfo;
    userInfo["beacons"] = beacons;
    userInfo["clientLocationData"] = data;
    userInfo["appkey"] = data ? data->appKey() : OVEditorKeyPtr();
    foundation::NotificationCenter::defaultCenter()->post(kOVBeaconLocationProviderDidUpdateBeacons,
                                                          sharedSelf<Object>(), std::move(userInfo));
}

void OVBeaconLocationProvider::loadGraphForMapIfNeeded(const std::shared_ptr<const OVEditorKey>& mapKey) {
    foundation::assertMainThread();
    if (!mapKey) return;
    auto key = mapKey->copy();
    // One graph is loaded at a time. A request for a second map during a load is dropped, not
    // queued, and a failed load leaves no entry in graphs_; in both cases a later fix on that map
    // asks again.
    if (graphs_.count(key) || graphOperation_) return;
    const LKConfig shared = config()->current();
    // The graph is fetched only when the shared configuration selects smoothing algorithm 3 and
    // enables the particle graph. The check is made for each fix, so turning both on later starts
    // the loading then.
    if (shared.smoothingAlgorithm != 3 || !shared.particleGraphEnabled) return;
    std::weak_ptr<OVBeaconLocationProvider> weak = sharedSelf<OVBeaconLocationProvider>();
    // The operation is known only once the request is made; the blocks run
    // later, on the main queue. They hold it weakly: the operation keeps its
    // blocks, and graphOperation() keeps the operation while it is current.
    auto pending = std::make_shared<std::weak_ptr<OVSessionOperation>>();
    graphOperation_ = OVRouteGraph::getGraphForMapKey(
        key,
        [weak, pending](const OVRouteGraphPtr& graph) {
            if (auto self = weak.lock()) self->operation(pending->lock(), graph, nullptr);
        },
        [weak, pending](const foundation::ErrorPtr& error) {
            if (auto self = weak.lock()) self->operation(pending->lock(), nullptr, error);
        });
    *pending = graphOperation_;
}

void OVBeaconLocationProvider::operation(const OVSessionOperationPtr& operation, const OVRouteGraphPtr& graph,
                                         const foundation::ErrorPtr& error) {
    foundation::assertMainThread();
    // Ignores a reply that does not belong to the current request. When both sides are null the
    // call passes, so an error reported without an operation is still logged.
    if (operation != graphOperation_) return;
    graphOperation_ = nullptr;
    if (!graph) {
        if (error) OVLOG_WITH(OVLogLevelError, std::nullopt, nullptr, "Error loading graph: %@", error);
        else OVLOG_WITH(OVLogLevelError, std::nullopt, nullptr, "Error loading graph");
        return;
    }
    // Stored under the key the graph itself carries. It stays cached even if the context has no
    // such map, in which case only the engine step below is skipped.
    graphs_[graph->mapKey()] = graph;
    LKMap* map = OVGetMapForMapKey(graph->mapKey(), context_.get());
    if (!map) return;
    // The map owns its graph: the one it held goes with it.
    OVLKGraphPtr previous(map->routeGraph);
    // release() passes ownership of the new graph to the map as a raw pointer. `previous` frees
    // the old graph on return, after the map has stopped pointing to it.
    map->routeGraph = graph->createLKGraphWithUnitsPerMeter(map->unitsPerMeter).release();
}

// Computes a single location apart from the provider's cycle. It uses its own short-lived context,
// the engine's fast configuration in place of the shared one, and no motion log, so a running
// provider's context is untouched.
OVLocationPtr OVFastLocation(const std::shared_ptr<OVClientLocationData>& data, const OVBeaconRecorderPtr& recorder,
                             long long kind) {
    if (!data) return nullptr;
    const double now = uptimeNow();
    const OVLKLogPtr signalLog = OVCreateLogForBeaconTimeSeries(recorder ? recorder->timeSeries() : nullptr, now);
    const OVLKContextPtr context = data->createLKContextWithBeaconKind(kind);
    LKConfig fast;
    LKFastConfig(&fast);
    copyConfig(context.get(), fast);
    const LKLocation result = LKLocationFunc(signalLog.get(), nullptr, context.get(), uptimeNow());
    return OVLocation::locationWithLKLocation(result, data->appKey(), context.get(), false);
}

// The result points into the context's own maps, so it must not outlive the context, and changes
// made through it reach the engine.
LKMap* OVGetMapForMapKey(const std::shared_ptr<const OVEditorKey>& mapKey, const LKContext* context) {
    if (!mapKey || !context || !context->maps) return nullptr;
    return LKMapsGetMapForKeyString(context->maps, OVEngineMapKey(mapKey->identifier()).c_str());
}

// Scales metres to map units: at 50 units per metre, (2, 3) becomes (100, 150).
graphics::Point CGPointFromLKPoint(const LKPoint& point, double unitsPerMeter) {
    return {point.x * unitsPerMeter, point.y * unitsPerMeter};
}

// The inverse of CGPointFromLKPoint: at 50 units per metre, (100, 150) becomes (2, 3).
// `unitsPerMeter` must not be 0.
LKPoint LKPointFromCGPoint(graphics::Point point, double unitsPerMeter) {
    return LKPoint{point.x / unitsPerMeter, point.y / unitsPerMeter};
}

// Borrows the engine's distance function without scaling, so both points must be in the same
// units.
double distanceBetweenCGPoints(graphics::Point a, graphics::Point b) {
    return LKPointDistance(LKPoint{a.x, a.y}, LKPoint{b.x, b.y});
}
