// The state estimate that every filter holds.
#pragma once

#include "EmbeddedLibs/kalman/Matrix.h"

namespace Kalman {

template <class StateType>
class KalmanFilterBase {
public:
    using State = StateType;
    using T = typename StateType::Scalar;

    const State& getState() const { return x; }
    void init(const State& initialState) { x = initialState; }

protected:
    KalmanFilterBase() { x.setZero(); }

    State x;
};

} // namespace Kalman
