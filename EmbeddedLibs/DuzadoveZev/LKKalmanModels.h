// The engine's two instances of the unscented Kalman filter: the per-map
// position filter behind LKFilter handles, and the one-dimensional heading-bias
// filter. Internal to the engine (and its tests): it brings in Eigen, which
// the engine's public headers never do.
#pragma once

#include "EmbeddedLibs/DuzadoveZev/LKGeometry.h"
#include "EmbeddedLibs/DuzadoveZev/LKKalmanFilter.h"

#include "EmbeddedLibs/kalman/LinearizedMeasurementModel.h"
#include "EmbeddedLibs/kalman/LinearizedSystemModel.h"
#include "EmbeddedLibs/kalman/UnscentedKalmanFilter.h"

#include <cmath>

namespace DuzadoveZev {

// x, y in metres; thetaOffset in radians, a correction added to the compass
// heading.
class State : public Kalman::Vector<double, 3> {
public:
    KALMAN_VECTOR(State, double, 3)
    double x() const { return (*this)[0]; }
    double y() const { return (*this)[1]; }
    double thetaOffset() const { return (*this)[2]; }
    double& x() { return (*this)[0]; }
    double& y() { return (*this)[1]; }
    double& thetaOffset() { return (*this)[2]; }
};

// v: metres moved in the step; theta: heading in radians.
class Control : public Kalman::Vector<double, 2> {
public:
    KALMAN_VECTOR(Control, double, 2)
    double v() const { return (*this)[0]; }
    double theta() const { return (*this)[1]; }
    double& v() { return (*this)[0]; }
    double& theta() { return (*this)[1]; }
};

// A position fix, metres.
class Measurement : public Kalman::Vector<double, 2> {
public:
    KALMAN_VECTOR(Measurement, double, 2)
    double x() const { return (*this)[0]; }
    double y() const { return (*this)[1]; }
    double& x() { return (*this)[0]; }
    double& y() { return (*this)[1]; }
};

// Walks v along the heading theta corrected by the offset: heading 0 towards
// decreasing y, pi/2 towards increasing x. The offset is first brought into
// [-pi/8, pi/8] by whole steps of pi/4.
class SystemModel : public Kalman::LinearizedSystemModel<State, Control> {
public:
    State f(const State& x, const Control& u) const override {
        double offset = reduceOffset(x.thetaOffset());
        State next;
        next.x() = x.x() + u.v() * std::sin(u.theta() + offset);
        next.y() = x.y() - u.v() * std::cos(u.theta() + offset);
        next.thetaOffset() = offset;
        return next;
    }

    static double reduceOffset(double offset) {
        constexpr double limit = M_PI / 8, step = M_PI / 4;
        // Infinities stay as they are (and make the step non-finite); far
        // outside the range a stepwise reduction would never end or lose
        // every digit.
        if (!std::isfinite(offset)) return offset;
        if (std::fabs(offset) > 1024.0) offset = std::remainder(offset, step);
        while (offset > limit || offset < -limit) offset += offset > limit ? -step : step;
        return offset;
    }
};

// A fix measures the position.
class MeasurementModel : public Kalman::LinearizedMeasurementModel<State, Measurement> {
public:
    Measurement h(const State& x) const override {
        Measurement z;
        z.x() = x.x();
        z.y() = x.y();
        return z;
    }
};

} // namespace DuzadoveZev

// The position filter: alpha 1, beta 2, kappa 0.
class _Filter : public Kalman::UnscentedKalmanFilter<DuzadoveZev::State> {
public:
    _Filter() : Kalman::UnscentedKalmanFilter<DuzadoveZev::State>(1, 2, 0) {}
};

struct LKFilter {
    _Filter filter;
};

namespace HeadingBias {

// headingBias: radians between the compass heading and the direction of travel.
class State : public Kalman::Vector<double, 1> {
public:
    KALMAN_VECTOR(State, double, 1)
    double headingBias() const { return (*this)[0]; }
    double& headingBias() { return (*this)[0]; }
};

class Control : public Kalman::Vector<double, 0> {
public:
    KALMAN_VECTOR(Control, double, 0)
};

class Measurement : public Kalman::Vector<double, 1> {
public:
    KALMAN_VECTOR(Measurement, double, 1)
    double headingBias() const { return (*this)[0]; }
    double& headingBias() { return (*this)[0]; }
};

// The bias keeps its value, wrapped into [-pi, pi].
class SystemModel : public Kalman::LinearizedSystemModel<State, Control> {
public:
    State f(const State& x, const Control&) const override {
        State next;
        next.headingBias() = LKAngleNormalize(x.headingBias());
        return next;
    }
};

// The bias is measured directly.
class MeasurementModel : public Kalman::LinearizedMeasurementModel<State, Measurement> {
public:
    Measurement h(const State& x) const override {
        Measurement z;
        z.headingBias() = x.headingBias();
        return z;
    }
};

// alpha 1, beta 2, kappa 0.
class Filter : public Kalman::UnscentedKalmanFilter<State> {
public:
    Filter() : Kalman::UnscentedKalmanFilter<State>(1, 2, 0) {}
};

} // namespace HeadingBias
