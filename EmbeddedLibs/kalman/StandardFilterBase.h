// A filter whose state covariance P is held in its plain form.
#pragma once

#include "EmbeddedLibs/kalman/StandardBase.h"

namespace Kalman {

template <class StateType>
class StandardFilterBase : public StandardBase<StateType> {
protected:
    StandardFilterBase() = default;
};

} // namespace Kalman
