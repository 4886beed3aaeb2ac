#pragma once

#include "Classes/Location/OVDataPoint.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Object.h"

#include <cstddef>
#include <memory>
#include <vector>

// A contiguous run of positions in a series: `location` up to, not
// including, `location + length`.
struct OVIndexRange {
    std::size_t location = 0;
    std::size_t length = 0;

    std::size_t end() const { return location + length; }
    bool empty() const { return length == 0; }
    bool operator==(const OVIndexRange&) const = default;
};

class OVTimeSeries;
using OVTimeSeriesPtr = std::shared_ptr<OVTimeSeries>;

// Data points in non-decreasing timestamp order, holding a rolling window of
// the most recent seconds: after every addition and every change of
// maxDuration(), duration() is at most maxDuration() (the oldest points go
// first). Points are shared: a sub-series holds the same point objects.
// Main thread only; not copyable.
class OVTimeSeries : public foundation::Object {
public:
    static constexpr double DefaultMaxDuration = 60.0;

    // Empty, 60 s window.
    OVTimeSeries();
    // Takes the points as they are, in the given order (nothing is sorted or
    // removed until the next addition); 60 s window. Callers pass points in
    // timestamp order.
    explicit OVTimeSeries(std::vector<OVDataPointPtr> sortedDataPoints);
    ~OVTimeSeries() override;
    OVTimeSeries(const OVTimeSeries&) = delete;
    OVTimeSeries& operator=(const OVTimeSeries&) = delete;

    // The longest span kept, in seconds. Setting trims at once.
    double maxDuration() const { return maxDuration_; }
    void setMaxDuration(double seconds);

    // The store itself (not a snapshot): finish with it before the next
    // addition.
    const std::vector<OVDataPointPtr>& dataPoints() const { return dataPoints_; }
    std::vector<OVDataPointPtr>& mDataPoints() { return dataPoints_; }
    void setMDataPoints(std::vector<OVDataPointPtr> dataPoints) { dataPoints_ = std::move(dataPoints); }

    // Timestamp of the first point; 0 when empty.
    double start() const;
    // Last timestamp minus the first; 0 when empty or with one point.
    double duration() const;
    // The JSON of every point, in series order (an array).
    foundation::JSON JSON() const;

    // Sorted insertion (binary search on the timestamps; a point goes after
    // the points already stamped with the same time, so the points of one
    // moment keep the order they were added in), then trimming: while
    // duration() > maxDuration(), the first point goes.
    void addDataPoint(const OVDataPointPtr& dataPoint);
    void addDataPoints(const std::vector<OVDataPointPtr>& dataPoints);

    // The positions of the points in the half-open window start <= t < end,
    // also where several points share a bound's timestamp. `start` must not
    // lie after `end`.
    OVIndexRange indexesFromTimestamp(double start, double end) const;
    // A new series (60 s window, the same point objects) of those points.
    OVTimeSeriesPtr dataPointsFromTimestamp(double start, double end) const;

private:
    // Binary searches: the first position whose point is stamped at or after
    // (strictly after, for upperBound) `timestamp`.
    std::size_t lowerBound(double timestamp) const;
    std::size_t upperBound(double timestamp) const;
    void trim();

    double maxDuration_ = DefaultMaxDuration;
    std::vector<OVDataPointPtr> dataPoints_;
};
