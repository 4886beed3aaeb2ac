/*
 * Turns recorded beacon readings, app-state ticks, region events, motion samples and path points
 * into region states, RSSI means and logs for the positioning engine. The scanning templates take
 * a series or a slice of it and pass on just the points of the requested type, skipping the rest.
 * Region states take two stages: three passes write marks into a 30-second grid per beacon, then
 * OVRegionStateForState reduces each grid to one state. The windowed scans and the path
 * interpolation rely on the series being in timestamp order.
 */
#include "Classes/Location/OVTimeSeriesLogs.h"

#include "Classes/Core/Model/OVMajorMinor.h"
#include "Classes/Location/OVAppState.h"
#include "Classes/Location/OVBeaconReading.h"
#include "Classes/Location/OVBeaconRegionEvent.h"
#include "Classes/Location/OVDeviceMotion.h"
#include "Classes/Location/OVEngineMapKey.h"
#include "Classes/Location/OVPathPointInterface.h"
#include "Classes/Location/RegionOrvane.h"
#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKLog.h"
#include "EmbeddedLibs/DuzadoveZev/LKMap.h"
#include "Platform/Foundation/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utarray.h>

// Read afresh by each OVRegionStateForMajorMinor call, so a change applies from the next call on;
// the mean RSSI functions do not consult it.
std::optional<std::int64_t> OVMinimumRSSIForCampaignTrigger;

namespace {

// Must match the length of OVRegionMarks: secondIndex clamps to this value minus one, so a larger
// window would index past the array.
constexpr double kRegionWindow = 30.0;
constexpr double kRSSIWindow = 5.0;
constexpr double kLogWindow = 30.0;
// Readings at or above this (the platform's 0 for "unknown" included) never count.
constexpr std::int64_t StrongestCountedRSSI = -20;

double uptimeNow() { return foundation::Clock::current()->uptime(); }

// A null series or an inverted window calls nothing, which also keeps the precondition of
// indexesFromTimestamp that start is not after end. The loop walks the live store, so fn must not
// add points to the series.
template <class Point, class Fn>
void forEachInWindow(const OVTimeSeriesPtr& series, double start, double end, Fn&& fn) {
    if (!series || start > end) return;
    const auto range = series->indexesFromTimestamp(start, end);
    const auto& points = series->dataPoints();
    for (std::size_t i = range.location; i < range.end(); ++i) {
        if (const auto* point = dynamic_cast<const Point*>(points[i].get())) fn(*point);
    }
}

template <class Point, class Fn>
void forEachPoint(const OVTimeSeriesPtr& series, Fn&& fn) {
    if (!series) return;
    for (const auto& dataPoint : series->dataPoints()) {
        if (const auto* point = dynamic_cast<const Point*>(dataPoint.get())) fn(*point);
    }
}

// Maps an uptime to its slot in the marks, 0 being the oldest second. With now = 100, a point at
// 99.5 gives floor(29.5) = 29 and one at 70.2 gives floor(0.2) = 0. The clamp keeps a sum that
// rounds up to 30 inside the array.
std::size_t secondIndex(double timestamp, double now) {
    const double second = std::floor(timestamp - now + kRegionWindow);
    return static_cast<std::size_t>(std::clamp(second, 0.0, kRegionWindow - 1));
}

// Start and duration come from the whole series even when the caller then adds a slice of it, so
// they do not describe the span of the items.
OVLKLogPtr newLog(int kind, const OVTimeSeriesPtr& series) {
    OVLKLogPtr log = OVNewLKLog(kind);
    log->start = series ? series->start() : 0;
    log->duration = series ? series->duration() : 0;
    return log;
}

// Exactly 0 is the marker for the whole series, not a moment. For time = 100 the slice is 70 <= t
// < 100, so a point stamped 100 is left out.
template <class Point, class Fn>
void forEachLogPoint(const OVTimeSeriesPtr& series, double time, Fn&& fn) {
    if (time == 0) forEachPoint<Point>(series, fn);
    else forEachInWindow<Point>(series, time - kLogWindow, time, fn);
}

} // namespace

