/*
 * Replays a recorded walk through the location pipeline and measures how far each answer lies from
 * the marked path. LKWalkthroughRun steps through the path's time span, hands replaySecond the
 * same context each time so that smoothing state builds up as it would live, and fills three
 * parallel arrays in which one index means one second. Afterwards it tallies the readings per
 * beacon. The remaining functions manage ownership: walkthroughs own their logs and results own
 * their arrays and table, and the two UT_icd records let utarray create, copy and destroy both as
 * elements.
 */
#include "EmbeddedLibs/DuzadoveZev/LKWalkthrough.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"
#include "EmbeddedLibs/DuzadoveZev/LKLocationFunc.h"

#include <cmath>

namespace {

// Seconds of readings that the pipeline sees before each replayed second.
constexpr double kLogSeconds = 30;
// The error of a result on another map than the true position.
constexpr double kWrongMapError = 10;

// utarray calls its element hooks with void pointers, so these adapters only restore the types.
void walkthroughInit(void* element) { LKWalkthroughInit(static_cast<LKWalkthrough*>(element)); }
void walkthroughCopy(void* destination, const void* source) {
    LKWalkthroughCopy(static_cast<LKWalkthrough*>(destination), static_cast<const LKWalkthrough*>(source));
}
void walkthroughDeinit(void* element) { LKWalkthroughDeinit(static_cast<LKWalkthrough*>(element)); }
void resultInit(void* element) { LKWalkthroughResultInit(static_cast<LKWalkthroughResult*>(element)); }
void resultCopy(void* destination, const void* source) {
    LKWalkthroughResultCopy(static_cast<LKWalkthroughResult*>(destination),
                            static_cast<const LKWalkthroughResult*>(source));
}
void resultDeinit(void* element) { LKWalkthroughResultDeinit(static_cast<LKWalkthroughResult*>(element)); }

LKLog* newLog(int kind) {
    LKLog* log = lk::newZeroed<LKLog>();
    LKLogInit(log, kind);
    return log;
}

// A null source stays null, so a walkthrough that lacks a log can still be copied.
LKLog* copyLog(const LKLog* source) {
    if (!source) return nullptr;
    LKLog* log = lk::newZeroed<LKLog>();
    LKLogCopy(log, source);
    return log;
}

// Takes the pointer by reference and clears it, so releasing the same walkthrough twice does
// nothing the second time. The log's contents must go before the block that holds them.
void releaseLog(LKLog*& log) {
    if (!log) return;
    LKLogDeinit(log);
    std::free(log);
    log = nullptr;
}

// Finds or creates the beacon's entry, then adds one. The table pointer is passed by address
// because adding the first entry changes the head.
void countReading(LKBeaconFrequencyPair** table, uint32_t majorMinor) {
    LKBeaconFrequencyPair* entry = nullptr;
    HASH_FIND(hh, *table, &majorMinor, sizeof majorMinor, entry);
    if (!entry) {
        entry = lk::newZeroed<LKBeaconFrequencyPair>();
        LKBeaconFrequencyPairInit(entry);
        // The key has to be in place before HASH_ADD, which hashes it from the entry.
        entry->majorMinor = majorMinor;
        HASH_ADD(hh, *table, majorMinor, sizeof entry->majorMinor, entry);
    }
    ++entry->count;
}

// Every reading counts once for each map that lists its beacon.
void countFrequencies(LKWalkthroughResult* result, const LKLog* signalLog, const UT_array* maps) {
    unsigned readings = signalLog ? lk::length(signalLog->items) : 0;
    unsigned mapCount = lk::length(maps);
    for (unsigned i = 0; i < readings; ++i) {
        uint32_t majorMinor = lk::at<LKSignal>(signalLog->items, i)->majorMinor;
        // There is no break after a match: five readings of a beacon listed by two maps count as
        // ten, and a beacon listed by none gets no entry.
        for (unsigned m = 0; m < mapCount; ++m)
            if (LKMapGetBeacon(lk::at<LKMap>(maps, m), majorMinor)) countReading(&result->frequencies, majorMinor);
    }
}

// Cuts both logs to the readings before the given time, so the pipeline never sees readings from
// later in the walk. The windows are locals and last only for the call. Without a signal log the
// motion log is not passed either.
LKLocation replaySecond(const LKWalkthrough* walkthrough, LKContext* context, double time) {
    if (!walkthrough->signalLog) return LKLocationFunc(nullptr, nullptr, context, time);
    lk::LogWindow signals(walkthrough->signalLog, time - kLogSeconds, kLogSeconds);
    if (!walkthrough->motionLog) return LKLocationFunc(&signals.log, nullptr, context, time);
    lk::LogWindow motion(walkthrough->motionLog, time - kLogSeconds, kLogSeconds);
    return LKLocationFunc(&signals.log, &motion.log, context, time);
}

} // namespace

