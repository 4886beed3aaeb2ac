#include "Samples/WalkSimulator/WalkSimulator.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace samples {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Uniform and Gaussian draws on the 64-bit Mersenne Twister, whose sequence
// the C++ standard fixes; the standard library's distributions are not, so
// they are not used: a walk is the same on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    double uniform(double low, double high) { return low + (high - low) * uniform(); }
    double gaussian(double mean, double deviation) {
        // Box-Muller; 1 - u keeps the logarithm's argument positive.
        double u = 1 - uniform(), v = uniform();
        return mean + deviation * std::sqrt(-2 * std::log(u)) * std::cos(2 * kPi * v);
    }

private:
    std::mt19937_64 engine_;
};

// Where the walker is at every moment, on which floor, and whether walking.
struct Timeline {
    struct Leg {
        double start, end; // seconds after the walk's start
        LKPoint from, to;
        int fromFloor, toFloor;
        bool walking;
    };
    std::vector<Leg> legs;
    double distance = 0;

    Timeline(const std::vector<Waypoint>& route, const WalkParameters& p) {
        double t = 0;
        for (std::size_t i = 0; i < route.size(); ++i) {
            const Waypoint& w = route[i];
            if (w.pause > 0) {
                legs.push_back({t, t + w.pause, w.point, w.point, w.floor, w.floor, false});
                t += w.pause;
            }
            if (i + 1 == route.size()) break;
            const Waypoint& next = route[i + 1];
            const double length = LKPointDistance(w.point, next.point);
            const double rise = std::abs(next.floor - w.floor) * p.floorHeight;
            const double duration = std::max(length / p.speed, rise / p.climbSpeed);
            if (duration <= 0) continue;
            legs.push_back({t, t + duration, w.point, next.point, w.floor, next.floor, true});
            t += duration;
            distance += std::hypot(length, rise);
        }
    }

    double duration() const { return legs.empty() ? 0 : legs.back().end; }

    // The leg under way at t (the last one past the end).
    const Leg& legAt(double t) const {
        for (const Leg& leg : legs)
            if (t < leg.end) return leg;
        return legs.back();
    }

    static double fraction(const Leg& leg, double t) {
        return std::clamp(leg.end > leg.start ? (t - leg.start) / (leg.end - leg.start) : 1, 0.0, 1.0);
    }
    static LKPoint positionOn(const Leg& leg, double t) {
        const double f = fraction(leg, t);
        return {leg.from.x + f * (leg.to.x - leg.from.x), leg.from.y + f * (leg.to.y - leg.from.y)};
    }
    // The floor as a real number: fractional on the stairs.
    static double levelOn(const Leg& leg, double t) {
        return leg.fromFloor + fraction(leg, t) * (leg.toFloor - leg.fromFloor);
    }
};

// Compass bearing in degrees, clockwise from north (decreasing y), in [0, 360).
double bearingDegrees(LKPoint from, LKPoint to) {
    double degrees = std::atan2(to.x - from.x, -(to.y - from.y)) * 180 / kPi;
    return degrees < 0 ? degrees + 360 : degrees;
}

} // namespace

std::uint32_t beaconIdentifier(int number) { return (1u << 16) | static_cast<std::uint32_t>(number); }

WalkSimulator::WalkSimulator(const SampleFloor& floor, WalkParameters parameters)
    : WalkSimulator(std::vector<SampleFloor>{floor}, parameters) {}

WalkSimulator::WalkSimulator(std::vector<SampleFloor> floors, WalkParameters parameters)
    : floors_(std::move(floors)), parameters_(parameters) {
    for (std::size_t f = 0; f < floors_.size(); ++f)
        for (const FloorBeacon& beacon : floors_[f].beacons()) beacons_.push_back({beacon, static_cast<int>(f)});
    // The offsets have a generator of their own so that they do not depend on
    // the route that is walked.
    Random random(parameters_.seed ^ 0x6f6666736574ull);
    for (std::size_t i = 0; i < beacons_.size(); ++i)
        offsets_.push_back(random.uniform(-parameters_.beaconOffsetRange, parameters_.beaconOffsetRange));
}

