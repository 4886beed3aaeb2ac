// What the particle smoother's filter costs per fix: LKParticleUpdate,
// LKParticlePredict and LKParticleResample on the default 1000 particles,
// one slice of a walk per fix, with the learned beacon corrections on and off,
// and the resampling step alone. The yardstick is a plain implementation of
// the same motion model, likelihood and resampling written below (without
// learned corrections).
//
// The walk: 6, 40 or 100 beacons on an 8 m grid, a device walking at about
// 1 m/s around an ellipse inside it, each beacon heard in each one-second
// slice at the engine's RSSI model plus 4 dB of Gaussian noise unless that is
// below -100 dBm (heard:1 hears every beacon however weak, the worst case),
// the compass within 0.1 rad of the direction of travel and the pedometer
// reporting steps. The counter "readings" is the mean number of readings of a
// slice.

#include "EmbeddedLibs/DuzadoveZev/DuzadoveZev.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr double kGridSpacing = 8;
constexpr double kReadingNoise = 4;   // dB
constexpr double kCompassNoise = 0.1; // radians
constexpr double kWalked = 1;         // what the pedometer reports for a slice
constexpr double kWeakest = -100;     // dBm: weaker readings are not heard
constexpr unsigned kWalkSeed = 2024;
constexpr unsigned kFilterSeed = 7;

struct Reading {
    LKBeacon beacon;
    double rssi;
};

// One slice: the readings strongest first and the compass heading (radians).
struct Slice {
    std::vector<Reading> readings;
    double heading;
};

struct Walk {
    Walk(int beacons, bool everyBeaconHeard) {
        LKRandomSeed(kWalkSeed);
        int columns = beacons == 6 ? 3 : beacons == 40 ? 8 : 10, rows = beacons / columns;
        double width = (columns - 1) * kGridSpacing, height = (rows - 1) * kGridSpacing;
        std::vector<LKBeacon> grid;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                grid.push_back(
                    {static_cast<uint32_t>(100 << 16 | (r * columns + c)), {c * kGridSpacing, r * kGridSpacing}, 1});
        // One lap of the ellipse in about as many seconds as it has metres.
        double a = 0.4 * width, b = 0.4 * height;
        int lap = static_cast<int>(std::round(M_PI * (3 * (a + b) - std::sqrt((3 * a + b) * (a + 3 * b)))));
        auto at = [&](double t) {
            double angle = 2 * M_PI * t / lap;
            return LKPoint{width / 2 + a * std::cos(angle), height / 2 + b * std::sin(angle)};
        };
        start = at(0);
        for (int s = 0; s < lap; ++s) {
            Slice slice;
            LKPoint middle = at(s + 0.5);
            for (const LKBeacon& beacon : grid) {
                double rssi = LKRSSIForDistance(LKPointDistance(middle, beacon.point)) + box_muller(0, kReadingNoise);
                if (rssi >= kWeakest || everyBeaconHeard) slice.readings.push_back({beacon, rssi});
            }
            std::stable_sort(slice.readings.begin(), slice.readings.end(),
                             [](const Reading& x, const Reading& y) { return x.rssi > y.rssi; });
            slice.heading = LKPointAngleFromYAxis(at(s), at(s + 1)) + box_muller(0, kCompassNoise);
            slices.push_back(std::move(slice));
        }
    }

    double meanReadings() const {
        double total = 0;
        for (const Slice& slice : slices) total += static_cast<double>(slice.readings.size());
        return total / static_cast<double>(slices.size());
    }

    LKPoint start;
    std::vector<Slice> slices;
};

// The engine's filter on a walk, with the default configuration and no map
// (so no route graph).
class KitFilter {
public:
    KitFilter(const Walk& walk, bool learning) : walk_(walk) {
        LKContextInit(&context_);
        LKDefaultConfig(context_.config);
        context_.config->particleSlamEnabled = learning;
        for (const Slice& slice : walk.slices) {
            UT_array *beacons, *rssi;
            utarray_new(beacons, &LKBeaconIcd);
            utarray_new(rssi, &LKDoubleIcd);
            for (const Reading& reading : slice.readings) {
                utarray_push_back(beacons, &reading.beacon);
                utarray_push_back(rssi, &reading.rssi);
            }
            beacons_.push_back(beacons);
            rssi_.push_back(rssi);
        }
        LKRandomSeed(kFilterSeed);
        particles_ = LKParticleCreate(&context_, walk.start.x, walk.start.y);
        utarray_new(spare_, &LKParticleIcd);
    }
    ~KitFilter() {
        for (UT_array* a : beacons_) utarray_free(a);
        for (UT_array* a : rssi_) utarray_free(a);
        utarray_free(particles_);
        utarray_free(spare_);
        LKContextDeinit(&context_);
    }
    KitFilter(const KitFilter&) = delete;
    KitFilter& operator=(const KitFilter&) = delete;