extern "C" {

const UT_icd LKWalkthroughIcd = {sizeof(LKWalkthrough), walkthroughInit, walkthroughCopy, walkthroughDeinit};
const UT_icd LKWalkthroughResultIcd = {sizeof(LKWalkthroughResult), resultInit, resultCopy, resultDeinit};

void LKWalkthroughInit(LKWalkthrough* walkthrough) {
    walkthrough->signalLog = newLog(LKLogKindSignal);
    walkthrough->motionLog = newLog(LKLogKindMotion);
    walkthrough->pathLog = newLog(LKLogKindPath);
}

// Overwrites the destination's pointers without releasing them, as utarray's copy hook receives
// raw memory. A destination that already owns logs must be deinitialised first.
void LKWalkthroughCopy(LKWalkthrough* destination, const LKWalkthrough* source) {
    destination->signalLog = copyLog(source->signalLog);
    destination->motionLog = copyLog(source->motionLog);
    destination->pathLog = copyLog(source->pathLog);
}

void LKWalkthroughDeinit(LKWalkthrough* walkthrough) {
    releaseLog(walkthrough->signalLog);
    releaseLog(walkthrough->motionLog);
    releaseLog(walkthrough->pathLog);
}

void LKWalkthroughResultInit(LKWalkthroughResult* result) {
    *result = LKWalkthroughResult{};
    result->calculated = lk::newArray(&LKLocationIcd);
    result->actual = lk::newArray(&LKLocationIcd);
    result->errors = lk::newArray(&LKDoubleIcd);
}

// Like the walkthrough copy, this expects a destination that owns nothing, because its fields are
// reset before they are filled.
void LKWalkthroughResultCopy(LKWalkthroughResult* destination, const LKWalkthroughResult* source) {
    *destination = LKWalkthroughResult{};
    destination->calculated = lk::copyArray(source->calculated, &LKLocationIcd);
    destination->actual = lk::copyArray(source->actual, &LKLocationIcd);
    destination->errors = lk::copyArray(source->errors, &LKDoubleIcd);
    destination->meanError = source->meanError;
    // Follows the table's insertion order, and HASH_ADD appends, so the copy lists its beacons in
    // the same order.
    for (const LKBeaconFrequencyPair* entry = source->frequencies; entry;
         entry = static_cast<const LKBeaconFrequencyPair*>(entry->hh.next)) {
        LKBeaconFrequencyPair* copy = lk::newZeroed<LKBeaconFrequencyPair>();
        LKBeaconFrequencyPairCopy(copy, entry);
        // Each copy is linked into the destination's own table; sharing the source's links would
        // tie the two tables together.
        HASH_ADD(hh, destination->frequencies, majorMinor, sizeof copy->majorMinor, copy);
    }
}

void LKWalkthroughResultDeinit(LKWalkthroughResult* result) {
    lk::freeArray(result->calculated);
    lk::freeArray(result->actual);
    lk::freeArray(result->errors);
    LKBeaconFrequencyPair *entry, *next;
    // HASH_ITER fetches the next entry before the body runs, which is what allows the current one
    // to be removed and freed here.
    HASH_ITER(hh, result->frequencies, entry, next) {
        HASH_DEL(result->frequencies, entry);
        LKBeaconFrequencyPairDeinit(entry);
        std::free(entry);
    }
}

void LKBeaconFrequencyPairInit(LKBeaconFrequencyPair* pair) { std::memset(pair, 0, sizeof *pair); }

// Clearing the whole entry first leaves its hash handle unlinked until the caller adds it to a
// table.
void LKBeaconFrequencyPairCopy(LKBeaconFrequencyPair* destination, const LKBeaconFrequencyPair* source) {
    std::memset(destination, 0, sizeof *destination);
    destination->majorMinor = source->majorMinor;
    destination->count = source->count;
}

void LKBeaconFrequencyPairDeinit(LKBeaconFrequencyPair*) {}

LKWalkthroughResult* LKWalkthroughRun(const LKWalkthrough* walkthrough, LKContext* context) {
    LKWalkthroughResult* result = lk::newZeroed<LKWalkthroughResult>();
    LKWalkthroughResultInit(result);
    const LKLog* path = walkthrough ? walkthrough->pathLog : nullptr;
    unsigned points = path ? lk::length(path->items) : 0;
    // Even the early return hands over an initialised result, so the caller releases it in the
    // same way in every case.
    if (points == 0 || !context) return result;

    double start = lk::at<LKPathPoint>(path->items, 0)->timestamp;
    // The span is taken from the first and last items, so the path points must be in time order.
    double end = lk::at<LKPathPoint>(path->items, points - 1)->timestamp;
    double first = std::floor(start);
    double sum = 0;
    // With points from 12.4 to 15.0 this replays 12, 13 and 14; 15 is left out because the end is
    // exclusive. The first replayed second may lie slightly before the first point.
    for (long k = 0; first + k < end; ++k) {
        double t = first + k;
        // The seconds must run in ascending order, since the smoothers continue from the state
        // that the previous call left in the context.
        LKLocation fix = replaySecond(walkthrough, context, t);
        LKLocation truth = LKPathLogInterpolatedPosition(path, t);
        // Only the map keys decide between distance and fixed penalty; the status of the result is
        // not consulted, so a failed fix is scored too.
        double error = fix.map == truth.map ? LKPointDistance(fix.point, truth.point) : kWrongMapError;
        utarray_push_back(result->calculated, &fix);
        utarray_push_back(result->actual, &truth);
        utarray_push_back(result->errors, &error);
        sum += error;
    }
    // A path whose last point is not after its first second replays nothing.
    unsigned replayed = lk::length(result->calculated);
    result->meanError = replayed ? sum / replayed : 0;
    // The tally covers the whole signal log, including readings outside the replayed seconds.
    countFrequencies(result, walkthrough->signalLog, context->maps);
    return result;
}

} // extern "C"
