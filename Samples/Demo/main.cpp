// orvane-demo: the kit's positioning engine on a simulated walk.
//
// A walker crosses the sample floor at walking pace while the phone records
// device motion at 20 Hz and ranges twelve beacons once a second. The walk
// is replayed through the engine under every smoother and locator, each
// result is scored against the true path, and a picture of the floor with
// the true and the estimated path is written.
//
// Usage: orvane-demo [picture.png]   (default build/demo/walk.png)

#include "Samples/WalkSimulator/SampleFloor.h"
#include "Samples/WalkSimulator/WalkPicture.h"
#include "Samples/WalkSimulator/WalkReplay.h"
#include "Samples/WalkSimulator/WalkSimulator.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

using namespace samples;

namespace {

constexpr int kMapKey = 1;
constexpr unsigned kEngineSeed = 7;

std::vector<LKPoint> pointsOf(const std::vector<LKPathPoint> &path) {
    std::vector<LKPoint> points;
    for (const LKPathPoint &p : path) points.push_back(p.point);
    return points;
}

std::vector<LKPoint> fixesOf(const ReplayReport &report) {
    std::vector<LKPoint> points;
    for (const LKLocation &location : report.calculated)
        if (location.status == LKLocationStatusFix && location.map == kMapKey) points.push_back(location.point);
    return points;
}

} // namespace

int main(int argc, char **argv) {
    const std::filesystem::path picturePath = argc > 1 ? argv[1] : "build/demo/walk.png";

    const SampleFloor floor = SampleFloor::standard();
    const WalkSimulator simulator(floor);
    const WalkParameters &p = simulator.parameters();
    const SimulatedWalk walk = simulator.simulate(floor.route());

    std::printf("Orvane demo: indoor positioning on a simulated walk\n\n");
    std::printf("Floor:  %.0f m x %.0f m, %zu rooms and a corridor, %zu walls, %zu beacons on the walls\n",
                floor.width(), floor.height(), floor.rooms().size() - 1, floor.walls().size(),
                floor.beacons().size());
    std::printf("Walk:   %.0f m in %.0f s at %.1f m/s through the corridor and four rooms, pausing in each\n",
                walk.distance, walk.end - walk.start, p.speed);
    std::printf("Motion: %zu samples at %.0f Hz, steps at %.1f Hz, compass with %.0f deg noise and drift\n",
                walk.motion.size(), p.motionRate, p.stepFrequency, p.compassNoise);
    std::printf("Radio:  %zu readings, ranging every %.0f s; %.0f dBm at 1 m, path-loss exponent %.1f, "
                "%.1f dB per wall,\n        %.1f dB shadowing, %.0f %% missed, per-beacon offsets within "
                "+-%.0f dB; seed %llu\n\n",
                walk.signals.size(), p.rangingInterval, p.txPower, p.pathLossExponent, p.wallLoss, p.shadowing,
                p.missRate * 100, p.beaconOffsetRange, static_cast<unsigned long long>(p.seed));

    WalkReplay replay;
    replay.addMap(kMapKey, floor.beacons(), &floor.routeGraph(), 0, floor.width(), floor.height());
    replay.setLogs(walk.signals, walk.motion, walk.path, kMapKey, walk.start, walk.end);

    std::printf("Replay through the engine (LKWalkthroughRun), one position per second; errors in metres over\n"
                "the seconds with a fix, engine random seed %u:\n\n",
                kEngineSeed);
    std::vector<ReplayReport> reports;
    for (const ReplayConfiguration &configuration : standardConfigurations()) {
        reports.push_back(replay.run(configuration, kEngineSeed));
    }
    printReportTable(std::cout, reports);
    std::cout.flush();

    const ReplayReport &chosen = reports.front();
    WalkPicture picture;
    picture.title = "Simulated walk on the sample floor";
    picture.truePath = pointsOf(walk.path);
    picture.estimatedPath = fixesOf(chosen);
    picture.estimateName = chosen.configuration.name + " (the engine's default)";
    picture.medianError = chosen.errors.median;

    std::error_code ignored;
    if (picturePath.has_parent_path()) std::filesystem::create_directories(picturePath.parent_path(), ignored);
    std::string error;
    if (!picture.write(floor, picturePath.string(), &error)) {
        std::fprintf(stderr, "\nCould not write %s: %s\n", picturePath.c_str(), error.c_str());
        return 1;
    }
    std::printf("\nPicture of the walk (true path, default configuration's estimate, beacons): %s\n",
                std::filesystem::absolute(picturePath).lexically_normal().c_str());
    return 0;
}
