#include "EmbeddedLibs/DuzadoveZev/LKKalmanFilter.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"

#include <cmath>
#include <new>

struct LKFilter {
    double state[3];         // x, y, thetaOffset
    double covariance[3][3]; // row-major
};

namespace {

LKFilter *allocateFilter() {
    LKFilter *filter = new (std::nothrow) LKFilter{};
    if (!filter) lk::outOfMemory();
    return filter;
}

} // namespace

extern "C" {

LKFilter *LKCreateFilter(double x, double y, double thetaOffset) {
    LKFilter *filter = allocateFilter();
    filter->state[0] = x;
    filter->state[1] = y;
    filter->state[2] = thetaOffset;
    filter->covariance[0][0] = 15.0;
    filter->covariance[1][1] = 15.0;
    filter->covariance[2][2] = M_PI / 8;
    return filter;
}

LKFilter *LKCopyFilter(const LKFilter *filter) {
    if (!filter) return nullptr;
    LKFilter *copy = allocateFilter();
    *copy = *filter;
    return copy;
}

void LKDestroyFilter(LKFilter *filter) { delete filter; }

void LKGetState(const LKFilter *filter, double *x, double *y, double *thetaOffset, double *varianceX,
                double *varianceY) {
    *x = filter->state[0];
    *y = filter->state[1];
    *thetaOffset = filter->state[2];
    *varianceX = filter->covariance[0][0];
    *varianceY = filter->covariance[1][1];
}

} // extern "C"
