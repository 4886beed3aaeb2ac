/* The result record of every locator, smoother, filter and pipeline call. */
#ifndef DUZADOVEZEV_LKLOCATION_H
#define DUZADOVEZEV_LKLOCATION_H

#include "EmbeddedLibs/DuzadoveZev/LKGeometry.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum LKLocationStatus {
    LKLocationStatusFix = 0,
    LKLocationStatusInitial = 1,
    LKLocationStatusLowSignal = 2,
    LKLocationStatusOutdoorArea = 3,
    LKLocationStatusNoInput = 4
} LKLocationStatus;

typedef struct LKLocation {
    int status;         /* LKLocationStatus; only LKLocationStatusFix is a user position */
    LKPoint point;      /* metres */
    double accuracy;    /* metres; 0 except after the launch-halo filter */
    int map;            /* integerKey of the map of the position */
    double headingBias; /* radians, between compass heading and walking direction */
} LKLocation;

extern const UT_icd LKLocationIcd;

#ifdef __cplusplus
}
#endif

#endif
