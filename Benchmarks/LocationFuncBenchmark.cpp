// What one positioning call costs: LKLocationFunc over the last 30 s of beacon
// readings and device motion, as the beacon provider makes it about once a
// second. The walk is synthetic: beacons on an 8 m grid, one reading per
// heard beacon and second with the engine's own RSSI model plus 4 dB of
// Gaussian noise (fixed seed), motion samples at 20 Hz.

#include "EmbeddedLibs/DuzadoveZev/DuzadoveZev.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr double kNow = 1000;
constexpr double kLogSeconds = 30;
constexpr double kGridSpacing = 8;

struct Walk {
    LKContext context{};
    LKLog signals{};
    LKLog motion{};

    Walk(int columns, int rows, int smoothingAlgorithm) {
        LKRandomSeed(2024);
        LKContextInit(&context);
        LKDefaultConfig(context.config);
        context.config->smoothingAlgorithm = smoothingAlgorithm;
        // Vote on every call, as the provider does once the last map change is
        // older than the flap interval.
        context.config->mapFlapInterval = 0;

        utarray_extend_back(context.maps);
        LKMap* map = static_cast<LKMap*>(utarray_back(context.maps));
        map->integerKey = 1;
        map->unitsPerMeter = 16;
        map->north = static_cast<double*>(LKAllocate(sizeof(double)));
        *map->north = 0.2;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                LKBeacon beacon{
                    static_cast<uint32_t>(100 << 16 | (r * columns + c)), {c * kGridSpacing, r * kGridSpacing}, 1};
                utarray_push_back(map->beacons, &beacon);
                map->maxX = std::fmax(map->maxX, beacon.point.x);
                map->maxY = std::fmax(map->maxY, beacon.point.y);
            }
        }

        LKSignalLogInit(&signals);
        LKMotionLogInit(&motion);
        signals.start = motion.start = kNow - kLogSeconds;
        signals.duration = motion.duration = kLogSeconds;
        double width = map->maxX, height = map->maxY;
        // Walk at 1 m/s around an ellipse inside the grid.
        auto positionAt = [&](double t) {
            double angle = (t - kNow) / (0.5 * (width + height)) * 2;
            return LKPoint{width / 2 + 0.4 * width * std::cos(angle), height / 2 + 0.4 * height * std::sin(angle)};
        };
        unsigned beaconCount = utarray_len(map->beacons);
        for (int second = 0; second < kLogSeconds; ++second) {
            for (unsigned b = 0; b < beaconCount; ++b) {
                const LKBeacon* beacon = static_cast<LKBeacon*>(utarray_eltptr(map->beacons, b));
                double t = kNow - kLogSeconds + second + (b + 0.5) / (beaconCount + 1);
                double rssi = LKRSSIForDistance(LKPointDistance(positionAt(t), beacon->point)) + box_muller(0, 4);
                if (rssi < -100) continue; // out of range: not heard
                LKSignal reading{t, beacon->majorMinor, rssi};
                utarray_push_back(signals.items, &reading);
            }
        }
        for (int i = 0; i < kLogSeconds * 20; ++i) {
            double t = kNow - kLogSeconds + i / 20.0;
            LKPoint here = positionAt(t), ahead = positionAt(t + 0.05);
            double heading = LKPointAngleFromYAxis(here, ahead) * 180 / M_PI + box_muller(0, 10);
            double swing = 0.2 * std::sin(t * 2 * M_PI * 1.8);
            LKMotion sample{t, swing + box_muller(0, 0.02), box_muller(0, 0.02), 0.1 * swing,
                            std::fmod(heading + 360, 360)};
            utarray_push_back(motion.items, &sample);
        }
    }
    ~Walk() {
        LKLogDeinit(&signals);
        LKLogDeinit(&motion);
        LKContextDeinit(&context);
    }
};

// The particle smoother remembers the end of its last slice; moving it one
// slice back makes every call do the work of a call one second after the
// previous one, as the beacon provider makes them.
void stepParticlesBack(LKContext* context) {
    for (LKMapParticlePair* pair = context->particlePairs; pair; pair = static_cast<LKMapParticlePair*>(pair->hh.next))
        pair->time = kNow - 1;
}

