/*
 * Keeps data points in timestamp order and limits how far the oldest may lie behind the newest.
 * Insertion and range queries find their positions by binary search, so their results depend on
 * that order. Trimming follows every insertion and every change of the maximum duration.
 * Construction and changes are confined to the main thread.
 */
#include "Classes/Location/OVTimeSeries.h"

#include "Platform/Foundation/MainThread.h"

#include <nlohmann/json.hpp>

#include <algorithm>

OVTimeSeries::OVTimeSeries() { foundation::assertMainThread(); }

// The list is taken as it is, neither sorted nor trimmed. Its entries must not be null, since the
// lookups read their timestamps unchecked.
OVTimeSeries::OVTimeSeries(std::vector<OVDataPointPtr> sortedDataPoints) : dataPoints_(std::move(sortedDataPoints)) {
    foundation::assertMainThread();
}

OVTimeSeries::~OVTimeSeries() = default;

void OVTimeSeries::setMaxDuration(double seconds) {
    foundation::assertMainThread();
    maxDuration_ = seconds;
    // A shorter limit takes effect at once; a longer one does not bring dropped points back.
    trim();
}

double OVTimeSeries::start() const { return dataPoints_.empty() ? 0 : dataPoints_.front()->timestamp(); }

double OVTimeSeries::duration() const {
    if (dataPoints_.size() < 2) return 0;
    return dataPoints_.back()->timestamp() - dataPoints_.front()->timestamp();
}

foundation::JSON OVTimeSeries::JSON() const {
    foundation::JSON array = foundation::JSON::array();
    for (const auto& point : dataPoints_) array.push_back(point->JSON());
    return array;
}

void OVTimeSeries::addDataPoint(const OVDataPointPtr& dataPoint) {
    foundation::assertMainThread();
    addDataPoints({dataPoint});
}

void OVTimeSeries::addDataPoints(const std::vector<OVDataPointPtr>& dataPoints) {
    foundation::assertMainThread();
    for (const auto& point : dataPoints) {
        if (!point) continue;
        // Inserting after equal timestamps keeps arrival order: with times 1, 2, 2, 5, a new 2
        // goes to index 3.
        const auto at = upperBound(point->timestamp());
        dataPoints_.insert(dataPoints_.begin() + static_cast<std::ptrdiff_t>(at), point);
    }
    // Trimmed once per batch. A late point that is already too old is inserted and removed again
    // here.
    trim();
}

// The range includes start and excludes end: with times 1, 2, 2, 5, asking from 2 to 5 gives
// location 1 and length 2. An end before the start gives length 0.
OVIndexRange OVTimeSeries::indexesFromTimestamp(double start, double end) const {
    const auto a = lowerBound(start);
    const auto b = lowerBound(end);
    return b > a ? OVIndexRange{a, b - a} : OVIndexRange{a, 0};
}

OVTimeSeriesPtr OVTimeSeries::dataPointsFromTimestamp(double start, double end) const {
    const auto range = indexesFromTimestamp(start, end);
    const auto first = dataPoints_.begin() + static_cast<std::ptrdiff_t>(range.location);
    // The new series refers to the same point objects and does not take over this one's maximum
    // duration.
    return std::make_shared<OVTimeSeries>(
        std::vector<OVDataPointPtr>(first, first + static_cast<std::ptrdiff_t>(range.length)));
}

// Plain binary searches, written out because a series built from a given
// list may be out of order, which the standard algorithms do not allow.
std::size_t OVTimeSeries::lowerBound(double timestamp) const {
    std::size_t low = 0;
    std::size_t high = dataPoints_.size();
    while (low < high) {
        const auto middle = low + (high - low) / 2;
        // An equal timestamp moves the upper limit, so the search ends at the first of several
        // equal points.
        if (dataPoints_[middle]->timestamp() < timestamp) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

std::size_t OVTimeSeries::upperBound(double timestamp) const {
    std::size_t low = 0;
    std::size_t high = dataPoints_.size();
    while (low < high) {
        const auto middle = low + (high - low) / 2;
        // Here an equal timestamp moves the lower limit instead, ending just past the last equal
        // point.
        if (timestamp < dataPoints_[middle]->timestamp()) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

void OVTimeSeries::trim() {
    if (dataPoints_.size() < 2) return;
    const double newest = dataPoints_.back()->timestamp();
    // Strict: a point exactly maxDuration older than the newest stays. The
    // test is made against the first remaining point, as removing the first
    // point one at a time would.
    std::size_t drop = 0;
    while (dataPoints_.size() - drop >= 2 && newest - dataPoints_[drop]->timestamp() > maxDuration_) ++drop;
    // With a limit of 10 and times 0, 5, 10, 12, the first point is 12 behind and goes, while 5 is
    // 7 behind and stays. The newest point is never dropped. Erasing in one call shifts the
    // remaining points once.
    dataPoints_.erase(dataPoints_.begin(), dataPoints_.begin() + static_cast<std::ptrdiff_t>(drop));
}
