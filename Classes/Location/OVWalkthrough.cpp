/*
 * Restores a walkthrough recording from JSON, writes it back, and replays it through the
 * positioning engine. The JSON constructor fills the motion, beacon and path series and a detached
 * copy of the application's location data. A replay first checks that data and the time span, then
 * builds a context, turns the three series into engine logs and runs them. The result object
 * receives the engine's output together with the context.
 */
#include "Classes/Location/OVWalkthrough.h"

#include <nlohmann/json.hpp>

#include "Classes/Core/Logging/OVLog.h"
#include "Classes/Location/OVBeaconReading.h"
#include "Classes/Location/OVDeviceMotion.h"
#include "Classes/Location/OVPathPoint.h"
#include "Classes/Location/OVTimeSeriesLogs.h"
#include "EmbeddedLibs/DuzadoveZev/LKContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A missing key or a value that is not an array gives an empty series, never null. Elements keep
// the order of the JSON array. The OVTimeSeries constructor does not trim, so a recording longer
// than 60 s stays whole as long as no point is added.
template <class Point>
OVTimeSeriesPtr seriesFor(const foundation::JSON& json, const char* key) {
    std::vector<OVDataPointPtr> points;
    auto found = json.is_object() ? json.find(key) : json.end();
    if (json.is_object() && found != json.end() && found->is_array()) {
        for (const auto& element : *found) points.push_back(std::make_shared<Point>(element));
    }
    return std::make_shared<OVTimeSeries>(std::move(points));
}

} // namespace

OVWalkthrough::OVWalkthrough() = default;

OVWalkthrough::OVWalkthrough(const foundation::JSON& json) {
    const bool object = json.is_object();
    auto app = object ? json.find("appKey") : json.end();
    // Checked for a string first, because get<std::string>() throws on another type. The key has
    // to be set before the location data below, which is built with it.
    appKey_ = OVEditorKey::keyWithIdentifier(object && app != json.end() && app->is_string() ? app->get<std::string>()
                                                                                             : std::string());
    motionTimeSeries_ = seriesFor<OVDeviceMotion>(json, "acceleration");
    beaconTimeSeries_ = seriesFor<OVBeaconReading>(json, "signals");
    path_ = seriesFor<OVPathPoint>(json, "path");
    auto data = object ? json.find("clientLocationData") : json.end();
    const foundation::JSON description =
        object && data != json.end() && data->is_object() ? *data : foundation::JSON::object();
    // The recorded application's data, kept apart from the live configuration.
    clientLocationData_ = OVClientLocationData::detachedDataWithJSON(description, appKey_);
}

// Uses the same keys the constructor reads; a part that is null leaves its key out.
foundation::JSON OVWalkthrough::JSON() const {
    foundation::JSON json = foundation::JSON::object();
    if (appKey_) json["appKey"] = appKey_->identifier();
    if (motionTimeSeries_) json["acceleration"] = motionTimeSeries_->JSON();
    if (beaconTimeSeries_) json["signals"] = beaconTimeSeries_->JSON();
    if (path_) json["path"] = path_->JSON();
    if (clientLocationData_) json["clientLocationData"] = clientLocationData_->JSON();
    return json;
}

// The replay steps through every second of the recording: a file whose
// times lie far apart would keep it running practically for ever.
bool OVWalkthrough::spanIsReplayable() const {
    double first = 0, last = 0;
    bool any = false;
    // Measures the union of the three series: motion from 100 to 160 and a path from 90 to 150
    // span 70 s. Empty series are skipped so that their start of 0 does not stretch the span, and
    // a recording without points passes.
    for (const auto& series : {motionTimeSeries_, beaconTimeSeries_, path_}) {
        if (!series || series->dataPoints().empty()) continue;
        const double start = series->start(), end = start + series->duration();
        first = any ? std::min(first, start) : start;
        last = any ? std::max(last, end) : end;
        any = true;
    }
    return !any || (std::isfinite(first) && std::isfinite(last) && last - first <= kMaximumReplaySeconds);
}

OVWalkthroughResultPtr OVWalkthrough::runWithConfig(LKConfig config) const {
    if (!clientLocationData_) return nullptr;
    if (!spanIsReplayable()) {
        OVLogError("The walkthrough spans more than %g s and is not replayed", kMaximumReplaySeconds);
        return nullptr;
    }
    // Needed before the logs, since the path log looks up its maps in this context.
    OVLKContextPtr context = clientLocationData_->createLKContextWithBeaconKind(0);
    *context->config = config;

    LKWalkthrough walkthrough;
    LKWalkthroughInit(&walkthrough);
    LKWalkthroughDeinit(&walkthrough); // the replay brings its own logs
    // Time 0 selects the whole recording instead of a 30 s window. release() gives up the smart
    // pointer's ownership, leaving the logs to the walkthrough struct and the LKWalkthroughDeinit
    // after the run.
    walkthrough.signalLog = OVCreateLogForBeaconTimeSeries(beaconTimeSeries_, 0).release();
    walkthrough.motionLog = OVCreateLogForMotionTimeSeries(motionTimeSeries_, 0).release();
    walkthrough.pathLog = OVCreateLogForPathTimeSeries(path_, context.get()).release();
    LKWalkthroughResult* engineResult = LKWalkthroughRun(&walkthrough, context.get());
    LKWalkthroughDeinit(&walkthrough);
    // The context is moved last, after the path log and the run have used it through get().
    return std::make_shared<OVWalkthroughResult>(clientLocationData_->appKey(), clientLocationData_, engineResult,
                                                 std::move(context));
}
