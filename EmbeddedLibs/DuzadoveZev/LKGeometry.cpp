/*
 * Answers distance, bearing, intersection and containment questions for points, segments and
 * polygons on a floor plane. The segment tests rest on point distance and the cross product, and
 * the polygon queries walk the edges and hand them to the segment functions. Only a polygon owns
 * memory, and the callbacks in its descriptor let an array of polygons copy and free the vertices
 * of its elements.
 */
#include "EmbeddedLibs/DuzadoveZev/LKGeometry.h"

#include "EmbeddedLibs/DuzadoveZev/LKInternal.h"
#include "EmbeddedLibs/DuzadoveZev/LKParticleMath.h"

#include <cfloat>
#include <cmath>

namespace {

void polygonInit(void* element) { LKPolygonInit(static_cast<LKPolygon*>(element)); }
void polygonCopy(void* destination, const void* source) {
    LKPolygonCopy(static_cast<LKPolygon*>(destination), static_cast<const LKPolygon*>(source));
}
void polygonDeinit(void* element) { LKPolygonDeinit(static_cast<LKPolygon*>(element)); }

// Past this the stepwise reduction would take long and lose precision.
constexpr double kStepwiseNormalizeLimit = 1024.0;

} // namespace

extern "C" {

const UT_icd LKPointIcd = {sizeof(LKPoint), nullptr, nullptr, nullptr};
const UT_icd LKDoubleIcd = {sizeof(double), nullptr, nullptr, nullptr};
const UT_icd LKIntIcd = {sizeof(int), nullptr, nullptr, nullptr};
const UT_icd LKPolygonIcd = {sizeof(LKPolygon), polygonInit, polygonCopy, polygonDeinit};

double LKAngleNormalize(double angle) {
    if (!std::isfinite(angle)) return NAN;
    // Up to the limit, the loops below need at most 163 turns (1024 / 2pi is about 163); larger
    // angles are reduced in one step.
    if (std::fabs(angle) > kStepwiseNormalizeLimit) angle = std::remainder(angle, 2.0 * M_PI);
    while (angle < -M_PI) angle += 2.0 * M_PI;
    while (angle > M_PI) angle -= 2.0 * M_PI;
    return angle;
}

double LKPointDistance(LKPoint p, LKPoint q) {
    double dx = p.x - q.x, dy = p.y - q.y;
    return std::sqrt(dx * dx + dy * dy);
}

double LKPointAngleFromYAxis(LKPoint p, LKPoint q) {
    // With y growing downward, p.y - q.y is the upward rise, so atan2 gives the angle
    // counterclockwise from +x, and subtracting it from pi/2 makes it clockwise from up. The
    // difference can reach 3pi/2, hence the normalisation: from (0, 0) to (-1, 1), atan2 gives
    // -3pi/4, the difference is 5pi/4 and the result -3pi/4. Equal points give pi/2.
    return LKAngleNormalize(M_PI / 2.0 - std::atan2(p.y - q.y, q.x - p.x));
}

LKPoint LKPointAverage(const LKPoint* points, int count) {
    double sx = 0, sy = 0;
    for (int i = 0; i < count; ++i) {
        sx += points[i].x;
        sy += points[i].y;
    }
    return LKPoint{sx / count, sy / count};
}

void LKPointDecompose(double* plusY, double* plusX, double* minusY, double* minusX, LKPoint p, LKPoint q) {
    double share[4];
    lk::decompose(share, p.x - q.x, p.y - q.y);
    *plusY = share[0];
    *plusX = share[1];
    *minusY = share[2];
    *minusX = share[3];
}

double LKLineDistance(LKLine line) { return LKPointDistance(line.a, line.b); }

// Cross product of the two direction vectors: its sign tells to which side l2 turns from l1, and
// it is zero when they are parallel or one has no length.
double LKLineCrossProduct(LKLine l1, LKLine l2) {
    return (l1.b.x - l1.a.x) * (l2.b.y - l2.a.y) - (l1.b.y - l1.a.y) * (l2.b.x - l2.a.x);
}

bool LKLineContainsPoint(LKLine line, LKPoint p) {
    // The detour grows with the square of the sideways offset h: at the middle of a 10 m segment
    // it is about 2h²/10, so a point 0.7 mm aside still counts as on the line.
    return std::fabs(LKPointDistance(line.b, p) + LKPointDistance(line.a, p) - LKLineDistance(line)) <
           1.1920928955078125e-7;
}

bool LKLineIntersects(LKLine l1, LKLine l2) {
    // The signs of c1 and c2 tell on which side of l1 each end of l2 lies. For (0,0)-(2,0) and
    // (1,-1)-(1,1) they are -2 and 2, so the ends lie on opposite sides; a crossing needs the same
    // to hold with the roles swapped. Touching and collinear segments give a zero product and are
    // left to the endpoint tests at the end.
    double c1 = LKLineCrossProduct(l1, LKLine{l1.b, l2.a});
    double c2 = LKLineCrossProduct(l1, LKLine{l1.b, l2.b});
    if (c1 * c2 < 0) {
        double c3 = LKLineCrossProduct(l2, LKLine{l2.b, l1.a});
        double c4 = LKLineCrossProduct(l2, LKLine{l2.b, l1.b});
        if (c3 * c4 < 0) return true;
    }
    return LKLineContainsPoint(l1, l2.a) || LKLineContainsPoint(l1, l2.b) || LKLineContainsPoint(l2, l1.a) ||
           LKLineContainsPoint(l2, l1.b);
}

LKPoint LKLineClosestPoint(LKLine line, LKPoint p) {
    double ex = line.b.x - line.a.x, ey = line.b.y - line.a.y;
    double length2 = ex * ex + ey * ey;
    if (length2 == 0) return line.a;
    // t is the position of the projection along the segment, 0 at a and 1 at b. For (0,0)-(4,0)
    // and p = (1,3) it is 4/16 = 0.25, giving (1,0). A not-a-number coordinate in p passes both
    // clamps and shows up in the result.
    double t = ((p.x - line.a.x) * ex + (p.y - line.a.y) * ey) / length2;
    if (t < 0) return line.a;
    if (t > 1) return line.b;
    return LKPoint{line.a.x + t * ex, line.a.y + t * ey};
}

void LKPolygonInit(LKPolygon* polygon) { polygon->points = lk::newArray(&LKPointIcd); }

void LKPolygonCopy(LKPolygon* destination, const LKPolygon* source) {
    destination->points = lk::copyArray(source->points, &LKPointIcd);
}

void LKPolygonDeinit(LKPolygon* polygon) { lk::freeArray(polygon->points); }

bool LKPolygonContainsPoint(const LKPolygon* polygon, LKPoint p) {
    unsigned n = lk::length(polygon->points);
    if (n < 3) return false;
    const LKPoint* v = lk::at<LKPoint>(polygon->points, 0);
    for (unsigned i = 0, j = n - 1; i < n; j = i++)
        if (LKLineContainsPoint(LKLine{v[j], v[i]}, p)) return true;
    // Crossing number of a ray toward +x. Each edge is half-open in y, so a
    // ray through a vertex counts exactly one of the two edges meeting there,
    // and horizontal edges never count.
    bool inside = false;
    for (unsigned i = 0, j = n - 1; i < n; j = i++) {
        if ((v[i].y > p.y) != (v[j].y > p.y)) {
            // The two ends lie on different sides of p.y here, so the divisor cannot be zero.
            double xCross = v[i].x + (p.y - v[i].y) * (v[j].x - v[i].x) / (v[j].y - v[i].y);
            if (p.x < xCross) inside = !inside;
        }
    }
    return inside;
}

LKPoint LKPolygonClosestPoint(const LKPolygon* polygon, LKPoint p) {
    LKPoint best{0, 0};
    double bestDistance = DBL_MAX;
    unsigned n = lk::length(polygon->points);
    if (n == 0) return best;
    const LKPoint* v = lk::at<LKPoint>(polygon->points, 0);
    for (unsigned i = 0; i < n; ++i) {
        // The modulo adds the closing edge. A single vertex forms an edge of zero length, whose
        // closest point is the vertex itself.
        LKPoint candidate = LKLineClosestPoint(LKLine{v[i], v[(i + 1) % n]}, p);
        double d = LKPointDistance(candidate, p);
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    }
    return best;
}

} // extern "C"