// The order of the three passes sets the precedence within a second: awake fills just the empty
// slots, so it never hides a reading, while region events run last and replace whatever is there.
std::vector<location::RegionState>
OVRegionStateForMajorMinor(OVMonitoringKind kind, const std::vector<std::uint32_t>& majorMinors,
                           const OVTimeSeriesPtr& rangingSeries, const OVTimeSeriesPtr& appStateSeries,
                           const OVTimeSeriesPtr& regionEventSeries, double startTime) {
    const double now = uptimeNow();
    // A startTime inside the window just leaves the older slots at Nothing; one later than now
    // makes every pass skip its series.
    const double start = std::max(startTime, now - kRegionWindow);
    std::map<std::uint32_t, OVRegionMarks> marks;
    // Duplicate requests share one entry here; the loop at the end still returns a state for each
    // of them.
    for (const auto majorMinor : majorMinors) marks[majorMinor].fill(OVRegionMarkNothing);
    const std::int64_t minimum = OVMinimumRSSIForCampaignTrigger.value_or(std::numeric_limits<std::int64_t>::min());

    forEachInWindow<OVBeaconReading>(rangingSeries, start, now, [&](const OVBeaconReading& reading) {
        const std::int64_t rssi = reading.rssi();
        if (rssi >= StrongestCountedRSSI || rssi < minimum) return;
        const auto it = marks.find(reading.majorMinorNumber());
        if (it == marks.end()) return;
        it->second[secondIndex(reading.timestamp(), now)] = OVRegionMarkHeard;
    });

    forEachInWindow<OVAppState>(appStateSeries, start, now, [&](const OVAppState& tick) {
        if (!tick.awake()) return;
        const auto second = secondIndex(tick.timestamp(), now);
        for (auto& [beacon, beaconMarks] : marks) {
            // An awake tick says nothing about a particular beacon, so it goes to all of them, but
            // must not overwrite Heard.
            if (beaconMarks[second] == OVRegionMarkNothing) beaconMarks[second] = OVRegionMarkAwake;
        }
    });

    forEachInWindow<OVBeaconRegionEvent>(regionEventSeries, start, now, [&](const OVBeaconRegionEvent& event) {
        const auto& region = event.region();
        if (!region) return;
        const bool ofKind = (kind == OVMonitoringKindProximity && OVIsProximityMonitoring(*region)) ||
                            (kind == OVMonitoringKindLocation && OVIsLocationMonitoring(*region));
        // A region without a major cannot be matched to a packed number and is ignored.
        if (!ofKind || !region->major()) return;
        const auto second = secondIndex(event.timestamp(), now);
        // Events come in series order, so of several in one second the latest stands. An exit also
        // replaces a reading heard in that same second.
        const std::int64_t mark = event.enter() ? OVRegionMarkEntry : OVRegionMarkExit;
        if (region->minor()) {
            const auto it = marks.find(OVPackMajorMinor(*region->major(), *region->minor()));
            if (it != marks.end()) it->second[second] = mark;
            return;
        }
        // A region without a minor covers every requested beacon of its major.
        for (auto& [beacon, beaconMarks] : marks) {
            if (OVUnpackMajor(beacon) == *region->major()) beaconMarks[second] = mark;
        }
    });

    std::vector<location::RegionState> states;
    states.reserve(majorMinors.size());
    for (const auto majorMinor : majorMinors) states.push_back(OVRegionStateForState(marks.at(majorMinor)));
    return states;
}

location::RegionState OVRegionStateForState(const OVRegionMarks& marks) {
    // Position does not matter here: an entry in slot 5 gives Inside even with an exit in slot 20.
    if (std::any_of(marks.begin(), marks.end(),
                    [](std::int64_t mark) { return mark == OVRegionMarkHeard || mark == OVRegionMarkEntry; })) {
        return location::RegionState::Inside;
    }
    // Awake seconds are stepped over as evidence of listening without hearing the beacon. Exit in
    // slot 27 and awake in 28 and 29 gives Outside; with slot 28 unmarked the scan stops there at
    // Unknown.
    for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
        if (*it == OVRegionMarkExit) return location::RegionState::Outside;
        if (*it == OVRegionMarkNothing) return location::RegionState::Unknown;
    }
    return location::RegionState::Outside;
}

