// A process model with the Jacobians F (of f by the state) and W (by the
// noise) that linearising filters use; the unscented filter never reads them.
#pragma once

#include "EmbeddedLibs/kalman/SystemModel.h"

namespace Kalman {

template <class StateType, class ControlType = Vector<typename StateType::Scalar, 0>,
          template <class> class CovarianceBase = StandardBase>
class LinearizedSystemModel : public SystemModel<StateType, ControlType, CovarianceBase> {
public:
    using Base = SystemModel<StateType, ControlType, CovarianceBase>;
    using typename Base::Control;
    using typename Base::State;
    using Jacobian = Matrix<typename StateType::Scalar, StateType::RowsAtCompileTime, StateType::RowsAtCompileTime>;

    ~LinearizedSystemModel() override = default;
    virtual void updateJacobians(const State&, const Control&) {}

protected:
    LinearizedSystemModel() : F(Jacobian::Identity()), W(Jacobian::Identity()) {}

    Jacobian F;
    Jacobian W;
};

} // namespace Kalman