void BM_LocationFunc(benchmark::State& state) {
    int smoother = static_cast<int>(state.range(0));
    int beacons = static_cast<int>(state.range(1));
    Walk walk(beacons == 6 ? 3 : 8, beacons == 6 ? 2 : 5, smoother);
    int fixes = 0;
    for (auto _ : state) {
        LKLocation location = LKLocationFunc(&walk.signals, &walk.motion, &walk.context, kNow);
        fixes += location.status == LKLocationStatusFix;
        benchmark::DoNotOptimize(location);
        stepParticlesBack(&walk.context);
    }
    state.counters["readings"] = utarray_len(walk.signals.items);
    state.counters["fixRatio"] = static_cast<double>(fixes) / static_cast<double>(state.iterations());
}

// smoother 0: running average, 1: accelerometer, 3: particle (one slice per call).
BENCHMARK(BM_LocationFunc)
    ->ArgNames({"smoother", "beacons"})
    ->Args({0, 6})
    ->Args({0, 40})
    ->Args({1, 6})
    ->Args({1, 40})
    ->Args({3, 6})
    ->Args({3, 40})
    ->Unit(benchmark::kMicrosecond);

// The particle smoother's first call on a map (or after a restart): a new
// set, then particleMaxDuration slices replayed in one call.
void BM_LocationFuncParticleStart(benchmark::State& state) {
    int beacons = static_cast<int>(state.range(0));
    Walk walk(beacons == 6 ? 3 : 8, beacons == 6 ? 2 : 5, 3);
    for (auto _ : state) {
        LKContextReset(&walk.context);
        benchmark::DoNotOptimize(LKLocationFunc(&walk.signals, &walk.motion, &walk.context, kNow));
    }
}
BENCHMARK(BM_LocationFuncParticleStart)->ArgNames({"beacons"})->Arg(6)->Arg(40)->Unit(benchmark::kMicrosecond);

// The particle smoother, one slice per call, on a map whose route graph has
// a corridor along every row and every column of the beacon grid: every
// particle's move is tested against the graph.
void BM_LocationFuncParticleGraph(benchmark::State& state) {
    int beacons = static_cast<int>(state.range(0));
    int columns = beacons == 6 ? 3 : 8, rows = beacons == 6 ? 2 : 5;
    Walk walk(columns, rows, 3);
    LKMap* map = static_cast<LKMap*>(utarray_front(walk.context.maps));
    map->routeGraph = static_cast<LKGraph*>(LKAllocate(sizeof(LKGraph)));
    LKGraph* graph = map->routeGraph;
    LKGraphInit(graph);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            utarray_extend_back(graph->nodes);
            LKNode* node = static_cast<LKNode*>(utarray_back(graph->nodes));
            node->index = r * columns + c;
            node->point = {c * kGridSpacing, r * kGridSpacing};
        }
    }
    auto join = [graph](int a, int b) {
        LKNode* nodes = static_cast<LKNode*>(utarray_front(graph->nodes));
        LKSegment segment{static_cast<int>(utarray_len(graph->segments)), a, b, nodes[a].point, nodes[b].point,
                          LKPointDistance(nodes[a].point, nodes[b].point)};
        utarray_push_back(graph->segments, &segment);
        utarray_push_back(nodes[a].segments, &segment.index);
        utarray_push_back(nodes[b].segments, &segment.index);
    };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (c + 1 < columns) join(r * columns + c, r * columns + c + 1);
            if (r + 1 < rows) join(r * columns + c, (r + 1) * columns + c);
        }
    for (auto _ : state) {
        benchmark::DoNotOptimize(LKLocationFunc(&walk.signals, &walk.motion, &walk.context, kNow));
        stepParticlesBack(&walk.context);
    }
}
BENCHMARK(BM_LocationFuncParticleGraph)->ArgNames({"beacons"})->Arg(6)->Arg(40)->Unit(benchmark::kMicrosecond);

} // namespace