std::vector<std::uint32_t> OVBeaconsForMajorsFromTimeSeries(const OVTimeSeriesPtr& rangingSeries,
                                                            const std::vector<std::uint16_t>& majors) {
    // The set reduces repeated readings of a beacon to one number. No RSSI limit applies, so a
    // beacon whose strength is unknown is still listed.
    std::set<std::uint32_t> beacons;
    forEachPoint<OVBeaconReading>(rangingSeries, [&](const OVBeaconReading& reading) {
        const auto majorMinor = reading.majorMinorNumber();
        if (std::find(majors.begin(), majors.end(), OVUnpackMajor(majorMinor)) != majors.end()) {
            beacons.insert(majorMinor);
        }
    });
    return {beacons.begin(), beacons.end()};
}

std::int64_t OVRSSIForBeaconTimeSeries(const OVTimeSeriesPtr& rangingSeries, std::uint32_t majorMinor) {
    const double now = uptimeNow();
    std::int64_t sum = 0;
    std::int64_t count = 0;
    forEachInWindow<OVBeaconReading>(rangingSeries, now - kRSSIWindow, now, [&](const OVBeaconReading& reading) {
        if (reading.majorMinorNumber() != majorMinor) return;
        const std::int64_t rssi = reading.rssi();
        if (rssi >= StrongestCountedRSSI) return;
        sum += rssi;
        ++count;
    });
    // Counted readings lie below -20, so 0 cannot be a real mean and is free to signal "none".
    // Readings of -70, -71 and -71 average -70.67 and return -70.
    return count == 0 ? 0 : static_cast<std::int64_t>(static_cast<double>(sum) / static_cast<double>(count));
}

// Averages per beacon before comparing, so one strong outlier does not decide. Beacon A with -60
// and -80 has mean -70, beacon B with -65 has -65, and the result is -65.
std::int64_t OVRSSIForMajorBeaconTimeSeries(const OVTimeSeriesPtr& rangingSeries, std::uint16_t major) {
    const double now = uptimeNow();
    struct Sum {
        std::int64_t sum = 0;
        std::int64_t count = 0;
    };
    std::vector<std::pair<std::uint32_t, Sum>> beacons; // in the order first heard
    forEachInWindow<OVBeaconReading>(rangingSeries, now - kRSSIWindow, now, [&](const OVBeaconReading& reading) {
        const auto majorMinor = reading.majorMinorNumber();
        if (OVUnpackMajor(majorMinor) != major) return;
        const std::int64_t rssi = reading.rssi();
        if (rssi >= StrongestCountedRSSI) return;
        auto it =
            std::find_if(beacons.begin(), beacons.end(), [&](const auto& entry) { return entry.first == majorMinor; });
        // An entry is created just when a reading counts, so no count is 0 in the division below.
        // The insertion may reallocate, hence the iterator is taken from its result.
        if (it == beacons.end()) it = beacons.insert(beacons.end(), {majorMinor, Sum{}});
        it->second.sum += rssi;
        ++it->second.count;
    });
    std::optional<std::int64_t> strongest;
    for (const auto& [beacon, total] : beacons) {
        const auto mean = static_cast<std::int64_t>(static_cast<double>(total.sum) / static_cast<double>(total.count));
        if (!strongest || (mean < 0 && mean > *strongest)) strongest = mean;
    }
    return strongest.value_or(0);
}

