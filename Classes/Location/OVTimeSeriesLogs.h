#pragma once

// Questions the location services and the campaigns ask of the recorders'
// time series: region states, mean RSSI, heard beacons, and the signal,
// motion and path logs of the positioning engine. Every function runs on the
// main thread, reads the system uptime (foundation::Clock) once where it
// needs "now", and leaves the series unchanged. Windows are half-open:
// [start, end).

#include "Classes/Core/Helpers/OVEngineRecordPtr.h"
#include "Classes/Location/OVLocation.h"
#include "Classes/Location/OVTimeSeries.h"
#include "Platform/Location/RegionState.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Kind of the monitoring manager that asks for region states.
using OVMonitoringKind = std::int64_t;
inline constexpr OVMonitoringKind OVMonitoringKindLocation = 0;
inline constexpr OVMonitoringKind OVMonitoringKindProximity = 1;

// Marks of one second while a region state is computed.
inline constexpr std::int64_t OVRegionMarkNothing = 0;
inline constexpr std::int64_t OVRegionMarkHeard = 1;
inline constexpr std::int64_t OVRegionMarkAwake = 2;
inline constexpr std::int64_t OVRegionMarkExit = 3;
inline constexpr std::int64_t OVRegionMarkEntry = 4;
// One mark per second of the last 30 seconds; the last is the latest second.
using OVRegionMarks = std::array<std::int64_t, 30>;

// The weakest effective RSSI (dBm) that a reading needs to count in a region
// state; none (the start value) means no lower bound. Set by the host.
extern std::optional<std::int64_t> OVMinimumRSSIForCampaignTrigger;

// One region state per requested beacon (packed major/minor), in request
// order, from the last 30 seconds (not before `startTime`, in uptime
// seconds): readings of the beacon (effective RSSI below -20 dBm and at least
// the minimum above), awake ticks of the app-state series and the entries and
// exits of regions of the asking kind. Any series may be null.
std::vector<location::RegionState>
OVRegionStateForMajorMinor(OVMonitoringKind kind, const std::vector<std::uint32_t>& majorMinors,
                           const OVTimeSeriesPtr& rangingSeries, const OVTimeSeriesPtr& appStateSeries,
                           const OVTimeSeriesPtr& regionEventSeries, double startTime);
// Inside when any second was heard or entered; else, from the latest second
// back, an exit gives outside, an unobserved second unknown, and an awake
// second passes on; thirty awake seconds give outside.
location::RegionState OVRegionStateForState(const OVRegionMarks& marks);

// The distinct packed major/minor numbers of every reading of the series,
// whatever its age, whose major is one of `majors`; in no fixed order.
std::vector<std::uint32_t> OVBeaconsForMajorsFromTimeSeries(const OVTimeSeriesPtr& rangingSeries,
                                                            const std::vector<std::uint16_t>& majors);
// Mean effective RSSI of the beacon over [now - 5, now), counting readings
// below -20 dBm, truncated toward zero; 0 when none counted.
std::int64_t OVRSSIForBeaconTimeSeries(const OVTimeSeriesPtr& rangingSeries, std::uint32_t majorMinor);
// The strongest such mean among the beacons of the major; 0 when none.
std::int64_t OVRSSIForMajorBeaconTimeSeries(const OVTimeSeriesPtr& rangingSeries, std::uint16_t major);

// New signal (motion) logs: the readings (motion samples) of [time - 30,
// time), or of the whole series when `time` is exactly 0, in series order;
// start and duration are those of the whole series. A null series gives an
// empty log.
OVLKLogPtr OVCreateLogForBeaconTimeSeries(const OVTimeSeriesPtr& rangingSeries, double time);
OVLKLogPtr OVCreateLogForMotionTimeSeries(const OVTimeSeriesPtr& motionSeries, double time);
// A new path log of the path points (OVPathPointInterface) whose map the
// context holds, in metres on that map; others are skipped. Maps are found
// by OVEngineMapKey of the point's map identifier, as they are stored.
OVLKLogPtr OVCreateLogForPathTimeSeries(const OVTimeSeriesPtr& pathSeries, const LKContext* context);
// The position on the path at `time` (uptime seconds), interpolated between
// the last point at or before it and the first after it, on the first one's
// map. Its timestamp is the wall-clock date of that uptime. Outside the
// path's span the nearest end point stands; nullptr for an empty path.
OVLocationPtr OVInterpolatedPositionForPathTimeSeries(const OVTimeSeriesPtr& pathSeries, double time);
