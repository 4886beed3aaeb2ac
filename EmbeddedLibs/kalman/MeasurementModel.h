// The measurement model: the measurement expected in a state, with the
// measurement noise R as its covariance.
#pragma once

#include "EmbeddedLibs/kalman/StandardBase.h"

namespace Kalman {

template <class StateType, class MeasurementType, template <class> class CovarianceBase = StandardBase>
class MeasurementModel : public CovarianceBase<MeasurementType> {
public:
    using State = StateType;
    using Measurement = MeasurementType;

    virtual Measurement h(const State& x) const = 0;
    virtual ~MeasurementModel() = default;

protected:
    MeasurementModel() = default;
    MeasurementModel(const MeasurementModel&) = default;
    MeasurementModel& operator=(const MeasurementModel&) = default;
};

} // namespace Kalman