OVLKLogPtr OVCreateLogForBeaconTimeSeries(const OVTimeSeriesPtr& rangingSeries, double time) {
    OVLKLogPtr log = newLog(LKLogKindSignal, rangingSeries);
    forEachLogPoint<OVBeaconReading>(rangingSeries, time, [&](const OVBeaconReading& reading) {
        const LKSignal signal{reading.timestamp(), reading.majorMinorNumber(), static_cast<double>(reading.rssi())};
        // The array takes a copy of the element, so handing it the address of a local is enough.
        utarray_push_back(log->items, &signal);
    });
    return log;
}

OVLKLogPtr OVCreateLogForMotionTimeSeries(const OVTimeSeriesPtr& motionSeries, double time) {
    OVLKLogPtr log = newLog(LKLogKindMotion, motionSeries);
    forEachLogPoint<OVDeviceMotion>(motionSeries, time, [&](const OVDeviceMotion& sample) {
        const auto& a = sample.userAcceleration();
        const LKMotion motion{sample.timestamp(), a.x, a.y, a.z, sample.trueHeading()};
        utarray_push_back(log->items, &motion);
    });
    return log;
}

// Without a context or maps the log comes back empty but still carries the start and duration of
// the series.
OVLKLogPtr OVCreateLogForPathTimeSeries(const OVTimeSeriesPtr& pathSeries, const LKContext* context) {
    OVLKLogPtr log = newLog(LKLogKindPath, pathSeries);
    if (!pathSeries || !context || !context->maps) return log;
    for (const auto& dataPoint : pathSeries->dataPoints()) {
        const auto* point = dynamic_cast<const OVPathPointInterface*>(dataPoint.get());
        if (!point) continue;
        const auto mapKey = point->mapKey();
        if (!mapKey) continue;
        const LKMap* map = LKMapsGetMapForKeyString(context->maps, OVEngineMapKey(mapKey->identifier()).c_str());
        if (!map) continue;
        const auto position = point->point();
        // Map units become metres: x = 500 on a map with 50 units per metre is stored as 10. The
        // timestamp is read through dataPoint, the path interface being used for the map and
        // position.
        const LKPathPoint pathPoint{dataPoint->timestamp(),
                                    {position.x / map->unitsPerMeter, position.y / map->unitsPerMeter},
                                    map->integerKey};
        utarray_push_back(log->items, &pathPoint);
    }
    return log;
}

// Walks the path once and stops at the first point after `time`; points that are not path points
// are passed over and cannot become neighbours.
OVLocationPtr OVInterpolatedPositionForPathTimeSeries(const OVTimeSeriesPtr& pathSeries, double time) {
    if (!pathSeries) return nullptr;
    const OVDataPoint* before = nullptr;
    const OVDataPoint* after = nullptr;
    for (const auto& dataPoint : pathSeries->dataPoints()) {
        if (!dynamic_cast<const OVPathPointInterface*>(dataPoint.get())) continue;
        // With several points at the same time the last one wins, and `after` is strictly later
        // than `before`, so the division below never has a zero divisor.
        if (dataPoint->timestamp() <= time) {
            before = dataPoint.get();
        } else {
            after = dataPoint.get();
            break;
        }
    }
    // A time before the path starts uses the first point for both ends, which skips the
    // interpolation; past the end `after` stays null and the last point stands.
    if (!before) before = after;
    if (!before) return nullptr;
    const auto& first = dynamic_cast<const OVPathPointInterface&>(*before);
    graphics::Point position = first.point();
    if (after && after != before) {
        const auto end = dynamic_cast<const OVPathPointInterface&>(*after).point();
        // Between x = 0 at 10 s and x = 8 at 14 s, time 11 gives f = 0.25 and x = 2.
        const double f = (time - before->timestamp()) / (after->timestamp() - before->timestamp());
        position = {position.x + (end.x - position.x) * f, position.y + (end.y - position.y) * f};
    }
    auto location = std::make_shared<OVLocation>();
    location->setPoint(position);
    location->setMapKey(first.mapKey());
    // `time` is uptime: the date of that moment is now minus the uptime since.
    const auto clock = foundation::Clock::current();
    location->setTimestamp(clock->now().dateByAddingTimeInterval(-(clock->uptime() - time)));
    return location;
}
