/*
 * Builds, copies, cuts and summarises time-stamped logs of signals, motion and path points. One
 * record type serves all three kinds, and its kind selects the element descriptor of its items
 * array. Windowing relies on ascending timestamps, and a signal log can be split further by map or
 * by beacon. Arrays of logs own their elements through the descriptors' callbacks, so growing,
 * copying into or freeing such an array also creates, copies or releases the items inside.
 */
#include "EmbeddedLibs/DuzadoveZev/LKLog.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"

#include <cmath>

namespace {

void signalLogInit(void* element) { LKSignalLogInit(static_cast<LKLog*>(element)); }
void motionLogInit(void* element) { LKMotionLogInit(static_cast<LKLog*>(element)); }
void pathLogInit(void* element) { LKPathLogInit(static_cast<LKLog*>(element)); }
void logCopy(void* destination, const void* source) {
    LKLogCopy(static_cast<LKLog*>(destination), static_cast<const LKLog*>(source));
}
void logDeinit(void* element) { LKLogDeinit(static_cast<LKLog*>(element)); }

// qsort passes untyped pointers to elements; a negative result puts the log with the higher
// average first.
int compareSignalLogs(const void* a, const void* b) {
    return LKSignalLogCompare(static_cast<const LKLog*>(a), static_cast<const LKLog*>(b));
}

void initLog(LKLog* log, int kind, const UT_icd* itemIcd) {
    log->start = 0;
    log->duration = 0;
    log->kind = kind;
    log->items = lk::newArray(itemIcd);
}

// Items are plain values, so a run of them is appended in one copy.
void appendItems(UT_array* destination, const UT_array* source, unsigned first, unsigned count) {
    // An empty array may have no buffer yet, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (count == 0) return;
    // Reserving may move the buffer, so the destination address has to be worked out afterwards.
    utarray_reserve(destination, count);
    std::memcpy(destination->d + destination->i * destination->icd.sz, source->d + first * source->icd.sz,
                count * source->icd.sz);
    destination->i += count;
}

} // namespace

namespace lk {

// The window is initialised without releasing earlier contents, so it must not own an items array
// on entry.
void splitDurationInto(LKLog* window, const LKLog* source, double start, double duration) {
    const UT_array* items = source->items;
    unsigned n = length(items);
    double end = start + duration;
    // Every item type starts with its timestamp.
    auto timestamp = [items](unsigned i) { return *at<double>(items, i); };
    // The two scans meet around a half-open range: start 10 and duration 1 take items at 10 and
    // 10.5 but not the one at 11, so adjoining windows do not share a reading.
    unsigned first = 0;
    while (first < n && !(timestamp(first) >= start)) ++first;
    unsigned afterLast = n;
    while (afterLast > 0 && !(timestamp(afterLast - 1) < end)) --afterLast;

    // An unknown kind leaves the window as the caller prepared it, which is why items is tested
    // before appending.
    LKLogInit(window, source->kind);
    // The period is clipped to what the source covers: a source from 0 to 10 and a window from 8
    // to 13 give start 8 and duration 2.
    window->start = start > source->start ? start : source->start;
    double sourceEnd = source->start + source->duration;
    double windowEnd = end < sourceEnd ? end : sourceEnd;
    window->duration = windowEnd - window->start;
    if (window->items && first < afterLast) appendItems(window->items, items, first, afterLast - first);
}

LogWindow::LogWindow(const LKLog* source, double start, double duration) {
    splitDurationInto(&log, source, start, duration);
}

LogWindow::~LogWindow() { LKLogDeinit(&log); }

} // namespace lk

