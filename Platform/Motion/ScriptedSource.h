#pragma once

#include "Platform/Motion/DeviceMotion.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace motion {

// A recorded walk for the motion sensors: readings at times measured from
// the start of the replay, which become what the installed Environment's
// sensors read when their time comes (and stay so until the next one).
// Times are alarms on the installed foundation::Clock, so a manual clock
// replays the walk as it advances and the system clock in real time. Each
// reading takes effect a microsecond ahead of its time, so that a manager
// sampling at that very instant reads it.
class ScriptedSource {
public:
    struct Sample {
        // Seconds after the start of the replay.
        double time = 0;
        DeviceMotion motion;
    };

    explicit ScriptedSource(std::vector<Sample> samples = {});
    // Stops the replay.
    ~ScriptedSource();
    ScriptedSource(const ScriptedSource&) = delete;
    ScriptedSource& operator=(const ScriptedSource&) = delete;

    void addSample(double time, const DeviceMotion& motion);

    // Starts the replay now (from the beginning; a running replay restarts).
    void start();
    void stop();
    // Samples of the running replay that are still to come.
    std::size_t remainingCount() const;

private:
    struct Replay;

    std::vector<Sample> samples_;
    std::shared_ptr<Replay> replay_;
};

} // namespace motion
