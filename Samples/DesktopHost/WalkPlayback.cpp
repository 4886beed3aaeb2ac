/*
 * Replays a walk, simulated or recorded, into the shared location and motion environments as the
 * host's uptime advances. walkSeconds() turns uptime into seconds of the walk, counted from a base
 * point at the current speed, and update() delivers what has come due by then. nextMotion_ and
 * nextSignal_ mark the first entries still to come; between restarts they just move forward, so
 * both lists must be in time order. Pausing and changing speed move the base point first, which
 * keeps the place in the walk from jumping.
 */
#include "Samples/DesktopHost/WalkPlayback.h"

#include "Classes/Location/OVBeaconReading.h"
#include "Classes/Location/OVDeviceMotion.h"
#include "Classes/Location/OVTimeSeries.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Location/Beacon.h"
#include "Platform/Location/Environment.h"
#include "Platform/Location/Heading.h"
#include "Platform/Motion/Environment.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace desktop {

WalkPlayback::WalkPlayback(samples::SimulatedWalk walk, foundation::UUID beaconUUID, double uptime)
    : walk_(std::move(walk)), beaconUUID_(beaconUUID), baseUptime_(uptime) {}

samples::SimulatedWalk WalkPlayback::sampleWalk(const samples::SampleBuilding& building, std::uint64_t seed) {
    // The building needs at least one map: the route walked is that of the first, and the
    // simulator gets the floors of that map's group.
    const samples::BuildingMap& ground = building.maps().front();
    samples::WalkParameters parameters;
    parameters.seed = seed;
    const samples::WalkSimulator simulator(building.floorsOf(ground.groupIdentifier), parameters);
    return simulator.simulate(ground.floor.route());
}

std::optional<WalkPlayback::RecordedWalk> WalkPlayback::recordedWalk(const OVWalkthrough& walkthrough,
                                                                     std::string* why) {
    const auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return std::nullopt;
    };
    samples::SimulatedWalk walk;
    std::optional<foundation::UUID> uuid;
    if (const auto& readings = walkthrough.beaconTimeSeries())
        for (const OVDataPointPtr& point : readings->dataPoints()) {
            const auto reading = std::dynamic_pointer_cast<OVBeaconReading>(point);
            if (!reading || !reading->proximityUUID()) continue;
            // The first identifier found stands for the whole walk. Later readings are kept
            // whatever theirs is, and playback reports them all under this one.
            if (!uuid) uuid = reading->proximityUUID();
            walk.signals.push_back({reading->timestamp(), reading->majorMinorNumber(), double(reading->rssi())});
        }
    // Past this check `uuid` is set, since every signal was added after it. That is what makes the
    // *uuid at the end valid.
    if (walk.signals.empty()) return fail("it has no beacon readings");
    if (const auto& motion = walkthrough.motionTimeSeries())
        for (const OVDataPointPtr& point : motion->dataPoints())
            if (const auto sample = std::dynamic_pointer_cast<OVDeviceMotion>(point)) {
                const motion::Acceleration& a = sample->userAcceleration();
                walk.motion.push_back({sample->timestamp(), a.x, a.y, a.z, sample->trueHeading()});
            }
    // Takes the first and last entries as the earliest and latest, then widens the span to cover
    // the motion. Signals from 100 to 160 with motion from 98 to 158 give a walk from 98 to 160.
    walk.start = walk.signals.front().timestamp;
    walk.end = walk.signals.back().timestamp;
    if (!walk.motion.empty()) {
        walk.start = std::min(walk.start, walk.motion.front().timestamp);
        walk.end = std::max(walk.end, walk.motion.back().timestamp);
    }
    return RecordedWalk{std::move(walk), *uuid};
}

double WalkPlayback::walkSeconds(double uptime) const {
    // With a base of 30 seconds set at uptime 100 and speed 1, uptime 105 gives 35. While paused
    // the answer stays at 30.
    return paused_ ? baseSeconds_ : baseSeconds_ + (uptime - baseUptime_) * speed_;
}

