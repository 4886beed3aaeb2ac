#include "Platform/UI/Gestures/VelocityTracker.h"

#include <algorithm>

namespace ui {

namespace {

// Samples a horizon apart, by the sum of frame intervals, are within it.
constexpr double kTimeTolerance = 1e-9;

} // namespace

void VelocityTracker::reset() {
    samples_.clear();
    now_ = 0;
}

void VelocityTracker::addSample(double time, graphics::Point value) {
    if (!samples_.empty() && time <= samples_.back().time) {
        samples_.back().value = value;
        return;
    }
    now_ = time;
    if (!samples_.empty() && value == samples_.back().value) return;
    samples_.push_back({time, value});
    // One movement older than the horizon stays: where the last one began.
    while (samples_.size() > kMaximumSamples ||
           (samples_.size() > 1 && samples_[1].time < time - Horizon - kTimeTolerance))
        samples_.pop_front();
}

graphics::Point VelocityTracker::velocity() const {
    // The movements within the horizon of the present, by least squares
    // on times and values taken from their means; with only the last one
    // within it (moves reported farther apart than the horizon) and the
    // finger not at rest since for the horizon, that movement from where it
    // began.
    auto first = std::find_if(samples_.begin(), samples_.end(),
                              [this](const Sample& sample) { return sample.time >= now_ - Horizon - kTimeTolerance; });
    const bool lastMovementOnly = std::distance(first, samples_.end()) == 1 && first != samples_.begin();
    if (lastMovementOnly && now_ - first->time < Horizon - kTimeTolerance) --first;
    const auto count = static_cast<double>(std::distance(first, samples_.end()));
    if (count < 2) return {};
    double meanTime = 0, meanX = 0, meanY = 0;
    for (auto sample = first; sample != samples_.end(); ++sample) {
        meanTime += sample->time / count;
        meanX += sample->value.x / count;
        meanY += sample->value.y / count;
    }
    double spread = 0, alongX = 0, alongY = 0;
    for (auto sample = first; sample != samples_.end(); ++sample) {
        const double dt = sample->time - meanTime;
        spread += dt * dt;
        alongX += dt * (sample->value.x - meanX);
        alongY += dt * (sample->value.y - meanY);
    }
    return {alongX / spread, alongY / spread};
}

} // namespace ui
