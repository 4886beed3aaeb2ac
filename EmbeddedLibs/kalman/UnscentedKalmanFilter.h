// The unscented Kalman filter with a plain state covariance P.
//
// Set x with init and P with setCovariance, then call predict and update in
// any order; each starts from the current x and P. Neither wraps angles nor
// symmetrises P: models that need wrapping do it inside f and h. When P has
// no Cholesky factor (not positive definite, or not finite) a step cannot
// draw sigma points; it then changes nothing, and tryPredict / tryUpdate
// report false. Everything is fixed-size: no heap storage.
#pragma once

#include "EmbeddedLibs/kalman/StandardFilterBase.h"
#include "EmbeddedLibs/kalman/UnscentedKalmanFilterBase.h"

#include <Eigen/LU>

namespace Kalman {

template <class StateType>
class UnscentedKalmanFilter : public UnscentedKalmanFilterBase<StateType>, public StandardFilterBase<StateType> {
public:
    using UnscentedBase = UnscentedKalmanFilterBase<StateType>;
    using typename UnscentedBase::State;
    using typename UnscentedBase::T;
    using UnscentedBase::L;
    using UnscentedBase::SigmaPointCount;
    template <class Type>
    using SigmaPoints = typename UnscentedBase::template SigmaPoints<Type>;
    template <class Measurement>
    using KalmanGain = Matrix<T, L, Measurement::RowsAtCompileTime>;

    template <class Control, template <class> class CovarianceBase>
    using SystemModelType = SystemModel<State, Control, CovarianceBase>;
    template <class Measurement, template <class> class CovarianceBase>
    using MeasurementModelType = MeasurementModel<State, Measurement, CovarianceBase>;

    UnscentedKalmanFilter(T alpha, T beta, T kappa) : UnscentedBase(alpha, beta, kappa) {
        this->x.setZero();
        this->P.setIdentity();
    }

    template <class Control, template <class> class CovarianceBase>
    const State& predict(const SystemModelType<Control, CovarianceBase>& s, const Control& u) {
        tryPredict(s, u);
        return this->x;
    }

    template <class Measurement, template <class> class CovarianceBase>
    const State& update(const MeasurementModelType<Measurement, CovarianceBase>& m, const Measurement& z) {
        tryUpdate(m, z);
        return this->x;
    }

    // predict, telling whether the step ran.
    template <class Control, template <class> class CovarianceBase>
    bool tryPredict(const SystemModelType<Control, CovarianceBase>& s, const Control& u) {
        if (!computeSigmaPoints()) return false;
        this->computeStatePrediction(s, u);
        computeCovarianceFromSigmaPoints<State>(this->x, this->sigmaStatePoints, s.getCovariance(), this->P);
        return true;
    }

    // update, telling whether the step ran.
    template <class Measurement, template <class> class CovarianceBase>
    bool tryUpdate(const MeasurementModelType<Measurement, CovarianceBase>& m, const Measurement& z) {
        if (!computeSigmaPoints()) return false;
        SigmaPoints<Measurement> sigmaMeasurementPoints;
        const Measurement y = this->computeMeasurementPrediction(m, sigmaMeasurementPoints);
        Covariance<Measurement> innovationCovariance;
        computeCovarianceFromSigmaPoints<Measurement>(y, sigmaMeasurementPoints, m.getCovariance(),
                                                      innovationCovariance);
        KalmanGain<Measurement> K;
        computeKalmanGain<Measurement>(y, sigmaMeasurementPoints, innovationCovariance, K);
        this->x = this->x + K * (z - y);
        updateStateCovariance<Measurement>(K, innovationCovariance);
        return true;
    }

protected:
    // X = [x, x + gamma S, x - gamma S] with P = S S^T. False, changing
    // nothing, when P has no Cholesky factor.
    bool computeSigmaPoints() {
        if (!this->P.allFinite()) return false;
        Cholesky<Covariance<State>> llt;
        llt.compute(this->P);
        if (!llt.success()) return false;
        const Covariance<State> S = llt.matrixL();
        if (!S.allFinite()) return false;
        this->sigmaStatePoints.col(0) = this->x;
        this->sigmaStatePoints.template block<L, L>(0, 1) = (this->gamma * S).colwise() + this->x;
        this->sigmaStatePoints.template block<L, L>(0, L + 1) = (-this->gamma * S).colwise() + this->x;
        return true;
    }

    // sum_i Wc_i (X_i - mean)(X_i - mean)^T + noise.
    template <class Type>
    bool computeCovarianceFromSigmaPoints(const Type& mean, const SigmaPoints<Type>& sigmaPoints,
                                          const Covariance<Type>& noiseCovariance, Covariance<Type>& covariance) {
        constexpr int rows = Type::RowsAtCompileTime;
        const SigmaPoints<Type> weights = this->sigmaWeights_c.transpose().template replicate<rows, 1>();
        const SigmaPoints<Type> deviations = sigmaPoints.colwise() - mean;
        covariance = deviations.cwiseProduct(weights) * deviations.transpose() + noiseCovariance;
        return true;
    }

    // K = Pxy Pyy^-1, with Pxy taken about the current state.
    template <class Measurement>
    bool computeKalmanGain(const Measurement& y, const SigmaPoints<Measurement>& sigmaMeasurementPoints,
                           const Covariance<Measurement>& innovationCovariance, KalmanGain<Measurement>& K) {
        const SigmaPoints<State> weights = this->sigmaWeights_c.transpose().template replicate<L, 1>();
        const SigmaPoints<State> stateDeviations = this->sigmaStatePoints.colwise() - this->x;
        const SigmaPoints<Measurement> measurementDeviations = sigmaMeasurementPoints.colwise() - y;
        const KalmanGain<Measurement> crossCovariance =
            stateDeviations.cwiseProduct(weights) * measurementDeviations.transpose();
        K = crossCovariance * innovationCovariance.inverse();
        return true;
    }

    // P = P - K Pyy K^T.
    template <class Measurement>
    bool updateStateCovariance(const KalmanGain<Measurement>& K, const Covariance<Measurement>& innovationCovariance) {
        this->P -= K * innovationCovariance * K.transpose();
        return true;
    }
};

} // namespace Kalman
