/* The engine's empirical RSSI model: RSSI in dBm, distances in metres. */
#ifndef DUZADOVEZEV_LKRSSIMODEL_H
#define DUZADOVEZEV_LKRSSIMODEL_H

#ifdef __cplusplus
extern "C" {
#endif

/* 0.011 r^2 + 1.166 r + 32.257 for r up to -53 dBm, its lowest point (1.358 m); stronger
   readings keep that distance, so a stronger reading is never placed farther. */
double LKDistanceForRSSI(double rssi);
/* 0.06099 r^2 + 8.331 r + 307.2, at least 1. */
double LKVarianceForRSSI(double rssi);
/* The inverse of the distance on its branch below -53 dBm; -53 below 1.36 m. */
double LKRSSIForDistance(double distance);
/* 100 times the normal density of distance around 0 with deviation LKDistanceForRSSI(rssi). */
double LKProbabilityDensityForRSSI(double rssi, double distance);

#ifdef __cplusplus
}
#endif

#endif
