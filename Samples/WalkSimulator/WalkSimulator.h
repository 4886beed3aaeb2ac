// A walker on a floor, or on the floors of a building, simulated: the true
// path, the phone's device motion (steps and compass) and its beacon
// readings, as the positioning engine's logs record them. Everything random comes from one seeded generator, so a
// walk repeats exactly under the same seed.
#pragma once

#include "EmbeddedLibs/DuzadoveZev/LKLog.h"
#include "Samples/WalkSimulator/SampleFloor.h"

#include <cstdint>
#include <vector>

namespace samples {

struct WalkParameters {
    std::uint64_t seed = 20240611;
    double startTime = 100;         // seconds on the logs' clock
    double speed = 1.3;             // m/s
    double stepFrequency = 1.8;     // Hz
    double stepAcceleration = 0.22; // g, vertical amplitude of a step
    double motionRate = 20;         // device-motion samples per second
    double compassNoise = 5;        // degrees, per sample
    double compassDrift = 4;        // degrees, slowly wandering disturbance (standard deviation)
    double rangingInterval = 1;     // seconds between two rangings of all beacons
    double txPower = -59;           // dBm at 1 m
    double pathLossExponent = 2.2;
    double wallLoss = 3.5;         // dB per wall between phone and beacon
    double shadowing = 3.5;        // dB, standard deviation of the Gaussian noise
    double missRate = 0.15;        // share of rangings in which a beacon is not heard
    double beaconOffsetRange = 4;  // dB: each beacon's fixed offset lies in +-this
    double heightDifference = 1.2; // m between the beacons and the phone
    double sensitivity = -100;     // dBm: weaker readings are not heard
    double floorHeight = 4;        // m from one floor to the next
    double floorLoss = 18;         // dB per floor between phone and beacon
    double climbSpeed = 0.3;       // m/s upwards or downwards on the stairs
};

// Beacon numbers become the engine's identifiers major 1, minor number.
std::uint32_t beaconIdentifier(int number);

struct SimulatedWalk {
    std::vector<LKPathPoint> path; // the true position at every motion sample; map = floor index
    std::vector<LKMotion> motion;  // device motion at motionRate
    std::vector<LKSignal> signals; // beacon readings, ascending in time
    double start = 0;
    double end = 0;
    double distance = 0; // metres walked
};

class WalkSimulator {
public:
    explicit WalkSimulator(const SampleFloor& floor, WalkParameters parameters = {});
    // The floors of a building, lowest first, one above the other; every
    // beacon of every floor is heard (beacon numbers are unique across them).
    explicit WalkSimulator(std::vector<SampleFloor> floors, WalkParameters parameters = {});

    // The walker starts at the route's first point and goes from point to
    // point at walking pace, standing still for each point's pause; between
    // points on different floors it climbs (or descends) the stairs at
    // climbSpeed while stepping.
    SimulatedWalk simulate(const std::vector<Waypoint>& route) const;

    // Mean RSSI of beacon index (into the beacons of all floors, lowest
    // floor first) heard at a position on floor `level` (fractional on the
    // stairs): path loss, the floors between, the walls of the beacon's floor
    // and the beacon's offset, before noise and rounding.
    double expectedRSSI(LKPoint position, int beaconIndex, double level = 0) const;
    double beaconOffset(int beaconIndex) const { return offsets_[static_cast<std::size_t>(beaconIndex)]; }
    const WalkParameters& parameters() const { return parameters_; }

private:
    struct PlacedBeacon {
        FloorBeacon beacon;
        int floor;
    };

    std::vector<SampleFloor> floors_;
    std::vector<PlacedBeacon> beacons_;
    WalkParameters parameters_;
    std::vector<double> offsets_;
};

} // namespace samples