double WalkSimulator::expectedRSSI(LKPoint position, int beaconIndex, double level) const {
    const PlacedBeacon& placed = beacons_[static_cast<std::size_t>(beaconIndex)];
    const double floorsBetween = std::abs(placed.floor - level);
    const double flat = LKPointDistance(position, placed.beacon.point);
    const double height = (placed.floor - level) * parameters_.floorHeight + parameters_.heightDifference;
    const double distance = std::max(std::sqrt(flat * flat + height * height), 0.1);
    // Walls stop the signal on the beacon's own floor; through a floor the
    // floor's loss stands for everything in the way.
    const int walls = floorsBetween < 0.5
                          ? floors_[static_cast<std::size_t>(placed.floor)].wallsCrossed(position, placed.beacon.point)
                          : 0;
    return parameters_.txPower - 10 * parameters_.pathLossExponent * std::log10(distance) -
           parameters_.wallLoss * walls - parameters_.floorLoss * floorsBetween + beaconOffset(beaconIndex);
}

SimulatedWalk WalkSimulator::simulate(const std::vector<Waypoint>& route) const {
    SimulatedWalk walk;
    if (route.empty()) return walk;
    const WalkParameters& p = parameters_;
    Random random(p.seed);
    Timeline timeline(route, p);
    walk.start = p.startTime;
    walk.end = p.startTime + timeline.duration();
    walk.distance = timeline.distance;

    // Device motion and the true path at the motion rate.
    double heading = 0;
    bool headingKnown = false;
    double drift = 0;
    const double dt = 1 / p.motionRate;
    const double driftTime = 10; // seconds over which the disturbance forgets itself
    const long samples = std::lround(timeline.duration() * p.motionRate);
    for (long i = 0; i <= samples; ++i) {
        double t = static_cast<double>(i) * dt;
        const Timeline::Leg& leg = timeline.legAt(t);
        LKPoint position = Timeline::positionOn(leg, t);
        if (leg.walking || !headingKnown) {
            // Standing at the start, the phone faces the first leg.
            const Timeline::Leg* walkingLeg = &leg;
            for (const Timeline::Leg& l : timeline.legs)
                if (!walkingLeg->walking && l.walking) {
                    walkingLeg = &l;
                    break;
                }
            if (walkingLeg->walking) {
                heading = bearingDegrees(walkingLeg->from, walkingLeg->to);
                headingKnown = true;
            }
        }
        // Ornstein-Uhlenbeck disturbance with standard deviation compassDrift.
        drift += -drift * dt / driftTime + p.compassDrift * std::sqrt(2 * dt / driftTime) * random.gaussian(0, 1);

        LKMotion motion{};
        motion.timestamp = p.startTime + t;
        if (leg.walking) {
            double phase = 2 * kPi * p.stepFrequency * t;
            motion.userAccelerationZ =
                p.stepAcceleration * std::sin(phase) + 0.04 * std::sin(2 * phase) + random.gaussian(0, 0.03);
            motion.userAccelerationX = 0.05 * std::sin(phase / 2) + random.gaussian(0, 0.02);
            motion.userAccelerationY = 0.04 * std::cos(phase) + random.gaussian(0, 0.02);
        } else {
            motion.userAccelerationX = random.gaussian(0, 0.008);
            motion.userAccelerationY = random.gaussian(0, 0.008);
            motion.userAccelerationZ = random.gaussian(0, 0.008);
        }
        double measured = std::fmod(heading + drift + random.gaussian(0, p.compassNoise), 360.0);
        motion.trueHeading = measured < 0 ? measured + 360 : measured;
        walk.motion.push_back(motion);
        walk.path.push_back({motion.timestamp, position, static_cast<int>(std::lround(Timeline::levelOn(leg, t)))});
    }

    // Ranging: every interval each beacon is heard once, or missed.
    const int beaconCount = static_cast<int>(beacons_.size());
    for (double t = p.rangingInterval / 2; t < timeline.duration(); t += p.rangingInterval) {
        const Timeline::Leg& leg = timeline.legAt(t);
        const LKPoint position = Timeline::positionOn(leg, t);
        const double level = Timeline::levelOn(leg, t);
        for (int b = 0; b < beaconCount; ++b) {
            bool missed = random.uniform() < p.missRate;
            double rssi = std::round(random.gaussian(expectedRSSI(position, b, level), p.shadowing));
            if (missed || rssi < p.sensitivity) continue;
            walk.signals.push_back(
                {p.startTime + t, beaconIdentifier(beacons_[static_cast<std::size_t>(b)].beacon.number), rssi});
        }
    }
    return walk;
}

} // namespace samples
