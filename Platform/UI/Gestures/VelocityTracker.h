#pragma once

#include "Platform/Graphics/Point.h"

#include <cstddef>
#include <deque>

namespace ui {

// The rate of change of a gesture's value (a translation, a scale with y
// unused, an angle), per second, as a finger's speed at release is read:
// the least-squares slope of the samples of the last Horizon seconds; when
// only the last movement lies within them (moves reported farther apart
// than the horizon), the speed of that movement from the sample before it.
// A sample at the value of the one before it says only that the finger is
// still there at that time: it moves the present on without counting as a
// stop. So a finger lifted where it last moved keeps the speed it had, and
// one that rested for Horizon before lifting has none. Samples at the time
// of the last one replace it.
class VelocityTracker {
public:
    static constexpr double Horizon = 0.1;

    void reset();
    void addSample(double time, graphics::Point value);
    graphics::Point velocity() const;

private:
    struct Sample {
        double time;
        graphics::Point value;
    };
    // Far more than a finger reports within the horizon.
    static constexpr std::size_t kMaximumSamples = 64;

    // The movements, oldest first, one at most older than the horizon
    // before the last.
    std::deque<Sample> samples_;
    // When the finger was last seen, moving or not.
    double now_ = 0;
};

} // namespace ui
