/*
 * Loads a walk and its maps from plain vectors into the positioning engine's utarray containers,
 * runs the engine and scores its answer. addMap and setLogs fill state held by the object, so both
 * must come before run. run applies one configuration to a copy of the context, times the engine
 * call and condenses the per-second errors into a report, so several configurations can start from
 * the same maps and logs.
 */
#include "Samples/WalkSimulator/WalkReplay.h"

#include "EmbeddedLibs/DuzadoveZev/LKConfig.h"
#include "EmbeddedLibs/DuzadoveZev/LKMemory.h"
#include "EmbeddedLibs/DuzadoveZev/LKRandom.h"
#include "Samples/WalkSimulator/WalkSimulator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace samples {

namespace {

// T must be the array's real element type and i below its length, since utarray_eltptr returns
// null past the end and the result is dereferenced.
template <class T>
T& element(UT_array* array, unsigned i) {
    return *static_cast<T*>(utarray_eltptr(array, i));
}

// Nodes go in first because each segment looks up its two end points by node index. An index
// equals the slot in its array: the first node gets 1 - 1 = 0. The indices in data.segments must
// therefore be valid positions in data.nodes.
LKGraph* newGraph(const RouteGraphData& data) {
    auto* graph = static_cast<LKGraph*>(LKAllocate(sizeof(LKGraph)));
    LKGraphInit(graph);
    for (const LKPoint& point : data.nodes) {
        utarray_extend_back(graph->nodes);
        auto* node = static_cast<LKNode*>(utarray_back(graph->nodes));
        node->index = static_cast<int>(utarray_len(graph->nodes)) - 1;
        node->point = point;
    }
    for (auto [a, b] : data.segments) {
        LKSegment segment{};
        segment.index = static_cast<int>(utarray_len(graph->segments));
        segment.nodeA = a;
        segment.nodeB = b;
        segment.pointA = element<LKNode>(graph->nodes, static_cast<unsigned>(a)).point;
        segment.pointB = element<LKNode>(graph->nodes, static_cast<unsigned>(b)).point;
        segment.length = LKPointDistance(segment.pointA, segment.pointB);
        utarray_push_back(graph->segments, &segment);
        // Both end nodes record the segment's index, so it can be found from either side.
        utarray_push_back(element<LKNode>(graph->nodes, static_cast<unsigned>(a)).segments, &segment.index);
        utarray_push_back(element<LKNode>(graph->nodes, static_cast<unsigned>(b)).segments, &segment.index);
    }
    return graph;
}

// Clearing first makes a second call replace the log instead of appending to it. T must match the
// log's item type, because utarray copies elements by the size the array was set up with.
template <class T>
void fill(LKLog* log, const std::vector<T>& items, double start, double end) {
    utarray_clear(log->items);
    for (const T& item : items) utarray_push_back(log->items, &item);
    log->start = start;
    log->duration = end - start;
}

// Needs a non-empty, ascending vector; with no elements, size() - 1 would wrap around. For {1, 2,
// 3, 10} and 0.75 the rank is 2.25, giving 3 + 0.25 * (10 - 3) = 4.75. The cap on above keeps
// fraction 1 inside the vector.
double percentile(const std::vector<double>& sorted, double fraction) {
    double rank = fraction * static_cast<double>(sorted.size() - 1);
    auto below = static_cast<std::size_t>(std::floor(rank));
    std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (rank - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

} // namespace

std::vector<ReplayConfiguration> standardConfigurations() {
    std::vector<ReplayConfiguration> configurations;
    const char* smoothers[] = {"particle", "running average", "accelerometer", "Kalman"};
    // Runs parallel to smoothers, so the two must be reordered together. The locator's code is
    // simply its index l.
    const int smootherCodes[] = {3, 0, 1, 2};
    const char* locators[] = {"weighted average", "least squares"};
    for (int s = 0; s < 4; ++s)
        for (int l = 0; l < 2; ++l)
            configurations.push_back({std::string(smoothers[s]) + " / " + locators[l], l, smootherCodes[s]});
    return configurations;
}

// Takes the errors by value so that sorting leaves the caller's order alone. The early return
// keeps percentile and the mean from dividing up an empty list.
ErrorStatistics errorStatistics(std::vector<double> errors) {
    ErrorStatistics statistics;
    if (errors.empty()) return statistics;
    std::sort(errors.begin(), errors.end());
    statistics.median = percentile(errors, 0.5);
    statistics.p75 = percentile(errors, 0.75);
    statistics.p95 = percentile(errors, 0.95);
    double sum = 0;
    for (double e : errors) sum += e;
    statistics.mean = sum / static_cast<double>(errors.size());
    return statistics;
}

WalkReplay::WalkReplay() {
    LKWalkthroughInit(&walkthrough_);
    LKContextInit(&context_);
}

WalkReplay::~WalkReplay() {
    LKContextDeinit(&context_);
    LKWalkthroughDeinit(&walkthrough_);
}

void WalkReplay::addMap(int integerKey, const std::vector<FloorBeacon>& beacons, const RouteGraphData* graph,
                        double north, double maxX, double maxY) {
    utarray_extend_back(context_.maps);
    auto* map = static_cast<LKMap*>(utarray_back(context_.maps));
    map->integerKey = integerKey;
    map->unitsPerMeter = 1;
    // The map holds north by pointer, so each map gets a heap block of its own.
    map->north = static_cast<double*>(LKAllocate(sizeof(double)));
    *map->north = north;
    for (const FloorBeacon& b : beacons) {
        LKBeacon beacon{beaconIdentifier(b.number), b.point, integerKey};
        utarray_push_back(map->beacons, &beacon);
        map->maxX = std::max(map->maxX, b.point.x);
        map->maxY = std::max(map->maxY, b.point.y);
    }
    // The arguments can only widen the bounds: with a beacon at x = 12, a maxX of 10 still leaves
    // at least 12, and the default 0 leaves non-negative bounds unchanged.
    map->maxX = std::max(map->maxX, maxX);
    map->maxY = std::max(map->maxY, maxY);
    if (graph) map->routeGraph = newGraph(*graph);
}

void WalkReplay::setLogs(const std::vector<LKSignal>& signals, const std::vector<LKMotion>& motion,
                         const std::vector<LKPathPoint>& path, int mapKey, double start, double end) {
    fill(walkthrough_.signalLog, signals, start, end);
    fill(walkthrough_.motionLog, motion, start, end);
    // The points are copied because their map field is overwritten. mapKey should be a key given
    // to addMap, as run counts a fix only when the calculated and actual maps agree.
    std::vector<LKPathPoint> onMap = path;
    for (LKPathPoint& point : onMap) point.map = mapKey;
    fill(walkthrough_.pathLog, onMap, start, end);
}

ReplayReport WalkReplay::run(const ReplayConfiguration& configuration, unsigned seed) const {
    ReplayReport report;
    report.configuration = configuration;
    LKContext context;
    LKContextCopy(&context, &context_);
    LKDefaultConfig(context.config);
    context.config->locationAlgorithm = configuration.locator;
    context.config->smoothingAlgorithm = configuration.smoother;
    // Runs last, so adjust can override the defaults and also the locator and smoother set just
    // above.
    if (configuration.adjust) configuration.adjust(*context.config);
    LKRandomSeed(seed);

    auto started = std::chrono::steady_clock::now();
    LKWalkthroughResult* result = LKWalkthroughRun(&walkthrough_, &context);
    std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - started;

    unsigned n = utarray_len(result->calculated);
    std::vector<double> errors;
    // calculated, actual and errors are read in parallel by the same index. Every second goes into
    // the report, but an error is scored only when both locations are fixes on the same map.
    for (unsigned i = 0; i < n; ++i) {
        const LKLocation& calculated = element<LKLocation>(result->calculated, i);
        const LKLocation& actual = element<LKLocation>(result->actual, i);
        report.calculated.push_back(calculated);
        report.actual.push_back(actual);
        if (calculated.status == LKLocationStatusFix && actual.status == LKLocationStatusFix &&
            calculated.map == actual.map)
            errors.push_back(element<double>(result->errors, i));
    }
    const LKLog* path = walkthrough_.pathLog;
    // Rounds down to a whole second: a path starting at 100.4 gives 100.
    if (utarray_len(path->items) > 0) report.firstSecond = std::floor(element<LKPathPoint>(path->items, 0).timestamp);
    report.seconds = static_cast<int>(n);
    // The size must be read before the next line moves the vector away.
    report.fixes = static_cast<int>(errors.size());
    report.errors = errorStatistics(std::move(errors));
    report.engineMeanError = result->meanError;
    report.microsecondsPerFix = n ? elapsed.count() / n : 0;

    // Deinit gets the result first, while the struct still exists; free then releases the struct
    // itself.
    LKWalkthroughResultDeinit(result);
    std::free(result);
    LKContextDeinit(&context);
    return report;
}

void printReportTable(std::ostream& out, const std::vector<ReplayReport>& reports) {
    char line[160];
    // The column widths here and in the row format below must stay equal for the table to line up.
    std::snprintf(line, sizeof line, "%-34s %9s %8s %8s %8s %8s %10s\n", "configuration", "fixes", "median", "p75",
                  "p95", "mean", "us/fix");
    out << line;
    for (const ReplayReport& r : reports) {
        std::string fixes = std::to_string(r.fixes) + "/" + std::to_string(r.seconds);
        std::snprintf(line, sizeof line, "%-34s %9s %8.2f %8.2f %8.2f %8.2f %10.1f\n", r.configuration.name.c_str(),
                      fixes.c_str(), r.errors.median, r.errors.p75, r.errors.p95, r.errors.mean, r.microsecondsPerFix);
        out << line;
    }
}

} // namespace samples
