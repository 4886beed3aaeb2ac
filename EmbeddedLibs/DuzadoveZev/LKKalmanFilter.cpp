#include "EmbeddedLibs/DuzadoveZev/LKKalmanFilter.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"
#include "EmbeddedLibs/DuzadoveZev/LKKalmanModels.h"

#include <Eigen/SVD>

#include <cmath>
#include <new>

namespace {

using Covariance = Kalman::Covariance<DuzadoveZev::State>;

LKFilter* allocateFilter() {
    LKFilter* filter = new (std::nothrow) LKFilter{};
    if (!filter) LKOutOfMemory();
    return filter;
}

// Into [0, 2 pi).
double normalizeHeading(double heading) {
    double h = std::fmod(heading, 2 * M_PI);
    if (h < 0) h += 2 * M_PI;
    return h < 2 * M_PI ? h : 0;
}

// The process noise of a step along heading h in [0, 2 pi): sector k holds
// the headings within pi/16 of k pi/8 and of k pi/8 + pi, and spreads the
// noise along that direction. Headings on a sector boundary (odd multiples of
// pi/16) and 0 belong to no sector and leave the identity.
Covariance sectorNoise(double h) {
    static constexpr double a[8] = {0.1, 0.2, 0.6, 0.9, 1.0, 0.9, 0.6, 0.2};
    static constexpr double b[8] = {0, 0.32, 0.53, 0.32, 0, -0.32, -0.53, -0.32};
    static constexpr double c[8] = {1.0, 0.9, 0.6, 0.2, 0.1, 0.2, 0.6, 0.9};
    Covariance q = Covariance::Identity();
    if (!(h > 0)) return q;
    int below = 0; // boundaries (2j + 1) pi / 16 under h
    for (int j = 0; j < 16; ++j) {
        double boundary = (2 * j + 1) * M_PI / 16;
        if (h == boundary) return q;
        if (h > boundary) ++below;
    }
    int k = below % 8;
    q << a[k], b[k], 0, b[k], c[k], 0, 0, 0, 0;
    return q;
}

bool finite(const _Filter& filter) { return filter.getState().allFinite() && filter.getCovariance().allFinite(); }

// Runs one step; a step that cannot run or ends in numbers that are not
// finite leaves the filter as it was.
template <class Step>
bool guardedStep(_Filter& filter, Step step) {
    const DuzadoveZev::State state = filter.getState();
    const Covariance covariance = filter.getCovariance();
    if (step() && finite(filter)) return true;
    filter.init(state);
    filter.setCovariance(covariance);
    return false;
}

} // namespace

extern "C" {

LKFilter* LKCreateFilter(double x, double y, double thetaOffset) {
    LKFilter* handle = allocateFilter();
    DuzadoveZev::State state;
    state << x, y, thetaOffset;
    handle->filter.init(state);
    Covariance p = Covariance::Identity();
    p.diagonal() << 15, 15, M_PI / 8;
    handle->filter.setCovariance(p);
    return handle;
}

LKFilter* LKCopyFilter(const LKFilter* filter) {
    if (!filter) return nullptr;
    LKFilter* copy = allocateFilter();
    copy->filter.init(filter->filter.getState());
    copy->filter.setCovariance(filter->filter.getCovariance());
    return copy;
}

void LKDestroyFilter(LKFilter* filter) { delete filter; }

const double* LKPredict(LKFilter* handle, bool compassAvailable, bool pedometerAvailable, double heading,
                        double distance, double movingVariance, double stationaryVariance) {
    if (!handle) return nullptr;
    if (!std::isfinite(heading)) compassAvailable = false;
    DuzadoveZev::SystemModel model;
    Covariance q = Covariance::Identity();
    DuzadoveZev::Control u;
    u << 0, 0;
    if (!pedometerAvailable || (!compassAvailable && distance != 0)) {
        q.diagonal() << movingVariance, movingVariance, 0;
    } else if (distance == 0) {
        q.diagonal() << stationaryVariance, stationaryVariance, 0;
        if (compassAvailable) u.theta() = normalizeHeading(heading);
    } else {
        double h = normalizeHeading(heading);
        q = sectorNoise(h);
        // A short step (or one of no known length) does not move backwards.
        u.v() = distance - 0.2 > 0 ? distance - 0.2 : 0;
        u.theta() = h;
    }
    model.setCovariance(q);
    _Filter& filter = handle->filter;
    if (!guardedStep(filter, [&] { return filter.tryPredict(model, u); })) return nullptr;
    return filter.getState().data();
}

bool LKUpdate(LKFilter* handle, double x, double y, double variance) {
    if (!handle) return false;
    DuzadoveZev::MeasurementModel model;
    Kalman::Covariance<DuzadoveZev::Measurement> r = Kalman::Covariance<DuzadoveZev::Measurement>::Identity();
    r.diagonal() << variance, variance;
    model.setCovariance(r);
    DuzadoveZev::Measurement z;
    z << x, y;
    _Filter& filter = handle->filter;
    return guardedStep(filter, [&] { return filter.tryUpdate(model, z); });
}

void LKGetState(const LKFilter* handle, double* x, double* y, double* thetaOffset, double* varianceX,
                double* varianceY) {
    const DuzadoveZev::State& state = handle->filter.getState();
    const Covariance& p = handle->filter.getCovariance();
    *x = state.x();
    *y = state.y();
    *thetaOffset = state.thetaOffset();
    *varianceX = p(0, 0);
    *varianceY = p(1, 1);
}

void LKGetCovarianceEllipse(const LKFilter* handle, double* major, double* minor, double* angle) {
    const Eigen::Matrix2d position = handle->filter.getCovariance().topLeftCorner<2, 2>();
    Eigen::JacobiSVD<Eigen::Matrix2d> svd(position, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const Eigen::Vector2d& sigma = svd.singularValues();
    const Eigen::Matrix2d& u = svd.matrixU();
    *major = std::sqrt(sigma(0));
    *minor = std::sqrt(sigma(1));
    *angle = std::atan2(u(1, 0), u(0, 0));
}

} // extern "C"