void WalkPlayback::rebase(double uptime) {
    // The order matters: walkSeconds() still needs the old baseUptime_. While paused the seconds
    // stay as they are and only the uptime moves, so the pause is not counted afterwards.
    baseSeconds_ = walkSeconds(uptime);
    baseUptime_ = uptime;
}

void WalkPlayback::update(double uptime) {
    // The entries carry their own timestamps, which need not start at 0, so the walk's start is
    // added before comparing.
    const double walkTime = walk_.start + walkSeconds(uptime);
    const auto device = location::Environment::shared();
    const auto motionDevice = motion::Environment::shared();
    // The latest motion sample stands for the ones a slow turn of the loop
    // skipped: the stand-in keeps one reading, as the sensor does.
    bool moved = false;
    while (nextMotion_ < walk_.motion.size() && walk_.motion[nextMotion_].timestamp <= walkTime) {
        ++nextMotion_;
        moved = true;
    }
    if (moved) {
        // nextMotion_ is at least 1 here because `moved` is set, so the index is that of the last
        // sample passed.
        const LKMotion& sample = walk_.motion[nextMotion_ - 1];
        motion::DeviceMotion reading;
        reading.userAcceleration = {sample.userAccelerationX, sample.userAccelerationY, sample.userAccelerationZ};
        motionDevice->setDeviceMotion(reading);
        device->deliverHeading(
            std::make_shared<location::Heading>(sample.trueHeading, sample.trueHeading, 5, foundation::Date::now()));
    }
    deliverRangingsUntil(walkTime);
}

// One delivery per ranging: the readings of one time together.
void WalkPlayback::deliverRangingsUntil(double walkTime) {
    const auto device = location::Environment::shared();
    // Unlike motion, no ranging is skipped: after a slow turn, each one that has come due is
    // delivered in order.
    while (nextSignal_ < walk_.signals.size() && walk_.signals[nextSignal_].timestamp <= walkTime) {
        const double rangingTime = walk_.signals[nextSignal_].timestamp;
        std::vector<location::BeaconPtr> heard;
        // Exact equality groups readings that share one stored timestamp. With times 5, 5, 5 and 6
        // and a walkTime of 5.5, one delivery holds three beacons and the fourth waits.
        for (; nextSignal_ < walk_.signals.size() && walk_.signals[nextSignal_].timestamp == rangingTime;
             ++nextSignal_) {
            const LKSignal& signal = walk_.signals[nextSignal_];
            // majorMinor packs both numbers, major in the high 16 bits: 0x00010002 is major 1,
            // minor 2. The proximity and the last argument are fixed and do not follow the signal.
            heard.push_back(
                std::make_shared<location::Beacon>(beaconUUID_, static_cast<std::uint16_t>(signal.majorMinor >> 16),
                                                   static_cast<std::uint16_t>(signal.majorMinor & 0xFFFF),
                                                   std::lround(signal.rssi), location::Proximity::Near, 1.0));
        }
        device->deliverRangedBeacons(std::move(heard));
    }
}

void WalkPlayback::setPaused(bool paused, double uptime) {
    // Must come before the flag changes. Otherwise walkSeconds() would already see the pause and
    // return the old base, losing the seconds walked since.
    rebase(uptime);
    paused_ = paused;
}

void WalkPlayback::toggleFast(double uptime) {
    // Settles the time so far at the old speed; without it, the seconds since the last base would
    // be counted again at the new one.
    rebase(uptime);
    speed_ = speed_ == 1 ? FastSpeed : 1;
}

void WalkPlayback::restart(double uptime) {
    // Speed and pause are kept, so a walk restarted while paused waits at its beginning. No rebase
    // is needed, as the old position is dropped.
    nextMotion_ = 0;
    nextSignal_ = 0;
    baseSeconds_ = 0;
    baseUptime_ = uptime;
}

} // namespace desktop