    void fix(std::size_t s) {
        LKParticleUpdate(particles_, beacons_[s], rssi_[s], &context_);
        LKParticlePredict(particles_, &walk_.slices[s].heading, &kWalked, nullptr, &context_);
        resample();
    }
    bool resample() {
        if (!LKParticleResample(particles_, spare_, &context_)) return false;
        std::swap(particles_, spare_);
        return true;
    }
    // Teaches every particle every beacon of the slice without moving it.
    void learn(std::size_t s) {
        bool learning = context_.config->particleSlamEnabled;
        context_.config->particleSlamEnabled = true;
        LKParticleUpdate(particles_, beacons_[s], rssi_[s], &context_);
        context_.config->particleSlamEnabled = learning;
    }
    LKPoint position() const { return LKParticleState(particles_, &context_).point; }
    UT_array* particles() { return particles_; }

private:
    const Walk& walk_;
    LKContext context_{};
    std::vector<UT_array*> beacons_, rssi_;
    UT_array *particles_, *spare_;
};

// The yardstick: the engine's motion model, likelihood and stratified
// resampling written plainly, with the heading-bias filter in closed form.
// It draws from the engine's generator in the engine's order.
class ReferenceFilter {
public:
    struct Particle {
        double x, y, weight, headingBias, headingBiasVariance;
    };

    ReferenceFilter(const Walk& walk) : walk_(walk) {
        LKDefaultConfig(&config_);
        LKRandomSeed(kFilterSeed);
        std::size_t n = static_cast<std::size_t>(config_.particleCount);
        for (std::size_t i = 0; i < n; ++i) {
            double x = gaussian(walk.start.x, config_.particleInitialPositionNoise);
            double y = gaussian(walk.start.y, config_.particleInitialPositionNoise);
            particles_.push_back({x, y, 1.0 / n, 0, config_.particleInitialHeadingNoise});
        }
    }

    void fix(std::size_t s) {
        update(walk_.slices[s]);
        predict(walk_.slices[s].heading);
        resample();
    }

    void update(const Slice& slice) {
        // Only the readings that weigh in are looked at; their spread depends
        // on the reading alone.
        terms_.clear();
        for (std::size_t i = 0; i < slice.readings.size(); ++i) {
            double rssi = slice.readings[i].rssi;
            if (static_cast<int>(i) >= config_.particleBeaconsToUse && rssi <= -75) continue;
            double sigma = LKDistanceForRSSI(rssi);
            terms_.push_back({slice.readings[i].beacon.point, sigma, 100 * (0.3989422804014327 / sigma)});
        }
        for (Particle& p : particles_)
            for (const Term& t : terms_) {
                double dx = p.x - t.at.x, dy = p.y - t.at.y;
                double z = std::sqrt(dx * dx + dy * dy) / t.sigma;
                p.weight *= t.scale * std::exp(-0.5 * z * z);
            }
    }

    // Walking with compass and pedometer.
    void predict(double heading) {
        double q = config_.particleSystemHeadingNoise, r = config_.particleHeadingNoise;
        for (Particle& p : particles_) {
            double step =
                config_.particleMinVelocity + uniform() * (config_.particleMaxVelocity - config_.particleMinVelocity);
            double direction = heading + p.headingBias;
            double x = gaussian(p.x + std::sin(direction) * step, config_.particleMovingNoiseCompass);
            double y = gaussian(p.y - std::cos(direction) * step, config_.particleMovingNoiseCompass);
            if (std::sqrt((x - p.x) * (x - p.x) + (y - p.y) * (y - p.y)) > 1) {
                double measured = LKAngleNormalize(LKPointAngleFromYAxis({p.x, p.y}, {x, y}) - heading);
                double predicted = p.headingBiasVariance + q, gain = predicted / (predicted + r);
                p.headingBias = LKAngleNormalize(p.headingBias + gain * LKAngleNormalize(measured - p.headingBias));
                p.headingBiasVariance = predicted - gain * predicted;
            }
            p.x = x;
            p.y = y;
        }
    }

