// The arithmetic the particle filter does for every particle and beacon,
// inline for its inner loop, on one number (double) or on two side by side
// (Lanes: two lanes of one vector operation, the same IEEE operations lane by
// lane, so the same results to the last bit). LKRSSIForDistance,
// LKProbabilityDensityForRSSI, LKPointDecompose and LKKalmanSlam are these
// definitions on one number. Internal to the engine.
#pragma once

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lk {

typedef double Lanes __attribute__((vector_size(16)));
// What comparing two Lanes gives: each lane all ones (true) or all zeros.
typedef decltype(Lanes{} < Lanes{}) LaneMask;

inline double pick(bool condition, double whenTrue, double whenFalse) { return condition ? whenTrue : whenFalse; }
inline Lanes pick(LaneMask condition, Lanes whenTrue, Lanes whenFalse) {
    return (Lanes)((condition & (LaneMask)whenTrue) | (~condition & (LaneMask)whenFalse));
}

inline bool anyLane(bool condition) { return condition; }
inline bool anyLane(LaneMask condition) {
#if defined(__SSE2__)
    return _mm_movemask_pd((__m128d)condition) != 0;
#else
    return (condition[0] | condition[1]) != 0;
#endif
}

inline double magnitude(double v) { return std::fabs(v); }
inline Lanes magnitude(Lanes v) { return (Lanes)((LaneMask)v & 0x7fffffffffffffffLL); }

inline double root(double v) { return std::sqrt(v); }
inline Lanes root(Lanes v) {
#if defined(__SSE2__)
    return (Lanes)_mm_sqrt_pd((__m128d)v);
#else
    return Lanes{std::sqrt(v[0]), std::sqrt(v[1])};
#endif
}

inline double exponential(double v) { return std::exp(v); }
inline Lanes exponential(Lanes v) { return Lanes{std::exp(v[0]), std::exp(v[1])}; }

// See LKDistanceForRSSI. Above -53 dBm, the parabola's lowest point, the
// parabola climbs again and would place a louder beacon farther away (3.2 m
// at -40 dBm), against its own inverse, which answers -53 dBm for every
// distance below 1.36 m: a stronger reading keeps the lowest point's distance.
template <class T>
T distanceForRSSI(T rssi) {
    rssi = pick(rssi > -53.0, T{} - 53.0, rssi);
    T d = 0.011 * rssi * rssi + 1.166 * rssi + 32.257;
    return pick(d < 1.0, T{} + 1.0, d);
}

// See LKRSSIForDistance. Below 1.36 m the root is of a negative number and
// not used.
template <class T>
T rssiForDistance(T distance) {
    return pick(distance < 1.36, T{} - 53.0, -53.0 - 0.426 * root(500.0 * distance - 679.0));
}

// The deviation of the reading's density over distance, and the density's
// factor for that deviation: both depend on the strength alone.
template <class T>
T densityDeviation(T rssi) {
    T d = distanceForRSSI(rssi);
    return root(d * d);
}
template <class T>
T densityScale(T deviation) {
    return 100.0 * (0.3989422804014327 / deviation);
}

// See LKProbabilityDensityForRSSI: the density is scale * exp(exponent).
template <class T>
T densityExponent(T deviation, T distance) {
    T z = distance / deviation;
    return -0.5 * z * z;
}
template <class T>
T density(T scale, T deviation, T distance) {
    return scale * exponential(densityExponent(deviation, distance));
}

// The shares of p - q = (dx, dy) along y and along x (|dy| / s and |dx| / s
// with s = |dx| + |dy|), zero when the points are equal: see LKPointDecompose.
template <class T>
void axisShares(T dx, T dy, T& alongY, T& alongX) {
    T ax = magnitude(dx), ay = magnitude(dy), s = ax + ay;
    auto some = s > 0.0;
    alongY = pick(some, ay / s, T{});
    alongX = pick(some, ax / s, T{});
}

// See LKPointDecompose; dx, dy are p - q.
inline void decompose(double share[4], double dx, double dy) {
    double alongY, alongX;
    axisShares(dx, dy, alongY, alongX);
    share[0] = dy > 0 ? alongY : 0;
    share[1] = dx > 0 ? alongX : 0;
    share[2] = dy > 0 ? 0 : alongY;
    share[3] = dx > 0 ? 0 : alongX;
}

// See LKKalmanSlam. Answers the learned offset offsetSum / weight after the
// step, which one division gives: when the weight is brought back to 1 the
// sum becomes that quotient, and only a clamped sum needs a second one.
template <class T>
T slamStep(T& offsetSum, T& weight, T difference, T informationWeight) {
    T sum = offsetSum + difference * informationWeight;
    T w = weight + informationWeight;
    T offset = sum / w;
    // The weight is positive, so an offset beyond ±10 needs a sum beyond
    // ±9.99 times it (the product rounded up by no more than this margin).
    // Telling that from the sum spares waiting for the quotient.
    auto mayClamp = !(magnitude(sum) <= 9.99 * w);
    auto capped = w > 1.0;
    sum = pick(capped, offset, sum);
    w = pick(capped, T{} + 1.0, w);
    if (anyLane(mayClamp)) {
        // The sign of 10 * w is that of w, so a sum clamped from above never
        // reads as below -10.
        auto high = offset > 10.0, low = offset < -10.0;
        if (anyLane(high | low)) {
            sum = pick(high, 10.0 * w, pick(low, -10.0 * w, sum));
            offset = pick(high | low, sum / w, offset);
        }
    }
    offsetSum = sum;
    weight = w;
    return offset;
}

} // namespace lk