extern "C" {

// Without callbacks utarray treats elements as plain bytes, so these item types must not own
// memory.
const UT_icd LKSignalIcd = {sizeof(LKSignal), nullptr, nullptr, nullptr};
const UT_icd LKMotionIcd = {sizeof(LKMotion), nullptr, nullptr, nullptr};
const UT_icd LKPathPointIcd = {sizeof(LKPathPoint), nullptr, nullptr, nullptr};
// With these callbacks a pushed log is copied along with its items, and freeing the array
// deinitialises its logs.
const UT_icd LKSignalLogIcd = {sizeof(LKLog), signalLogInit, logCopy, logDeinit};
const UT_icd LKMotionLogIcd = {sizeof(LKLog), motionLogInit, logCopy, logDeinit};
const UT_icd LKPathLogIcd = {sizeof(LKLog), pathLogInit, logCopy, logDeinit};

void LKSignalLogInit(LKLog* log) { initLog(log, LKLogKindSignal, &LKSignalIcd); }
void LKMotionLogInit(LKLog* log) { initLog(log, LKLogKindMotion, &LKMotionIcd); }
void LKPathLogInit(LKLog* log) { initLog(log, LKLogKindPath, &LKPathPointIcd); }

void LKLogInit(LKLog* log, int kind) {
    switch (kind) {
    case LKLogKindMotion: LKMotionLogInit(log); break;
    case LKLogKindSignal: LKSignalLogInit(log); break;
    case LKLogKindPath: LKPathLogInit(log); break;
    default: break;
    }
}

// Overwrites the destination without releasing it, as utarray needs for raw element memory; a log
// that already owns items must be deinitialised first.
void LKLogCopy(LKLog* destination, const LKLog* source) {
    *destination = LKLog{};
    LKLogInit(destination, source->kind);
    destination->start = source->start;
    destination->duration = source->duration;
    if (destination->items && source->items) appendItems(destination->items, source->items, 0, source->items->i);
}

void LKLogDeinit(LKLog* log) { lk::freeArray(log->items); }

LKLog* LKLogSplitDuration(const LKLog* log, double start, double duration) {
    // Zeroing keeps items null if the source's kind is unknown.
    LKLog* window = lk::newZeroed<LKLog>();
    lk::splitDurationInto(window, log, start, duration);
    return window;
}

double LKSignalLogAverageRSSI(const LKLog* log) {
    unsigned n = lk::length(log->items);
    if (n == 0) return 0;
    double sum = 0;
    for (unsigned i = 0; i < n; ++i) sum += lk::at<LKSignal>(log->items, i)->rssi;
    return sum / n;
}

UT_array* LKSignalLogFilterAndSplitMap(const LKLog* log, const UT_array* maps) {
    UT_array* logs = lk::newArray(&LKSignalLogIcd);
    unsigned mapCount = lk::length(maps);
    for (unsigned m = 0; m < mapCount; ++m) {
        // Extending runs signalLogInit on the new element, so a map's log has an items array even
        // if no reading reaches it, and index m matches the map's index.
        utarray_extend_back(logs);
        LKLog* mapLog = lk::at<LKLog>(logs, m);
        mapLog->start = log->start;
        mapLog->duration = log->duration;
    }
    unsigned n = lk::length(log->items);
    for (unsigned i = 0; i < n; ++i) {
        const LKSignal* reading = lk::at<LKSignal>(log->items, i);
        // A reading of exactly -20 is dropped and -20.5 is kept; the negated test drops NaN as
        // well.
        if (!(reading->rssi < -20)) continue;
        // The last map in order that lists the beacon wins.
        for (unsigned m = mapCount; m-- > 0;) {
            if (LKMapGetBeacon(lk::at<LKMap>(maps, m), reading->majorMinor)) {
                // The reading is copied by value, so the result does not depend on the source
                // log's lifetime. A beacon that no map lists leaves its reading out.
                utarray_push_back(lk::at<LKLog>(logs, m)->items, reading);
                break;
            }
        }
    }
    return logs;
}

int LKSignalLogCompare(const LKLog* a, const LKLog* b) {
    double ra = LKSignalLogAverageRSSI(a), rb = LKSignalLogAverageRSSI(b);
    if (ra > rb) return -1;
    if (rb > ra) return 1;
    return 0;
}

// Groups readings by a linear search over the logs found so far, keeping time order within a
// beacon. The new logs keep start and duration at 0, unlike those of the split by map.
UT_array* LKSignalLogSplitMajorMinor(const LKLog* log) {
    UT_array* logs = lk::newArray(&LKSignalLogIcd);
    unsigned n = lk::length(log->items);
    for (unsigned i = 0; i < n; ++i) {
        const LKSignal* reading = lk::at<LKSignal>(log->items, i);
        LKLog* beaconLog = nullptr;
        for (unsigned b = 0; b < logs->i && !beaconLog; ++b) {
            LKLog* candidate = lk::at<LKLog>(logs, b);
            if (lk::at<LKSignal>(candidate->items, 0)->majorMinor == reading->majorMinor) beaconLog = candidate;
        }
        if (!beaconLog) {
            // Growing the array may move its logs, so the pointer is fetched after the extension.
            // The push below then gives the new log the first reading that later searches look at.
            utarray_extend_back(logs);
            beaconLog = lk::at<LKLog>(logs, logs->i - 1);
        }
        utarray_push_back(beaconLog->items, reading);
    }
    // Sorting moves whole LKLog records, and their items pointers travel with them. An empty array
    // may have no buffer to sort.
    if (logs->i > 1) utarray_sort(logs, compareSignalLogs);
    return logs;
}

double LKMotionMagnitude(LKMotion motion) {
    return std::sqrt(motion.userAccelerationX * motion.userAccelerationX +
                     motion.userAccelerationY * motion.userAccelerationY +
                     motion.userAccelerationZ * motion.userAccelerationZ);
}

double LKMotionLogAverageHeading(const LKLog* log) {
    unsigned n = lk::length(log->items);
    if (n == 0) return 0;
    // Summing unit vectors handles the wrap at north: headings 350 and 10 average to 0, where a
    // plain mean would give 180.
    double sumSin = 0, sumCos = 0;
    for (unsigned i = 0; i < n; ++i) {
        double radians = lk::at<LKMotion>(log->items, i)->trueHeading * (M_PI / 180.0);
        sumSin += std::sin(radians);
        sumCos += std::cos(radians);
    }
    double degrees = std::atan2(sumSin, sumCos) * (180.0 / M_PI);
    // atan2 yields negative angles for the western half, so -90 becomes 270. A tiny negative angle
    // can round to exactly 360 here, which the return folds to 0.
    if (degrees < 0) degrees += 360.0;
    return degrees >= 360.0 ? 0.0 : degrees;
}

LKLocation LKPathLogInterpolatedPosition(const LKLog* log, double time) {
    const LKPathPoint *before = nullptr, *after = nullptr;
    unsigned n = lk::length(log->items);
    for (unsigned i = 0; i < n; ++i) {
        const LKPathPoint* point = lk::at<LKPathPoint>(log->items, i);
        // Because points ascend in time, the last match is the closest one before. A time equal to
        // the final timestamp finds no later point and gives Initial.
        if (point->timestamp <= time) {
            before = point;
        } else if (point->timestamp > time) {
            after = point;
            break;
        }
    }
    LKLocation result{};
    if (!before || !after) {
        result.status = LKLocationStatusInitial;
        return result;
    }
    // The later point is strictly after time and the earlier one is not, so the divisor is
    // positive. Points at 10 s and 14 s with time 11 give f = 0.25, and x from 2 to 6 becomes 3.
    double f = (time - before->timestamp) / (after->timestamp - before->timestamp);
    if (before->map == after->map) {
        result.point.x = before->point.x + f * (after->point.x - before->point.x);
        result.point.y = before->point.y + f * (after->point.y - before->point.y);
        result.map = before->map;
    } else {
        // Coordinates on different maps cannot be blended, so the point nearer in time is used; an
        // exact midpoint takes the later one.
        const LKPathPoint* nearer = f < 0.5 ? before : after;
        result.point = nearer->point;
        result.map = nearer->map;
    }
    result.status = LKLocationStatusFix;
    return result;
}

} // extern "C"
