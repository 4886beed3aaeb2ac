#pragma once

#include "Classes/Location/OVWalkthrough.h"
#include "Platform/Foundation/UUID.h"
#include "Samples/Building/SampleBuilding.h"
#include "Samples/WalkSimulator/WalkSimulator.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace desktop {

// A simulated walk replayed on the real clock through the device's
// stand-ins, as a phone would sense it: the device motion and the compass
// at their times, and each ranging of the beacons when it comes. The kit's
// location providers take it from there. The walk can pause, go FastSpeed
// times faster and start again.
//
// The walk's beacons are those of `beaconUUID`, each reading's major and
// minor packed in its majorMinor. Main thread.
class WalkPlayback {
public:
    static constexpr double FastSpeed = 4;

    // Starts at `uptime` (seconds of the kit's clock).
    WalkPlayback(samples::SimulatedWalk walk, foundation::UUID beaconUUID, double uptime);

    // The sample walker through the ground floor of the sample location,
    // under `seed` (the beacons of the floor above are heard through the
    // ceiling).
    static samples::SimulatedWalk sampleWalk(const samples::SampleBuilding& building, std::uint64_t seed);

    // A walk the kit recorded (a walkthrough: its device motion and beacon
    // readings, in time order), and the proximity UUID of its readings;
    // nullopt, with the reason in `why`, for one without readings or whose
    // readings have no UUID.
    struct RecordedWalk {
        samples::SimulatedWalk walk;
        foundation::UUID beaconUUID;
    };
    static std::optional<RecordedWalk> recordedWalk(const OVWalkthrough& walkthrough, std::string* why);

    // Delivers every reading whose time has come by `uptime`.
    void update(double uptime);
    void setPaused(bool paused, double uptime);
    bool isPaused() const { return paused_; }
    // Between normal and FastSpeed.
    void toggleFast(double uptime);
    double speed() const { return speed_; }
    void restart(double uptime);
    // Seconds into the walk at `uptime`.
    double walkSeconds(double uptime) const;

private:
    // Keeps the walk's time as it is at `uptime` and counts on from there.
    void rebase(double uptime);
    void deliverRangingsUntil(double walkTime);

    samples::SimulatedWalk walk_;
    foundation::UUID beaconUUID_;
    std::size_t nextMotion_ = 0;
    std::size_t nextSignal_ = 0;
    bool paused_ = false;
    double speed_ = 1;
    double baseSeconds_ = 0; // walk seconds at baseUptime_
    double baseUptime_ = 0;
};

} // namespace desktop
