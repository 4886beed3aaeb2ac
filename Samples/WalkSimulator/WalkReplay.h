// A recorded or simulated walk, replayed through the positioning engine
// (LKWalkthroughRun) under several configurations and scored against its
// true path: error percentiles and the time the engine takes per fix.
#pragma once

#include "EmbeddedLibs/DuzadoveZev/LKConfig.h"
#include "EmbeddedLibs/DuzadoveZev/LKContext.h"
#include "EmbeddedLibs/DuzadoveZev/LKWalkthrough.h"
#include "Samples/WalkSimulator/SampleFloor.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace samples {

// Which locator and smoother the engine runs; the rest of the configuration
// is the engine's default, changed by adjust when it is given.
struct ReplayConfiguration {
    std::string name;
    int locator = 0;  // LKConfig::locationAlgorithm: 0 weighted average, 1 least squares
    int smoother = 3; // LKConfig::smoothingAlgorithm: 0 running average, 1 accelerometer, 2 Kalman, 3 particle
    std::function<void(LKConfig&)> adjust;
};

// Every smoother with every locator, the engine's default (particle smoother,
// weighted-average locator) first.
std::vector<ReplayConfiguration> standardConfigurations();

struct ErrorStatistics {
    double median = 0;
    double p75 = 0;
    double p95 = 0;
    double mean = 0;
};

// Percentiles by linear interpolation between the closest ranks; all zero
// for no errors.
ErrorStatistics errorStatistics(std::vector<double> errors);

struct ReplayReport {
    ReplayConfiguration configuration;
    double firstSecond = 0;        // the time of the first replayed second; one second apart after it
    int seconds = 0;               // replayed seconds
    int fixes = 0;                 // of them, seconds with a position on the right map
    ErrorStatistics errors;        // over the seconds with a fix
    double engineMeanError = 0;    // the engine's own mean, over every replayed second
    double microsecondsPerFix = 0; // replay time divided by the replayed seconds
    std::vector<LKLocation> calculated;
    std::vector<LKLocation> actual;
};

class WalkReplay {
public:
    WalkReplay();
    ~WalkReplay();
    WalkReplay(const WalkReplay&) = delete;
    WalkReplay& operator=(const WalkReplay&) = delete;

    // A map of the context every replay starts from. north is the map's
    // north offset in radians; maxX and maxY bound the least-squares search
    // (the largest beacon coordinates when not given).
    void addMap(int integerKey, const std::vector<FloorBeacon>& beacons, const RouteGraphData* graph = nullptr,
                double north = 0, double maxX = 0, double maxY = 0);
    // The logs' items must be in ascending time; the logs cover [start, end].
    void setLogs(const std::vector<LKSignal>& signals, const std::vector<LKMotion>& motion,
                 const std::vector<LKPathPoint>& path, int mapKey, double start, double end);

    // Replays the walk on a fresh copy of the context with the configuration,
    // the engine's random generator seeded with seed.
    ReplayReport run(const ReplayConfiguration& configuration, unsigned seed) const;

    const LKWalkthrough& walkthrough() const { return walkthrough_; }

private:
    LKWalkthrough walkthrough_{};
    LKContext context_{};
};

// The table of reports: configuration, fixes, median / 75th / 95th
// percentile / mean error in metres, microseconds per fix.
void printReportTable(std::ostream& out, const std::vector<ReplayReport>& reports);

} // namespace samples
