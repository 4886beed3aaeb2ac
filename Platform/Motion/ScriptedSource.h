#pragma once

#include "Platform/Foundation/TimedReplay.h"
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

    void addSample(double time, const DeviceMotion& motion);

    // Starts the replay now (from the beginning; a running replay restarts).
    void start();
    void stop() { replay_.stop(); }
    // Samples of the running replay that are still to come.
    std::size_t remainingCount() const { return replay_.remainingCount(); }

private:
    foundation::TimedReplay replay_;
};

} // namespace motion
