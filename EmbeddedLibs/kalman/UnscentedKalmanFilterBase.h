// The sigma-point machinery shared by unscented filters: the weights, the
// sigma points of the state and their propagation through the models.
//
// L is the state's dimension; there are 2L + 1 sigma points. The weights come
// from the spread parameters alpha, beta and kappa:
//   lambda = alpha^2 (L + kappa) - L,  gamma = sqrt(L + lambda),
//   Wm0 = lambda / (L + lambda),  Wc0 = Wm0 + 1 - alpha^2 + beta,
//   Wi = 1 / (2 alpha^2 (L + kappa)) for i = 1 .. 2L in both.
#pragma once

#include "EmbeddedLibs/kalman/KalmanFilterBase.h"
#include "EmbeddedLibs/kalman/MeasurementModel.h"
#include "EmbeddedLibs/kalman/SystemModel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Kalman {

namespace detail {

// A broken precondition is a programming error: say which and stop.
[[noreturn]] inline void requirementFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: Kalman filter requirement failed: %s\n", file, line, condition);
    std::abort();
}

} // namespace detail

#define KALMAN_REQUIRE(condition)                                                                                      \
    ((condition) ? void(0) : ::Kalman::detail::requirementFailed(#condition, __FILE__, __LINE__))

template <class StateType>
class UnscentedKalmanFilterBase : public KalmanFilterBase<StateType> {
public:
    using Base = KalmanFilterBase<StateType>;
    using typename Base::State;
    using typename Base::T;

    static constexpr int L = StateType::RowsAtCompileTime;
    static constexpr int SigmaPointCount = 2 * L + 1;

    using SigmaPointWeights = Vector<T, SigmaPointCount>;
    template <class Type>
    using SigmaPoints = Matrix<T, Type::RowsAtCompileTime, SigmaPointCount>;

protected:
    UnscentedKalmanFilterBase(T alphaValue, T betaValue, T kappaValue)
        : alpha(alphaValue), beta(betaValue), kappa(kappaValue) {
        sigmaStatePoints.setZero();
        computeWeights();
    }

    void computeWeights() {
        const T l = T(L);
        const T alpha2 = alpha * alpha;
        lambda = alpha2 * (l + kappa) - l;
        gamma = std::sqrt(l + lambda);
        const T w = T(1) / (T(2) * alpha2 * (l + kappa));
        KALMAN_REQUIRE(std::abs(l + lambda) > 1e-6);
        KALMAN_REQUIRE(std::abs(l + kappa) > 1e-6);
        KALMAN_REQUIRE(w > 0);
        sigmaWeights_m[0] = lambda / (l + lambda);
        sigmaWeights_c[0] = sigmaWeights_m[0] + (T(1) - alpha2 + beta);
        sigmaWeights_m.template tail<SigmaPointCount - 1>().setConstant(w);
        sigmaWeights_c.template tail<SigmaPointCount - 1>().setConstant(w);
    }

    // Moves every sigma point through f and takes the weighted mean as the
    // new state.
    template <class Control, template <class> class CovarianceBase>
    const State& computeStatePrediction(const SystemModel<State, Control, CovarianceBase>& s, const Control& u) {
        computeSigmaPointTransition(s, u);
        this->x = computePredictionFromSigmaPoints<State>(sigmaStatePoints);
        return this->x;
    }

    template <class Measurement, template <class> class CovarianceBase>
    Measurement computeMeasurementPrediction(const MeasurementModel<State, Measurement, CovarianceBase>& m,
                                             SigmaPoints<Measurement>& sigmaMeasurementPoints) const {
        computeSigmaPointMeasurements<Measurement>(m, sigmaMeasurementPoints);
        return computePredictionFromSigmaPoints<Measurement>(sigmaMeasurementPoints);
    }

    template <class Control, template <class> class CovarianceBase>
    void computeSigmaPointTransition(const SystemModel<State, Control, CovarianceBase>& s, const Control& u) {
        for (int i = 0; i < SigmaPointCount; ++i) {
            const State point = sigmaStatePoints.col(i);
            sigmaStatePoints.col(i) = s.f(point, u);
        }
    }

    template <class Measurement, template <class> class CovarianceBase>
    void computeSigmaPointMeasurements(const MeasurementModel<State, Measurement, CovarianceBase>& m,
                                       SigmaPoints<Measurement>& sigmaMeasurementPoints) const {
        for (int i = 0; i < SigmaPointCount; ++i) {
            const State point = sigmaStatePoints.col(i);
            sigmaMeasurementPoints.col(i) = m.h(point);
        }
    }

    template <class Type>
    Type computePredictionFromSigmaPoints(const SigmaPoints<Type>& sigmaPoints) const {
        return sigmaPoints * sigmaWeights_m;
    }

    SigmaPointWeights sigmaWeights_m;    // Wm
    SigmaPointWeights sigmaWeights_c;    // Wc
    SigmaPoints<State> sigmaStatePoints; // X: one sigma point per column
    T alpha;
    T beta;
    T kappa;
    T gamma;
    T lambda;
};

} // namespace Kalman
