/* The engine's Kalman estimators behind a flat interface: the per-map
   position filter of the Kalman smoother (an unscented Kalman filter over x,
   y in metres and thetaOffset in radians, a correction added to the compass
   heading) on opaque handles, and the particle filter's per-particle
   heading-bias and beacon-offset steps. */
#ifndef DUZADOVEZEV_LKKALMANFILTER_H
#define DUZADOVEZEV_LKKALMANFILTER_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LKFilter LKFilter;

/* A new filter with that state and the start covariance diag(15, 15, pi/8). */
LKFilter* LKCreateFilter(double x, double y, double thetaOffset);
/* A new filter with the same state and covariance; NULL for NULL. */
LKFilter* LKCopyFilter(const LKFilter* filter);
/* NULL is allowed and does nothing. */
void LKDestroyFilter(LKFilter* filter);

/* One prediction over a step in which the user moved distance metres along
   heading (radians, any turn: it is normalised into [0, 2 pi)). The process
   noise Q and the move depend on the readings that exist:
     no pedometer:                      Q = diag(moving, moving, 0), no move;
     pedometer, distance exactly 0:     Q = diag(stationary, stationary, 0), no move;
     pedometer, no compass, distance:   Q = diag(moving, moving, 0), no move;
     both, distance not 0:              Q = the noise of the heading's sector (the
                                        identity on a sector boundary), a move of
                                        distance - 0.2 m, never negative.
   A heading that is not finite counts as no compass reading.
   Returns the new state (x, y, thetaOffset). Returns NULL, leaving the filter
   unchanged, when the step cannot be taken (the covariance has no Cholesky
   factor) or would leave a state or covariance that is not finite: the
   filter is then unusable and the caller should start a new one. */
const double* LKPredict(LKFilter* filter, bool compassAvailable, bool pedometerAvailable, double heading,
                        double distance, double movingVariance, double stationaryVariance);
/* One correction with the fix (x, y) of variance `variance` on each axis.
   false, leaving the filter unchanged, under the conditions of LKPredict. */
bool LKUpdate(LKFilter* filter, double x, double y, double variance);
/* x, y, thetaOffset and the variances of x and y. */
void LKGetState(const LKFilter* filter, double* x, double* y, double* thetaOffset, double* varianceX,
                double* varianceY);
/* Half-axes (square roots of the singular values of the position covariance,
   metres) and the direction of the major axis (radians from +x toward +y;
   the opposite direction describes the same ellipse). */
void LKGetCovarianceEllipse(const LKFilter* filter, double* major, double* minor, double* angle);

/* One prediction (process noise q) and one correction (measurement z with
   noise r) of a heading bias b of variance p; radians and radians squared.
   The bias is kept in [-pi, pi] and innovations are taken the short way
   round. When the variance allows no step (p or p + q not positive, or not
   finite), the estimate starts over from the measurement: bias z, variance r.
   bias and variance may point at b's and p's storage. */
void LKKalmanHeadingBias(double* bias, double* variance, double b, double p, double z, double r, double q);
/* One step of a learned RSSI correction, offsetSum / weight dB: adds
   difference with informationWeight, caps the weight at 1 (keeping the
   mean) and clamps the correction to [-10, 10]. weight must stay positive. */
void LKKalmanSlam(double* offsetSum, double* weight, double difference, double informationWeight);

#ifdef __cplusplus
}
#endif

#endif
