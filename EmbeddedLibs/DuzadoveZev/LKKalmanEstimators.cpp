// The particle filter's per-particle estimators: the heading-bias filter and
// the learned beacon offsets.
#include "EmbeddedLibs/DuzadoveZev/LKKalmanFilter.h"

#include "EmbeddedLibs/DuzadoveZev/LKGeometry.h"
#include "EmbeddedLibs/DuzadoveZev/LKKalmanModels.h"
#include "EmbeddedLibs/DuzadoveZev/LKParticleMath.h"

#include <cmath>

namespace {

using BiasCovariance = Kalman::Covariance<HeadingBias::State>;

BiasCovariance scalar(double value) { return BiasCovariance::Constant(value); }

} // namespace

extern "C" {

void LKKalmanHeadingBias(double* bias, double* variance, double b, double p, double z, double r, double q) {
    // The filter runs on the deviation from b. Its sigma points then sit
    // around 0, clear of the +-pi seam where wrapping them would drag the mean
    // half a turn away, and the measured deviation is taken the short way
    // round: a bias of 3.0 measured as -3.1 has moved by 0.18, not by -6.1.
    HeadingBias::Filter filter;
    filter.init(HeadingBias::State::Zero());
    filter.setCovariance(scalar(p));
    HeadingBias::SystemModel system;
    system.setCovariance(scalar(q));
    HeadingBias::MeasurementModel measurement;
    measurement.setCovariance(scalar(r));
    HeadingBias::Measurement deviation;
    deviation.headingBias() = LKAngleNormalize(z - b);

    bool stepped = filter.tryPredict(system, HeadingBias::Control()) && filter.tryUpdate(measurement, deviation);
    double newBias = LKAngleNormalize(b + filter.getState().headingBias());
    double newVariance = filter.getCovariance()(0, 0);
    if (!stepped || !std::isfinite(newBias) || !std::isfinite(newVariance)) {
        // No usable prior: start over from the measurement when it is usable,
        // else keep what was known.
        if (std::isfinite(z) && std::isfinite(r) && r > 0) {
            newBias = LKAngleNormalize(z);
            newVariance = r;
        } else {
            newBias = b;
            newVariance = p;
        }
    }
    *bias = newBias;
    *variance = newVariance;
}

void LKKalmanSlam(double* offsetSum, double* weight, double difference, double informationWeight) {
    lk::slamStep(*offsetSum, *weight, difference, informationWeight);
}

} // extern "C"
