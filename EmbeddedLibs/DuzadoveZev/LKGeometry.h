/* Plane geometry of one floor map, in metres: x grows to the right, y grows
   downward, a bearing of 0 points to decreasing y and pi/2 to increasing x.

   Storage convention of the whole engine: every array is a utarray UT_array
   created with an element descriptor (UT_icd); every record that owns memory
   has Init (prepare empty), Copy (deep copy into an uninitialised destination)
   and Deinit (free what the record owns, never the record itself). Memory and
   the one rule for running out of it: LKMemory.h. */
#ifndef DUZADOVEZEV_LKGEOMETRY_H
#define DUZADOVEZEV_LKGEOMETRY_H

#include "EmbeddedLibs/DuzadoveZev/LKMemory.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LKPoint {
    double x;
    double y;
} LKPoint;

typedef struct LKLine {
    LKPoint a;
    LKPoint b;
} LKLine;

/* Closed implicitly: the last vertex joins the first. */
typedef struct LKPolygon {
    UT_array* points; /* of LKPoint, LKPointIcd */
} LKPolygon;

extern const UT_icd LKPointIcd;
extern const UT_icd LKDoubleIcd;
extern const UT_icd LKIntIcd;
extern const UT_icd LKPolygonIcd;

/* Into [-pi, pi]; -pi and pi are returned unchanged. Not-a-number and
   infinities give not-a-number. */
double LKAngleNormalize(double angle);
double LKPointDistance(LKPoint p, LKPoint q);
/* Bearing of q seen from p, clockwise from decreasing y, in [-pi, pi]. */
double LKPointAngleFromYAxis(LKPoint p, LKPoint q);
/* Mean of the first count points; count 0 gives not-a-number coordinates. */
LKPoint LKPointAverage(const LKPoint* points, int count);
/* Splits p - q into four non-negative shares summing to 1, in the order
   +y, +x, -y, -x. Equal points give four zeros. */
void LKPointDecompose(double* plusY, double* plusX, double* minusY, double* minusX, LKPoint p, LKPoint q);

double LKLineDistance(LKLine line);
double LKLineCrossProduct(LKLine l1, LKLine l2);
/* Within 2^-23 m of the segment (absolute tolerance on the detour a-p-b). */
bool LKLineContainsPoint(LKLine line, LKPoint p);
/* Crossing, touching and collinear overlapping segments all intersect. */
bool LKLineIntersects(LKLine l1, LKLine l2);
LKPoint LKLineClosestPoint(LKLine line, LKPoint p);

void LKPolygonInit(LKPolygon* polygon);
void LKPolygonCopy(LKPolygon* destination, const LKPolygon* source);
void LKPolygonDeinit(LKPolygon* polygon);
/* Points strictly inside, and points on the boundary, are contained. A
   polygon of fewer than three vertices contains nothing. */
bool LKPolygonContainsPoint(const LKPolygon* polygon, LKPoint p);
/* Closest point on the boundary; the first edge wins ties; (0, 0) when empty. */
LKPoint LKPolygonClosestPoint(const LKPolygon* polygon, LKPoint p);

#ifdef __cplusplus
}
#endif

#endif
