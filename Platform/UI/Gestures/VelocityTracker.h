#pragma once

#include "Platform/Graphics/Point.h"

#include <optional>

namespace ui {

// The rate of change of a gesture's value (a translation, a scale with y
// unused, an angle): the change between its last two samples taken at
// different times, per second. Samples at the time of the last one replace
// it, so a finger lifted where it last moved keeps the speed it had, and
// one that rested before lifting has none.
class VelocityTracker {
public:
    void reset();
    void addSample(double time, graphics::Point value);
    graphics::Point velocity() const;

private:
    struct Sample {
        double time;
        graphics::Point value;
    };
    std::optional<Sample> previous_;
    std::optional<Sample> last_;
};

} // namespace ui
