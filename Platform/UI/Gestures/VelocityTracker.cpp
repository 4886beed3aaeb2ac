#include "Platform/UI/Gestures/VelocityTracker.h"

namespace ui {

void VelocityTracker::reset() {
    previous_.reset();
    last_.reset();
}

void VelocityTracker::addSample(double time, graphics::Point value) {
    if (last_ && time <= last_->time) {
        last_->value = value;
        return;
    }
    previous_ = last_;
    last_ = Sample{time, value};
}

graphics::Point VelocityTracker::velocity() const {
    if (!previous_ || !last_) return {};
    const double interval = last_->time - previous_->time;
    return {(last_->value.x - previous_->value.x) / interval, (last_->value.y - previous_->value.y) / interval};
}

} // namespace ui
