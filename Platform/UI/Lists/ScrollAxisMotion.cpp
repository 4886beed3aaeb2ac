/*
 * Evaluates the motions in closed form: the factories only fill in parameters, and the queries
 * derive position and rest from the elapsed time alone, so late or skipped frames do not change
 * the path. springStart_ selects the phase: infinite means decay alone, 0 a spring from the
 * outset, and a time between them a decay that hands over to the spring.
 */
#include "Platform/UI/Lists/ScrollAxisMotion.h"

#include <algorithm>
#include <cmath>

namespace ui {

ScrollAxisMotion ScrollAxisMotion::decay(double from, double to, double rate) {
    ScrollAxisMotion motion(from);
    motion.decayDistance_ = to - from;
    motion.rate_ = keptRate(rate);
    return motion;
}

ScrollAxisMotion ScrollAxisMotion::decayPastEdge(double from, double projection, double edge, double rate) {
    const double distance = projection - from;
    // The share of the way at which the edge lies. From 0 towards 200 with the edge at 100 it is
    // 0.5, and at rate 0.998 the spring takes over after ln 0.5 / (1000·ln 0.998) ≈ 0.35 s. A zero
    // distance counts as 1, which avoids the division and leaves a decay that stands still.
    const double toEdge = distance != 0 ? (edge - from) / distance : 1;
    if (toEdge >= 1) return decay(from, projection, rate);
    // With the edge at or behind the start there is no later moment of crossing, so the spring
    // begins at once.
    if (toEdge <= 0) return spring(from, edge, 0);
    ScrollAxisMotion motion = decay(from, projection, rate);
    const double logRate = std::log(motion.rate_);
    // The decay reaches the edge when r^(1000·t) = 1 − toEdge, with the
    // speed 1000·(projection − edge)·(−ln r) it then has left.
    motion.springStart_ = std::log(1 - toEdge) / (1000 * logRate);
    motion.springTarget_ = edge;
    motion.springFrom_ = 0;
    motion.springVelocity_ = 1000 * (projection - edge) * -logRate;
    return motion;
}

ScrollAxisMotion ScrollAxisMotion::spring(double from, double to, double velocity) {
    ScrollAxisMotion motion(from);
    motion.springStart_ = 0;
    motion.springTarget_ = to;
    motion.springFrom_ = from - to;
    motion.springVelocity_ = velocity;
    return motion;
}

double ScrollAxisMotion::projection(double position, double velocity, double rate) {
    const double kept = keptRate(rate);
    return position + velocity / 1000 * kept / (1 - kept);
}

double ScrollAxisMotion::position(double elapsed) const {
    if (elapsed >= springStart_) return springTarget_ + springDisplacement(elapsed - springStart_);
    return from_ + decayDistance_ - decayLeft(elapsed);
}

bool ScrollAxisMotion::isFinished(double elapsed) const {
    // A decay only approaches its end, so a threshold has to decide when it is over.
    if (std::isinf(springStart_)) return std::abs(decayLeft(elapsed)) < RestDistance;
    if (elapsed < springStart_) return false;
    const double time = elapsed - springStart_;
    return std::abs(springDisplacement(time)) < RestDistance && std::abs(springVelocity(time)) < RestSpeed;
}

double ScrollAxisMotion::restingPosition() const {
    return std::isinf(springStart_) ? from_ + decayDistance_ : springTarget_;
}

double ScrollAxisMotion::keptRate(double rate) { return std::clamp(rate, 0.01, 0.9999); }

double ScrollAxisMotion::decayLeft(double elapsed) const {
    return decayDistance_ * std::pow(rate_, 1000 * std::max(0.0, elapsed));
}

double ScrollAxisMotion::springDisplacement(double elapsed) const {
    const double w = SpringFrequency;
    return (springFrom_ + (springVelocity_ + w * springFrom_) * elapsed) * std::exp(-w * elapsed);
}

double ScrollAxisMotion::springVelocity(double elapsed) const {
    const double w = SpringFrequency;
    return (springVelocity_ - w * (springVelocity_ + w * springFrom_) * elapsed) * std::exp(-w * elapsed);
}

} // namespace ui
