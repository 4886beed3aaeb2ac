// Holds one covariance matrix in its plain (not square-root) form.
#pragma once

#include "EmbeddedLibs/kalman/Matrix.h"

namespace Kalman {

template <class StateType>
class StandardBase {
public:
    using CovarianceType = Covariance<StateType>;

    const CovarianceType& getCovariance() const { return P; }
    bool setCovariance(const CovarianceType& covariance) {
        P = covariance;
        return true;
    }

protected:
    StandardBase() : P(CovarianceType::Identity()) {}

    CovarianceType P;
};

} // namespace Kalman
