// A measurement model with the Jacobians H (of h by the state) and V (by the
// noise) that linearising filters use; the unscented filter never reads them.
#pragma once

#include "EmbeddedLibs/kalman/MeasurementModel.h"

namespace Kalman {

template <class StateType, class MeasurementType, template <class> class CovarianceBase = StandardBase>
class LinearizedMeasurementModel : public MeasurementModel<StateType, MeasurementType, CovarianceBase> {
public:
    using Base = MeasurementModel<StateType, MeasurementType, CovarianceBase>;
    using typename Base::Measurement;
    using typename Base::State;
    using T = typename StateType::Scalar;
    using StateJacobian = Matrix<T, MeasurementType::RowsAtCompileTime, StateType::RowsAtCompileTime>;
    using NoiseJacobian = Matrix<T, MeasurementType::RowsAtCompileTime, MeasurementType::RowsAtCompileTime>;

    ~LinearizedMeasurementModel() override = default;
    virtual void updateJacobians(const State&) {}

protected:
    LinearizedMeasurementModel() : H(StateJacobian::Identity()), V(NoiseJacobian::Identity()) {}

    StateJacobian H;
    NoiseJacobian V;
};

} // namespace Kalman
