#pragma once

#include "Classes/Core/Model/OVEditorKey.h"
#include "Classes/Location/OVClientLocationData.h"
#include "Classes/Location/OVTimeSeries.h"
#include "Classes/Location/OVWalkthroughResult.h"
#include "EmbeddedLibs/DuzadoveZev/LKConfig.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"

#include <memory>

// A recorded test walk: the beacon readings and device motion the phone
// sensed, the path the tester really walked and the application's client
// location data, stored as one JSON document ("appKey", "acceleration",
// "signals", "path", "clientLocationData"). Replaying it runs the recorded
// signals through the positioning engine under a chosen configuration and
// scores the positions against the path. A walkthrough describes a past
// walk: loading or replaying one leaves the live positioning configuration
// and analytics alone.
class OVWalkthrough : public foundation::Object {
public:
    OVWalkthrough();
    // Parts of the wrong JSON type read as empty.
    explicit OVWalkthrough(const foundation::JSON& json);

    foundation::JSON JSON() const;
    // The longest recording a replay takes, first to last timestamp: 12 h.
    static constexpr double kMaximumReplaySeconds = 12 * 3600;

    // Replays the walk on a fresh engine context of the client data with
    // `config`; the walkthrough is left unchanged. nullptr without client
    // data, or for a recording longer than kMaximumReplaySeconds.
    OVWalkthroughResultPtr runWithConfig(LKConfig config) const;

    const OVEditorKeyPtr& appKey() const { return appKey_; }
    void setAppKey(OVEditorKeyPtr key) { appKey_ = std::move(key); }
    const OVClientLocationDataPtr& clientLocationData() const { return clientLocationData_; }
    void setClientLocationData(OVClientLocationDataPtr data) { clientLocationData_ = std::move(data); }
    const OVTimeSeriesPtr& motionTimeSeries() const { return motionTimeSeries_; }
    void setMotionTimeSeries(OVTimeSeriesPtr series) { motionTimeSeries_ = std::move(series); }
    const OVTimeSeriesPtr& beaconTimeSeries() const { return beaconTimeSeries_; }
    void setBeaconTimeSeries(OVTimeSeriesPtr series) { beaconTimeSeries_ = std::move(series); }
    const OVTimeSeriesPtr& path() const { return path_; }
    void setPath(OVTimeSeriesPtr path) { path_ = std::move(path); }

private:
    bool spanIsReplayable() const;

    OVEditorKeyPtr appKey_;
    OVClientLocationDataPtr clientLocationData_;
    OVTimeSeriesPtr motionTimeSeries_;
    OVTimeSeriesPtr beaconTimeSeries_;
    OVTimeSeriesPtr path_;
};

using OVWalkthroughPtr = std::shared_ptr<OVWalkthrough>;