    bool resample() {
        std::size_t n = particles_.size();
        double total = 0, squares = 0;
        for (const Particle& p : particles_) total += p.weight;
        for (Particle& p : particles_) {
            p.weight /= total;
            squares += p.weight * p.weight;
        }
        if (!(n * 0.5 > 1 / squares)) return false;
        spare_.resize(n);
        std::size_t i = 0;
        double cumulative = particles_[0].weight;
        for (std::size_t j = 0; j < n; ++j) {
            double pointer = static_cast<double>(j) / n + uniform() / n;
            while (!(cumulative > pointer) && i + 1 < n) cumulative += particles_[++i].weight;
            spare_[j] = particles_[i];
            spare_[j].weight = 1.0 / n;
        }
        std::swap(particles_, spare_);
        return true;
    }

    LKPoint position() const {
        LKPoint mean{0, 0};
        for (const Particle& p : particles_) {
            mean.x += p.weight * p.x;
            mean.y += p.weight * p.y;
        }
        return mean;
    }
    std::vector<Particle>& particles() { return particles_; }

private:
    struct Term {
        LKPoint at;
        double sigma, scale;
    };
    static double uniform() { return LKRandom() / static_cast<double>(LKRandomMax); }
    static double gaussian(double mean, double deviation) {
        return box_muller(static_cast<float>(mean), static_cast<float>(deviation));
    }

    const Walk& walk_;
    LKConfig config_;
    std::vector<Particle> particles_, spare_;
    std::vector<Term> terms_;
};

// A lap to settle (and to learn every beacon), then one fix per iteration,
// lap after lap.
template <class Filter>
void runFixes(benchmark::State& state, const Walk& walk, Filter& filter) {
    std::size_t slices = walk.slices.size(), s = 0;
    for (; s < slices; ++s) filter.fix(s);
    for (auto _ : state) {
        filter.fix(s++ % slices);
        benchmark::ClobberMemory();
    }
    state.counters["readings"] = walk.meanReadings();
}

void BM_ParticleFix(benchmark::State& state) {
    Walk walk(static_cast<int>(state.range(0)), state.range(2) != 0);
    KitFilter filter(walk, state.range(1) != 0);
    runFixes(state, walk, filter);
}
BENCHMARK(BM_ParticleFix)
    ->ArgNames({"beacons", "learning", "heard"})
    ->ArgsProduct({{6, 40, 100}, {0, 1}, {0}})
    ->Args({100, 0, 1})
    ->Args({100, 1, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_ParticleFixReference(benchmark::State& state) {
    Walk walk(static_cast<int>(state.range(0)), state.range(1) != 0);
    ReferenceFilter filter(walk);
    runFixes(state, walk, filter);
    // How far the engine's fix (no learning) ends up from the yardstick's
    // after three laps from the same seed: both follow the same model.
    KitFilter kit(walk, false);
    ReferenceFilter reference(walk);
    std::size_t fixes = 3 * walk.slices.size();
    for (std::size_t s = 0; s < fixes; ++s) {
        kit.fix(s % walk.slices.size());
        reference.fix(s % walk.slices.size());
    }
    state.counters["gapToKit"] = LKPointDistance(kit.position(), reference.position());
}
BENCHMARK(BM_ParticleFixReference)
    ->ArgNames({"beacons", "heard"})
    ->ArgsProduct({{6, 40, 100}, {0}})
    ->Args({100, 1})
    ->Unit(benchmark::kMicrosecond);

// A quarter of the set carries almost all the weight, so every call resamples.
template <class Weight>
void weighUnevenly(unsigned n, Weight weight) {
    for (unsigned i = 0; i < n; ++i) weight(i) = i % 4 == 0 ? 1 : 0.01;
}

// Resampling alone, every particle having learned every beacon.
void BM_ParticleResample(benchmark::State& state) {
    Walk walk(static_cast<int>(state.range(0)), true);
    KitFilter filter(walk, true);
    filter.learn(0);
    for (auto _ : state) {
        UT_array* particles = filter.particles();
        weighUnevenly(utarray_len(particles), [&](unsigned i) -> double& {
            return static_cast<LKParticle*>(utarray_eltptr(particles, i))->weight;
        });
        if (!filter.resample()) state.SkipWithError("the set was not resampled");
    }
}
BENCHMARK(BM_ParticleResample)->ArgNames({"beacons"})->Arg(6)->Arg(40)->Arg(100)->Unit(benchmark::kMicrosecond);

// The yardstick's particles carry no corrections.
void BM_ParticleResampleReference(benchmark::State& state) {
    Walk walk(6, true);
    ReferenceFilter filter(walk);
    for (auto _ : state) {
        auto& particles = filter.particles();
        weighUnevenly(static_cast<unsigned>(particles.size()),
                      [&](unsigned i) -> double& { return particles[i].weight; });
        if (!filter.resample()) state.SkipWithError("the set was not resampled");
    }
}
BENCHMARK(BM_ParticleResampleReference)->Unit(benchmark::kMicrosecond);

} // namespace
