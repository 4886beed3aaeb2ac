#pragma once

#include <limits>

namespace ui {

// How one axis of a scroll view's content offset moves on after the finger
// lifts, as a function of the seconds since: an exponential decay, a decay
// that runs past an edge and springs back to it, or a spring back.
//
// Decay with rate r (the fraction of the velocity kept per millisecond)
// from x0 towards x1 is x(t) = x0 + (x1 − x0)·(1 − r^(1000·t)): it leaves
// x0 with the velocity 1000·(x1 − x0)·(−ln r) points per second and comes
// to rest at x1, so a velocity v (points per millisecond) comes to rest at
// x0 + v·r/(1 − r), the sum of v·r^k over the milliseconds k ≥ 1.
//
// The spring is critically damped with angular frequency ω =
// SpringFrequency: x(s) = e + (d + (u + ω·d)·s)·e^(−ω·s) for a start at
// displacement d from the edge e with velocity u. It never oscillates;
// started at the edge with an outward velocity u it overshoots by
// u/(ω·e^1) before it turns back.
//
// The motion has come to rest once the decay has less than RestDistance
// left, or the spring is nearer than RestDistance with less than
// RestSpeed; it then stands exactly at its resting position.
class ScrollAxisMotion {
public:
    static constexpr double SpringFrequency = 14;
    static constexpr double RestDistance = 0.5;
    static constexpr double RestSpeed = 10;

    // Standing at `position`.
    ScrollAxisMotion() = default;
    explicit ScrollAxisMotion(double position) : from_(position) {}

    // Decay from `from` to `to` with `rate` (kept within 0.01 … 0.9999).
    static ScrollAxisMotion decay(double from, double to, double rate);
    // Decay from `from` towards `projection`, beyond `edge`: once the
    // content passes the edge, the spring brings it back there.
    static ScrollAxisMotion decayPastEdge(double from, double projection, double edge, double rate);
    // The spring from `from` (with `velocity`, points per second) to `to`.
    static ScrollAxisMotion spring(double from, double to, double velocity);

    // Where `velocity` (points per second) from `position` comes to rest
    // decaying with `rate`.
    static double projection(double position, double velocity, double rate);

    double position(double elapsed) const;
    bool isFinished(double elapsed) const;
    // Where the motion comes to rest.
    double restingPosition() const;

private:
    static double keptRate(double rate);
    double decayLeft(double elapsed) const;
    // Displacement from the spring's target and velocity, `elapsed` seconds
    // after the spring began.
    double springDisplacement(double elapsed) const;
    double springVelocity(double elapsed) const;

    double from_ = 0;
    // Decay: the distance to cover and the rate; none when zero.
    double decayDistance_ = 0;
    double rate_ = 0.5;
    // The spring takes over from this time on (never when infinite).
    double springStart_ = std::numeric_limits<double>::infinity();
    double springTarget_ = 0;
    double springFrom_ = 0;
    double springVelocity_ = 0;
};

} // namespace ui
