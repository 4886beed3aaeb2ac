// The process model: the next state from a state and a control, with the
// process noise Q as its covariance.
#pragma once

#include "EmbeddedLibs/kalman/StandardBase.h"

namespace Kalman {

template <class StateType, class ControlType = Vector<typename StateType::Scalar, 0>,
          template <class> class CovarianceBase = StandardBase>
class SystemModel : public CovarianceBase<StateType> {
public:
    using State = StateType;
    using Control = ControlType;

    virtual State f(const State& x, const Control& u) const = 0;
    virtual ~SystemModel() = default;

protected:
    SystemModel() = default;
    SystemModel(const SystemModel&) = default;
    SystemModel& operator=(const SystemModel&) = default;
};

} // namespace Kalman
