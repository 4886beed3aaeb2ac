/* The per-map position filter of the Kalman smoother, behind an opaque
   handle. State: x, y (metres) and thetaOffset (radians, added to the compass
   heading). */
#ifndef DUZADOVEZEV_LKKALMANFILTER_H
#define DUZADOVEZEV_LKKALMANFILTER_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LKFilter LKFilter;

/* A new filter with that state and the start covariance diag(15, 15, pi/8). */
LKFilter *LKCreateFilter(double x, double y, double thetaOffset);
/* A new filter with the same state and covariance; NULL for NULL. */
LKFilter *LKCopyFilter(const LKFilter *filter);
/* NULL is allowed and does nothing. */
void LKDestroyFilter(LKFilter *filter);
/* x, y, thetaOffset and the variances of x and y. */
void LKGetState(const LKFilter *filter, double *x, double *y, double *thetaOffset, double *varianceX,
                double *varianceY);

#ifdef __cplusplus
}
#endif

#endif
