#pragma once

// The saturating curve that turns the drawing scale of a floor-plan tile
// into its drawing zoom level, z = M x^n / (K^n + x^n), with
// M = 16.780422613013727, n = 1.9435905331723622 and K = 335.17233412322355.

inline constexpr double OVHillCurveMaximum = 16.780422613013727;
inline constexpr double OVHillCurveExponent = 1.9435905331723622;
inline constexpr double OVHillCurveHalfScale = 335.17233412322355;

// The inverse: the drawing scale at which zoom level y begins (0 for level
// 0; about 81.06 for level 1, 319.50 for level 8, 1003.42 for level 15).
double OV_rhill2d(double y);
